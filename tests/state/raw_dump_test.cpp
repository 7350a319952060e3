/*
 * Checks how a raw dump is made from the device list, the selected ID, the app rows and a time,
 * and how it goes to JSON, to a file and back. The tests share one fixed time and one list of
 * three rows, one for each store status they cover. Most file tests write with writeDump() and
 * read the bytes or the parsed object again, while the decoding tests remove one key from a good
 * object. Failure tests put something in the way of the write and then check the error and what is
 * left on disk.
 */
#include "raw_dump.h"

#include "atomic_file_writer.h"
#include "decoding_error.h"

#include "case_name.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace brindlecap {

// Stands in the named namespace, not in the unnamed one below, because GoogleTest finds PrintTo
// through the namespace of the printed type. A failed comparison then shows the dump as compact
// JSON.
void PrintTo(const RawDump &d, std::ostream *os)
{
    *os << QJsonDocument(toJson(d)).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// A whole second in UTC. The expected text "2026-12-15T02:17:36Z" in the tests below is this
// value, so both must change together.
const QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(2, 17, 36), Qt::UTC);

const DeviceDescriptor phone{"00008030-AAA", "Phone", DeviceKind::usb, "17.5", "iPhone15,2"};
// Has the ID of `phone` but another name, so that a test can tell which of two entries with one ID
// was taken.
const DeviceDescriptor phoneRenamed{"00008030-AAA", "Phone (renamed)", DeviceKind::usb, "17.5", "iPhone15,2"};
const DeviceDescriptor simulator{"5C1D-SIM", "Simulator", DeviceKind::simulator, "17.0", "iPhone 15"};

// Builds a row whose display name is the last part of the bundle ID: "com.example.zeta" gives
// "zeta". Without sizes the app counts as not measured.
AppRow row(const QString &bundleID, StoreStatus store, std::optional<AppSizes> sizes = std::nullopt)
{
    AppRow result;
    result.app.bundleID = bundleID;
    result.app.displayName = bundleID.section('.', -1);
    result.app.version = QStringLiteral("1.0");
    result.app.installedOn = now.addDays(-40);
    result.app.sizes = sizes;
    result.store = std::move(store);
    return result;
}

StoreListing listing(const QString &bundleID)
{
    StoreListing result;
    result.trackID = 42;
    result.trackName = "Listed";
    result.bundleID = bundleID;
    result.version = "1.1";
    result.currentVersionReleaseDate = now.addDays(-3);
    result.storefront = "gb";
    return result;
}

// Deliberately not in alphabetical order, so that a dump that sorted its apps would fail the order
// checks. It uses `now` while it is built and so must stay below it.
const QList<AppRow> rows{
    row("com.example.zeta", StoreStatus::available(listing("com.example.zeta")), AppSizes{1000, 2000}),
    row("com.example.alpha", StoreStatus::notFound({"de", "us", "gb"})),
    row("com.example.mid", StoreStatus::notChecked()),
};

struct SelectionCase {
    std::string name;
    std::optional<QString> selected;
    // Empty when the dump must have no device.
    std::optional<DeviceDescriptor> expected;
};

void PrintTo(const SelectionCase &c, std::ostream *os)
{
    *os << c.name;
}

class MakeDumpTest : public ::testing::TestWithParam<SelectionCase>
{
};

