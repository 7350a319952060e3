/*
 * Checks how the JSON list of a simulator's installed apps becomes InstalledApp values. The tests
 * build records as QJsonObjects, serialize them with appList() and decode them with
 * SimctlAppRecord::installedApps(), mostly through onlyApp(), which expects exactly one app. They
 * cover the mapping of fields, the refusal of badly typed lists, the conversion of file URLs and
 * the order of the result. The last part deals with the Info.plist inside an app's bundle, read
 * from temporary folders or through an injected reader, which feeds the app's capabilities.
 */
#include "simctl_app_record.h"

#include "case_name.h"
#include "qt_print.h"
#include "decoding_error.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <sys/stat.h>

using namespace brindlecap;

namespace {

QByteArray appList(const QJsonObject &records)
{
    return QJsonDocument(records).toJson(QJsonDocument::Compact);
}

// The bundle ID is the key under which the record is listed, not a field of the record.
InstalledApp onlyApp(const QJsonObject &record, const QString &bundleID = QStringLiteral("com.example.app"))
{
    const QList<InstalledApp> apps = SimctlAppRecord::installedApps(appList({{bundleID, record}}));
    EXPECT_EQ(apps.size(), 1);
    // value(0) gives a default app when the list is empty, so the caller's checks fail normally
    // instead of reading past the end.
    return apps.value(0);
}

// The mapping from one record to the fields that differ from device records.

struct MappingCase {
    std::string name;
    QJsonObject record;
    // Taken from CFBundleDisplayName, then CFBundleName, then the bundle ID. A name that is
    // present but empty still wins, and a JSON null counts as absent.
    QString displayName;
    // The type text is matched with its case: "User" and "System" are known, while "user" or a
    // missing type gives other.
    AppType type;
    // False unless the record says otherwise, even for a user app. "YES", "true" and "1" set it;
    // "0", "NO" and " yes" with its leading blank do not.
    bool isRemovable;
    // Set by the flag or by one of the tags "hidden", "watch-companion" and "SBInternalAppTag". A
    // flag of "0" does not outweigh a tag, and the tags are case-sensitive, so "Hidden" has no
    // effect.
    bool isHidden;
    // An App Clip is marked but stays in the list; this step does not filter it out.
    bool isAppClip;
};

void PrintTo(const MappingCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimctlAppRecordMapping : public testing::TestWithParam<MappingCase>
{
};

TEST_P(SimctlAppRecordMapping, MapsNamesTypeAndFlags)
{
    const MappingCase &c = GetParam();
    const InstalledApp app = onlyApp(c.record);
    EXPECT_EQ(app.bundleID, "com.example.app");
    EXPECT_EQ(app.displayName, c.displayName);
    EXPECT_EQ(app.type, c.type);
    EXPECT_EQ(app.isRemovable, c.isRemovable);
    EXPECT_EQ(app.isHidden, c.isHidden);
    EXPECT_EQ(app.isAppClip, c.isAppClip);
    // Expected of every case, so it is fixed here and has no column in the table.
    EXPECT_FALSE(app.isOffloaded);
}

const QJsonObject user{{"ApplicationType", "User"}, {"CFBundleName", "Name"}};

// insert() replaces the value of an existing key, so a case can override the type or the name of
// the base record as well as add fields. The copy keeps the shared base unchanged for the next
// case.
QJsonObject userWith(std::initializer_list<std::pair<QString, QJsonValue>> extra)
{
    QJsonObject record = user;
    for (const auto &[key, value] : extra)
        record.insert(key, value);
    return record;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimctlAppRecordMapping,
    testing::Values(
        MappingCase{"no name falls back to the bundle ID", {{"ApplicationType", "User"}}, "com.example.app", AppType::user,
                    false, false, false},
        MappingCase{"display name first, even empty", userWith({{"CFBundleDisplayName", ""}}), "", AppType::user, false,
                    false, false},
        MappingCase{"no type is other", {{"CFBundleName", "Name"}}, "Name", AppType::other, false, false, false},
        MappingCase{"lower-case user is other", userWith({{"ApplicationType", "user"}}), "Name", AppType::other, false,
                    false, false},
        MappingCase{"System", userWith({{"ApplicationType", "System"}}), "Name", AppType::system, false, false, false},
        MappingCase{"user app without IsRemovable is not removable", user, "Name", AppType::user, false, false, false},
        MappingCase{"IsRemovable YES", userWith({{"IsRemovable", "YES"}}), "Name", AppType::user, true, false, false},
        MappingCase{"IsRemovable true", userWith({{"IsRemovable", "true"}}), "Name", AppType::user, true, false, false},
        MappingCase{"IsRemovable 1", userWith({{"IsRemovable", "1"}}), "Name", AppType::user, true, false, false},
        MappingCase{"IsRemovable 0", userWith({{"IsRemovable", "0"}}), "Name", AppType::user, false, false, false},
        MappingCase{"IsRemovable NO", userWith({{"IsRemovable", "NO"}}), "Name", AppType::user, false, false, false},
        MappingCase{"flag text is not trimmed", userWith({{"IsRemovable", " yes"}}), "Name", AppType::user, false, false,
                    false},
        MappingCase{"IsHidden 0 with the hidden tag", userWith({{"IsHidden", "0"}, {"SBAppTags", QJsonArray{"x", "hidden"}}}),
                    "Name", AppType::user, false, true, false},
        MappingCase{"watch-companion tag", userWith({{"SBAppTags", QJsonArray{"watch-companion"}}}), "Name", AppType::user,
                    false, true, false},
        MappingCase{"internal tag", userWith({{"SBAppTags", QJsonArray{"SBInternalAppTag"}}}), "Name", AppType::user, false,
                    true, false},
        MappingCase{"other tags leave it visible", userWith({{"SBAppTags", QJsonArray{"Hidden", "widget"}}}), "Name",
                    AppType::user, false, false, false},
        MappingCase{"IsHidden Yes", userWith({{"IsHidden", "Yes"}}), "Name", AppType::user, false, true, false},
        MappingCase{"App Clip is still listed here", userWith({{"IsAppClip", "1"}}), "Name", AppType::user, false, false,
                    true},
        MappingCase{"null fields are absent", userWith({{"IsRemovable", QJsonValue()}, {"CFBundleDisplayName", QJsonValue()}}),
                    "Name", AppType::user, false, false, false}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

struct BadDocumentCase {
    std::string name;
    QByteArray json;
};

void PrintTo(const BadDocumentCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimctlAppRecordFailure : public testing::TestWithParam<BadDocumentCase>
{
};

// One bad record makes the whole call throw, even when a good one stands beside it as in the first
// case, so the caller gets no partial list.
TEST_P(SimctlAppRecordFailure, FailsTheWholeList)
{
    EXPECT_THROW(SimctlAppRecord::installedApps(GetParam().json), DecodingError);
}

// Values must have exactly the expected JSON type: a flag is text, so true is refused, and a
// version of 12 is not turned into "12". Only null is let through elsewhere, as an absent field.
// The last document is an old-style property list and not JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimctlAppRecordFailure,
    testing::Values(
        BadDocumentCase{"JSON bool flag beside a good record",
                        R"({"a":{"ApplicationType":"User"},"b":{"ApplicationType":"User","IsHidden":true}})"},
        BadDocumentCase{"number as text", R"({"a":{"CFBundleVersion":12}})"},
        BadDocumentCase{"non-text tag", R"({"a":{"SBAppTags":["hidden",1]}})"},
        BadDocumentCase{"tags not a list", R"({"a":{"SBAppTags":"hidden"}})"},
        BadDocumentCase{"non-text group container", R"({"a":{"GroupContainers":{"group.x":false}}})"},
        BadDocumentCase{"record is not an object", R"({"a":"User"})"},
        BadDocumentCase{"top level is a list", R"([{"a":{}}])"},
        BadDocumentCase{"not JSON", "{ a = { }; }"}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(SimctlAppRecord, EmptyListGivesNoApps)
{
    // An empty object is a valid answer with no apps, in contrast to the documents above, which
    // throw.
    EXPECT_TRUE(SimctlAppRecord::installedApps("{}").isEmpty());
}

// The tool writes U+FEFF at the start of a text raw, and Qt's parser would
// take it for a byte order mark; the value keeps it, as the simulator has it.
TEST(SimctlAppRecord, KeepsAMarkThatOpensAText)
{
    const QString mark(QChar(0xFEFF));
    const QByteArray json = appList({{mark + "com.example.a", QJsonObject{{"CFBundleShortVersionString", mark + "2.1"},
                                                                         {"CFBundleName", mark + "Alpha"}}}});
    // Makes sure the input really holds the three raw UTF-8 bytes of the mark and not an escape,
    // as the test would otherwise miss the case it is meant for. The literal is split so that the
    // 2 is not read as part of the hex escape.
    ASSERT_TRUE(json.contains("\"\xEF\xBB\xBF" "2.1\"")) << "written raw";

    const QList<InstalledApp> apps = SimctlAppRecord::installedApps(json);

    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps.first().bundleID, mark + "com.example.a");
    EXPECT_EQ(apps.first().version, mark + "2.1");
    EXPECT_EQ(apps.first().displayName, mark + "Alpha");
    // The raw attributes must keep the mark too, not just the fields derived from them.
    EXPECT_EQ(apps.first().rawAttributes.value("CFBundleShortVersionString"), mark + "2.1");
}

TEST(SimctlAppRecord, SortsByDisplayNameCaseInsensitively)
{
    const QList<InstalledApp> apps = SimctlAppRecord::installedApps(appList({
        {"b", QJsonObject{{"CFBundleName", "Banana"}}},
        {"a", QJsonObject{{"CFBundleName", "apple"}}},
        {"c", QJsonObject{{"CFBundleName", "cherry"}}},
    }));
    QStringList names;
    for (const InstalledApp &app : apps)
        names.append(app.displayName);
    // A case-sensitive order would put "Banana" first, because capital letters sort before small
    // ones.
    EXPECT_EQ(names, (QStringList{"apple", "Banana", "cherry"}));
}

TEST(SimctlAppRecord, RawAttributesHoldEveryTextFieldAndTheJoinedTags)
{
    const QJsonObject record{
        {"ApplicationType", "User"},
        {"Bundle", "file:///b/App.app/"},
        {"BundleContainer", "file:///b/"},
        {"CFBundleDisplayName", "Display"},
        {"CFBundleExecutable", "App"},
        {"CFBundleIdentifier", "com.other.id"},
        {"CFBundleName", "Name"},
        {"CFBundleShortVersionString", "1.2"},
        {"CFBundleVersion", "42"},
        {"DataContainer", "file:///data/"},
        {"GroupContainers", QJsonObject{{"group.b", "file:///g/b"}, {"group.a", "file:///g/a"}}},
        {"IsAppClip", "0"},
        {"IsDeveloperApp", "1"},
        {"IsFirstParty", "0"},
        {"IsHidden", "0"},
        {"IsRemovable", "1"},
        {"Path", "  /nowhere/App.app \n"},
        {"SBAppTags", QJsonArray{"one", "two"}},
    };
    const InstalledApp app = onlyApp(record);

    // The expected map is derived from the record itself, so a text field added to the record
    // above is checked without another edit here, apart from the count.
    QMap<QString, QString> expected;
    for (auto it = record.begin(); it != record.end(); ++it) {
        // Skips the two fields that are not plain text: the group containers, which do not appear
        // in the raw attributes, and the tags, which are added below in joined form.
        if (it.value().isString())
            expected.insert(it.key(), it.value().toString());
    }
    expected.insert("SBAppTags", "one, two");
    EXPECT_EQ(app.rawAttributes, expected);
    // The record has 18 fields. Sixteen are texts, the joined tags make 17, and the group
    // containers are left out.
    EXPECT_EQ(app.rawAttributes.size(), 17);

    // The record's own CFBundleIdentifier, "com.other.id", does not replace the key; it is kept
    // only as a raw attribute.
    EXPECT_EQ(app.bundleID, "com.example.app");
    EXPECT_EQ(app.version, "1.2");
    EXPECT_EQ(app.build, "42");
    // The bundle path is taken over as it stands, with its blanks and line break.
    EXPECT_EQ(app.path, "  /nowhere/App.app \n");
    // The data container is a file URL and goes through the conversion to a local path, which also
    // drops the slash at the end.
    EXPECT_EQ(app.containerPath, "/data");
    ASSERT_TRUE(app.capabilities);
    // The groups are the keys of GroupContainers in sorted order; the folders they point to play
    // no part in this list.
    EXPECT_EQ(app.capabilities->appGroups, (QStringList{"group.a", "group.b"}));
    EXPECT_FALSE(app.capabilities->hasEntitlements);
    // None of these optional parts has a source in the simulator's record, so they must stay unset
    // and not hold empty values.
    EXPECT_FALSE(app.sizes || app.iTunes || app.homeScreen || app.installedOn || app.sequenceNumber);
}

TEST(SimctlAppRecord, EmptyTagListGivesEmptyText)
{
    const InstalledApp app = onlyApp(userWith({{"SBAppTags", QJsonArray{}}}));
    // The default "absent" tells an entry with empty text from a missing one: an empty tag list
    // still leaves an entry.
    EXPECT_EQ(app.rawAttributes.value("SBAppTags", "absent"), "");
    EXPECT_FALSE(app.rawAttributes.contains("GroupContainers"));
}

struct FilePathCase {
    std::string name;
    QString text;
    QString expected;
};

void PrintTo(const FilePathCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimctlAppRecordFilePath : public testing::TestWithParam<FilePathCase>
{
};

TEST_P(SimctlAppRecordFilePath, GivesTheLocalPathOfFileUrlsOnly)
{
    EXPECT_EQ(SimctlAppRecord::filePath(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimctlAppRecordFilePath,
    testing::Values(FilePathCase{"escaped blank, trailing slash", "file:///a%20b/", "/a b"},
                    FilePathCase{"no trailing slash", "file:///data/x", "/data/x"},
                    FilePathCase{"root stays", "file:///", "/"},
                    FilePathCase{"bare path unchanged", "/a b/", "/a b/"},
                    FilePathCase{"other scheme unchanged", "https://example.com/a/", "https://example.com/a/"},
                    FilePathCase{"not a URL unchanged", "file:///a b%zz", "file:///a b%zz"},
                    FilePathCase{"empty", "", ""}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// Info.plist files.

enum class PlistFormat { xml, binary };

void PrintTo(PlistFormat format, std::ostream *os)
{
    *os << (format == PlistFormat::xml ? "xml" : "binary");
}

QByteArray serializedInfo(PlistFormat format)
{
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "UIFileSharingEnabled", plist_new_bool(1));
    plist_t modes = plist_new_array();
    plist_array_append_item(modes, plist_new_string("audio"));
    // The dictionary takes ownership of what is put into it, as the array does of its items, so
    // freeing the dictionary at the end frees the whole tree.
    plist_dict_set_item(dict, "UIBackgroundModes", modes);
    char *buffer = nullptr;
    uint32_t length = 0;
    QByteArray bytes;
    if (format == PlistFormat::xml) {
        plist_to_xml(dict, &buffer, &length);
        // QByteArray makes its own copy here, so the buffer can be freed right after. Each format
        // has its own matching free function.
        bytes = QByteArray(buffer, length);
        plist_to_xml_free(buffer);
    } else {
        plist_to_bin(dict, &buffer, &length);
        bytes = QByteArray(buffer, length);
        plist_to_bin_free(buffer);
    }
    plist_free(dict);
    return bytes;
}

// Uses the same group as capabilitiesWithoutInfo(), so the two results differ only by what the
// Info.plist adds.
AppCapabilities capabilitiesFromInfoFile(const QTemporaryDir &dir)
{
    const InstalledApp app = onlyApp(userWith({{"Path", dir.path()}, {"GroupContainers", QJsonObject{{"group.x", "/g"}}}}));
    EXPECT_TRUE(app.capabilities.has_value());
    return app.capabilities.value_or(AppCapabilities{});
}

// What is expected when no Info.plist could be used: nothing but the group from the record is
// known.
AppCapabilities capabilitiesWithoutInfo()
{
    return AppCapabilities::read({}, std::nullopt, {"group.x"});
}

// The file is closed when this returns, so the bytes are on disk before the app list is decoded. A
// failed assertion leaves only this helper, and the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class SimctlAppRecordInfoPlist : public testing::TestWithParam<PlistFormat>
{
};

// The result joins two sources: file sharing and background modes come from the file, the group
// from the record. Both serialized formats must give the same answer.
TEST_P(SimctlAppRecordInfoPlist, ReadsTheAppsOwnInfoPlist)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("Info.plist"), serializedInfo(GetParam()));
    const AppCapabilities capabilities = capabilitiesFromInfoFile(dir);
    EXPECT_TRUE(capabilities.fileSharing);
    EXPECT_FALSE(capabilities.backgroundModes.isEmpty());
    EXPECT_EQ(capabilities.appGroups, QStringList{"group.x"});
    EXPECT_FALSE(capabilities.hasEntitlements);
}

INSTANTIATE_TEST_SUITE_P(Formats, SimctlAppRecordInfoPlist, testing::Values(PlistFormat::xml, PlistFormat::binary),
                         [](const auto &info) { return info.param == PlistFormat::xml ? "xml" : "binary"; });

TEST(SimctlAppRecordInfoPlist, WithoutPathOnlyTheGroupsCount)
{
    const InstalledApp app = onlyApp(userWith({{"GroupContainers", QJsonObject{{"group.x", "/g"}}}}));
    EXPECT_EQ(app.capabilities, capabilitiesWithoutInfo());
}

TEST(SimctlAppRecordInfoPlist, UnreadableFilesCountAsEmpty)
{
    QTemporaryDir dir;
    const QString info = dir.filePath("Info.plist");
    // Each case puts something different in the way at the same path, and all must lead to the
    // same capabilities without making the list fail.
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"missing", [] {}},
        {"not a property list", [&] { writeFile(info, "garbage"); }},
        {"top level is a list", [&] { writeFile(info, R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)"); }},
        {"a folder", [&] { QDir(dir.path()).mkdir("Info.plist"); }},
        // A FIFO nobody writes to would block a plain read forever.
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(info).constData(), 0600), 0); }},
        // Sparse, so it costs no disk, but past the 16 MiB limit.
        {"17 MiB",
         [&] {
             QFile file(info);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Growing the empty file sets its size without writing any data.
             ASSERT_TRUE(file.resize(17 * 1024 * 1024));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Run here and not while the table is built, because the cases share one path and may
        // exist only one at a time.
        c.make();
        EXPECT_EQ(capabilitiesFromInfoFile(dir), capabilitiesWithoutInfo());
        // One of these two calls removes what the case made: rmdir takes the folder, and remove
        // takes a file or the FIFO. The other fails without effect. A leftover would break later
        // cases; mkfifo, for one, refuses a name that exists.
        QDir(dir.path()).rmdir("Info.plist");
        QFile::remove(info);
    }
}

// The reader is the one way to the files: an injected one is asked for each
// app with a bundle path, and what it gives is what is read.
TEST(SimctlAppRecordInfoPlist, AnInjectedReaderReplacesTheFileReads)
{
    QStringList asked;
    const SimctlAppRecord::InfoPlistReader reader = [&asked](const QString &path) -> std::optional<QByteArray> {
        asked.append(path);
        return serializedInfo(PlistFormat::binary);
    };
    const QByteArray list = appList({{"com.example.app", userWith({{"Path", "/nowhere/App.app"}})},
                                     {"com.example.nopath", userWith({})}});
    const QList<InstalledApp> apps = SimctlAppRecord::installedApps(list, reader);

    // Comparing the whole list shows that the reader was asked exactly once, and not at all for
    // the app without a path.
    EXPECT_EQ(asked, QStringList{"/nowhere/App.app/Info.plist"});
    ASSERT_EQ(apps.size(), 2);
    for (const InstalledApp &app : apps) {
        SCOPED_TRACE(app.bundleID.toStdString());
        ASSERT_TRUE(app.capabilities.has_value());
        // The injected file switches file sharing on, so it must be true for the app with a path
        // and false for the other.
        EXPECT_EQ(app.capabilities->fileSharing, app.path.has_value());
    }
}

// The file asked for is the bundle's Info.plist however the path ends.
TEST(SimctlAppRecordInfoPlist, AsksForTheInfoPlistInsideTheBundlePath)
{
    // Any number of slashes at the end becomes a single separator, the root stays the root, and a
    // relative path stays relative. An empty path counts as the current folder, which gives
    // "./Info.plist".
    const std::pair<QString, QString> cases[] = {
        {"/a/App.app", "/a/App.app/Info.plist"},
        {"/a/App.app/", "/a/App.app/Info.plist"},
        {"/a/App.app//", "/a/App.app/Info.plist"},
        {"/", "/Info.plist"},
        {"//", "/Info.plist"},
        {"App.app", "App.app/Info.plist"},
        {"", "./Info.plist"},
    };
    for (const auto &[bundlePath, expected] : cases) {
        SCOPED_TRACE(bundlePath.toStdString());
        QStringList asked;
        const SimctlAppRecord::InfoPlistReader reader = [&asked](const QString &path) -> std::optional<QByteArray> {
            asked.append(path);
            // Answering with no data is enough, as an Info.plist that cannot be read does not fail
            // the list and only the requested path matters here.
            return std::nullopt;
        };
        SimctlAppRecord::installedApps(appList({{"com.example.app", userWith({{"Path", bundlePath}})}}), reader);
        EXPECT_EQ(asked, QStringList{expected});
        // The same as the folder's own answer.
        EXPECT_EQ(expected, QDir(bundlePath).filePath("Info.plist"));
    }
}

} // namespace