// `phone` stands before `phoneRenamed` in the list, so the selected ID matches twice and the first
// match must win. Without a match the "device" key is absent from the JSON, not null.
TEST_P(MakeDumpTest, TakesTheFirstListedDeviceWithTheSelectedID)
{
    const RawDump dump = makeDump({simulator, phone, phoneRenamed}, GetParam().selected, rows, now);

    EXPECT_EQ(dump.device, GetParam().expected);
    EXPECT_EQ(toJson(dump).contains("device"), GetParam().expected.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Selections, MakeDumpTest,
    ::testing::Values(SelectionCase{"selected and listed", phone.id, phone},
                      SelectionCase{"selected but not listed", QStringLiteral("gone"), std::nullopt},
                      SelectionCase{"nothing selected", std::nullopt, std::nullopt}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(MakeDumpTest, KeepsRowOrderAndFilesEachStatusUnderItsApp)
{
    const RawDump dump = makeDump({phone}, phone.id, rows, now);

    EXPECT_EQ(dump.exportedAt, now);
    ASSERT_EQ(dump.apps.size(), 3);
    EXPECT_EQ(dump.apps[0], rows[0].app);
    EXPECT_EQ(dump.apps[1], rows[1].app);
    EXPECT_EQ(dump.apps[2], rows[2].app);
    EXPECT_EQ(dump.store, (QHash<QString, StoreStatus>{{"com.example.zeta", rows[0].store},
                                                        {"com.example.alpha", rows[1].store},
                                                        {"com.example.mid", rows[2].store}}));
}

TEST(MakeDumpTest, NoRowsGiveEmptyAppsAndStore)
{
    // Empty apps and an empty store are still written, as an empty array and an empty object; the
    // device is the one key left out.
    const QJsonObject object = toJson(makeDump({}, std::nullopt, {}, now));
    EXPECT_EQ(object, (QJsonObject{{"apps", QJsonArray()}, {"exportedAt", "2026-12-15T02:17:36Z"}, {"store", QJsonObject()}}));
}

class DumpFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Needs `dir`, so it must be declared after it.
    QString file = dir.filePath("Brindlecap-dump.json");
};

TEST_F(DumpFileTest, WritesSortedIndentedJsonWithoutAFinalLineBreak)
{
    writeDump(makeDump({phone}, phone.id, rows, now), file);

    const QByteArray text = test::fileBytes(file);
    // Qt's own indented JSON ends with a line break, so this holds only if the writer takes it
    // off.
    EXPECT_FALSE(text.endsWith('\n'));
    EXPECT_TRUE(text.contains("\n    \"apps\": ["));
    const qsizetype apps = text.indexOf("\n    \"apps\"");
    const qsizetype device = text.indexOf("\n    \"device\"");
    const qsizetype exportedAt = text.indexOf("\n    \"exportedAt\"");
    const qsizetype store = text.indexOf("\n    \"store\"");
    // indexOf() gives -1 for a missing key. As the first position must be at least 0 and each
    // later one greater, this one chain proves that all four keys are there and in order.
    EXPECT_TRUE(apps >= 0 && apps < device && device < exportedAt && exportedAt < store) << text.toStdString();
}

TEST_F(DumpFileTest, WritesEachStatusAndTheMeasuredSizes)
{
    writeDump(makeDump({phone}, phone.id, rows, now), file);

    const QJsonObject object = test::fileObject(file);
    EXPECT_EQ(object.value("exportedAt"), QJsonValue("2026-12-15T02:17:36Z"));
    EXPECT_EQ(object.value("device").toObject().value("id"), QJsonValue("00008030-AAA"));
    const QJsonObject store = object.value("store").toObject();
    // A status is an object with one key, its case name. A case without data still has an empty
    // object as its value.
    EXPECT_EQ(store.value("com.example.mid").toObject(), (QJsonObject{{"notChecked", QJsonObject()}}));
    EXPECT_EQ(store.value("com.example.alpha").toObject(),
              (QJsonObject{{"notFound", QJsonObject{{"checkedStorefronts", QJsonArray{"de", "us", "gb"}}}}}));
    // The listing sits one level deeper, under "_0", while the storefronts of a status not found
    // have a key of their own.
    EXPECT_EQ(store.value("com.example.zeta").toObject().value("available").toObject().value("_0").toObject().value(
                  "storefront"),
              QJsonValue("gb"));
    const QJsonObject first = object.value("apps").toArray().at(0).toObject();
    EXPECT_EQ(first.value("bundleID"), QJsonValue("com.example.zeta"));
    EXPECT_EQ(first.value("sizes").toObject(), (QJsonObject{{"staticBytes", 1000}, {"dynamicBytes", 2000}}));
}

TEST_F(DumpFileTest, DecodesBackToTheSameDumpToTheSecond)
{
    // The milliseconds are cut off, not rounded: 02:17:36.999 is read back as 02:17:36, which is
    // `now`.
    const RawDump written = makeDump({phone}, phone.id, rows, now.addMSecs(999));
    writeDump(written, file);

    RawDump expected = written;
    expected.exportedAt = now;
    EXPECT_EQ(RawDump::fromJson(test::fileObject(file)), expected);

    const RawDump withoutDevice = makeDump({}, std::nullopt, rows, now);
    EXPECT_EQ(RawDump::fromJson(toJson(withoutDevice)), withoutDevice);
}

TEST_F(DumpFileTest, SecondWriteReplacesTheFile)
{
    writeDump(makeDump({phone}, phone.id, rows, now), file);
    const RawDump second = makeDump({}, std::nullopt, {rows[2]}, now.addSecs(60));
    writeDump(second, file);

    EXPECT_EQ(RawDump::fromJson(test::fileObject(file)), second);
    // Hidden files are listed too, so a temporary file left behind by either write would show up
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Brindlecap-dump.json"});
}

TEST_F(DumpFileTest, FolderAtThePathThrowsAnErrorNamingThePath)
{
    // A folder with the dump's own name stands where the file should go, so the write cannot put a
    // file there.
    ASSERT_TRUE(QDir().mkpath(file));
    try {
        writeDump(makeDump({}, std::nullopt, rows, now), file);
        FAIL() << "no error";
    } catch (const Error &error) {
        EXPECT_TRUE(error.description().contains(file)) << error.description().toStdString();
    }
    EXPECT_TRUE(QFileInfo(file).isDir());
}

TEST_F(DumpFileTest, ReadOnlyFolderThrowsAndKeepsTheOldFile)
{
    // Root is not held back by the folder's permissions, so the write would succeed and the test
    // would prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    test::writeBytes(file, "old");
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);

    // Without write permission on the folder no file can be created or renamed in it.
    EXPECT_THROW(writeDump(makeDump({}, std::nullopt, rows, now), file), FileWriteError);
    // Write permission comes back before the last check, so that the temporary folder can be
    // removed however the check ends.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(test::fileBytes(file), "old");
}

struct MissingKeyCase {
    std::string name;
    QString key;
    // Whether decoding must fail without the key, rather than give an empty value.
    bool required;
};

void PrintTo(const MissingKeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class DumpDecodeTest : public ::testing::TestWithParam<MissingKeyCase>
{
};

TEST_P(DumpDecodeTest, OnlyTheDeviceMayBeMissing)
{
    // Starts from a complete object, so the removed key is the one thing that can make decoding
    // fail.
    QJsonObject object = toJson(makeDump({phone}, phone.id, rows, now));
    object.remove(GetParam().key);

    if (GetParam().required) {
        try {
            RawDump::fromJson(object);
            FAIL() << "decoded without " << GetParam().name;
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind, DecodingError::Kind::keyNotFound);
        }
    } else {
        EXPECT_EQ(RawDump::fromJson(object).device, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DumpDecodeTest,
                         ::testing::Values(MissingKeyCase{"apps", "apps", true}, MissingKeyCase{"device", "device", false},
                                           MissingKeyCase{"exportedAt", "exportedAt", true},
                                           MissingKeyCase{"store", "store", true}),
                         [](const auto &info) { return test::caseName(info.param.name, info.index); });

} // namespace
} // namespace brindlecap
