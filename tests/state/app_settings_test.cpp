/*
 * Checks how AppSettings is loaded from and saved to an ini file as JSON bytes under one key, and
 * how the default storefront follows the locale. SettingsFile gives each test a temporary file and
 * separate QSettings objects on it, so one can write and another read. The load cases share one
 * rule: a sound record overrides just the defaults it names, while a damaged one gives plain
 * defaults with sharing off, unless a readable "shareUsageData" of true can still be found in it.
 */
#include "app_settings.h"

#include "case_name.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace brindlecap {

// Stands outside the unnamed namespace so that GoogleTest finds it through the type of its
// argument; a failed comparison then shows both records as JSON.
void PrintTo(const AppSettings &s, std::ostream *os)
{
    *os << QJsonDocument(toJson(s)).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

class SettingsFile
{
public:
    QString path() const { return m_dir.filePath("settings.ini"); }
    // A fresh QSettings each time, so values come back through the file.
    std::unique_ptr<QSettings> open() const { return std::make_unique<QSettings>(path(), QSettings::IniFormat); }

private:
    // The folder is deleted with this object, so tests declare the SettingsFile before the
    // QSettings they open on it.
    QTemporaryDir m_dir;
};

struct LoadCase {
    std::string name;
    // Nothing stored when absent.
    std::optional<QVariant> stored;
    // Applied to a default record to get the expected one, so a case states only what differs from
    // the defaults.
    std::function<void(AppSettings &)> differences;
};

void PrintTo(const LoadCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsLoadTest : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(SettingsLoadTest, LoadsTheStoredValue)
{
    const LoadCase &c = GetParam();
    SettingsFile file;
    if (c.stored) {
        auto writer = file.open();
        writer->setValue("Brindlecap.settings", *c.stored);
        // Writes the value out before the reader is opened below; the writer itself is gone at the
        // end of this block.
        writer->sync();
    }
    // Its storefront comes from the default locale, as does that of the loaded record, so the
    // comparison does not depend on the machine's language.
    AppSettings expected;
    c.differences(expected);

    auto reader = file.open();
    EXPECT_EQ(AppSettings::load(*reader), expected);
}

// The byte array type matters: the same JSON stored as a QString counts as damaged, as the "json
// as text value" case shows.
QVariant bytes(const char *text)
{
    return QVariant(QByteArray(text));
}

const auto none = [](AppSettings &) {};
// Result for a damaged record: defaults throughout, but with sharing off although its default is
// on, since an unreadable answer does not count as consent.
const auto sharingOff = [](AppSettings &s) { s.shareUsageData = false; };

// One wrong type discards the whole record: in "bad key drops good ones" the stored false for
// "checkAppStore" is lost because "storefront" is a number. A null counts as a missing key and an
// unknown key is ignored, so neither does damage.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, SettingsLoadTest,
    ::testing::Values(
        LoadCase{"nothing", std::nullopt, none},
        LoadCase{"checkAppStore false", bytes(R"({"checkAppStore":false})"),
                 [](AppSettings &s) { s.checkAppStore = false; }},
        LoadCase{"empty fallbacks", bytes(R"({"fallbackStorefronts":[]})"),
                 [](AppSettings &s) { s.fallbackStorefronts.clear(); }},
        LoadCase{"stale months only", bytes(R"({"thresholds":{"staleMonths":6}})"),
                 [](AppSettings &s) { s.thresholds.staleMonths = 6; }},
        LoadCase{"null and unknown keys", bytes(R"({"storefront":null,"x":1})"), none},
        LoadCase{"every key", bytes(R"({"storefront":"de","followDeviceStorefront":false,)"
                                    R"("fallbackStorefronts":["fr"],"checkAppStore":false,"shareUsageData":false,)"
                                    R"("thresholds":{"abandonedMonths":36,"staleMonths":18}})"),
                 [](AppSettings &s) {
                     // The values go by position, in the order the fields are declared; in the
                     // last pair, abandonedMonths is 36 and staleMonths is 18.
                     s = AppSettings{"de", false, {"fr"}, false, false, {36, 18}};
                 }},
        LoadCase{"bad storefront, sharing off", bytes(R"({"storefront":5,"shareUsageData":false})"), sharingOff},
        LoadCase{"bad storefront, sharing on", bytes(R"({"storefront":5,"shareUsageData":true})"), none},
        LoadCase{"bad key drops good ones", bytes(R"({"checkAppStore":false,"storefront":5})"), sharingOff},
        LoadCase{"number storefront", bytes(R"({"storefront":5})"), sharingOff},
        LoadCase{"number as bool", bytes(R"({"checkAppStore":1})"), sharingOff},
        LoadCase{"number in fallbacks", bytes(R"({"fallbackStorefronts":["us",1]})"), sharingOff},
        LoadCase{"fractional months", bytes(R"({"thresholds":{"staleMonths":2.5}})"), sharingOff},
        LoadCase{"thresholds not an object", bytes(R"({"thresholds":12,"shareUsageData":true})"), none},
        LoadCase{"text as sharing", bytes(R"({"shareUsageData":"yes"})"), sharingOff},
        LoadCase{"not json", bytes("not json"), sharingOff},
        LoadCase{"array", bytes("[]"), sharingOff},
        LoadCase{"empty data", bytes(""), sharingOff},
        LoadCase{"text value", QVariant(QStringLiteral("x")), sharingOff},
        LoadCase{"json as text value", QVariant(QStringLiteral(R"({"shareUsageData":true})")), sharingOff}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(SettingsSaveTest, RoundTripsEveryFieldThroughTheFile)
{
    SettingsFile file;
    const AppSettings changed{"jp", false, {"de", "fr", "us"}, false, false, {30, 6}};
    // The default storefront depends on the locale. Where it already is "jp", a field that was
    // never saved would still compare equal, so the test stops here.
    ASSERT_NE(changed.storefront, AppSettings().storefront);

    auto writer = file.open();
    changed.save(*writer);

    // A second QSettings on the same file sees the value without waiting
    // for the writer's own deferred write.
    auto reader = file.open();
    EXPECT_EQ(AppSettings::load(*reader), changed);
}

TEST(SettingsSaveTest, KeepsStorefrontsThatOpenWithUFEFF)
{
    // Qt writes the mark raw there, and its parser drops it as a byte order mark.
    SettingsFile file;
    const QString mark(QChar(0xFEFF));
    AppSettings changed;
    changed.storefront = mark + "jp";
    // The first entry is the mark alone, which would turn into empty text if the mark were
    // dropped.
    changed.fallbackStorefronts = {mark, mark + "de"};

    // The temporary QSettings ends with this statement, so the load below goes through a separate
    // one.
    changed.save(*file.open());
    EXPECT_EQ(AppSettings::load(*file.open()), changed);
}

TEST(SettingsSaveTest, StoresCompactJsonDataWithExactlyTheSixKeys)
{
    SettingsFile file;
    auto writer = file.open();
    AppSettings().save(*writer);

    auto reader = file.open();
    const QVariant stored = reader->value("Brindlecap.settings");
    // Load accepts only a byte array, so the type has to survive the trip through the ini file,
    // not just the text.
    ASSERT_EQ(stored.typeId(), QMetaType::QByteArray);
    const QByteArray data = stored.toByteArray();
    EXPECT_FALSE(data.contains('\n'));
    // Holds because no default value contains a space, so a space could only come from indented
    // formatting.
    EXPECT_FALSE(data.contains(' '));
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    // QJsonObject returns its keys sorted, hence the alphabetical order here. Comparing the full
    // list also catches an extra key.
    EXPECT_EQ(object.keys(), (QStringList{"checkAppStore", "fallbackStorefronts", "followDeviceStorefront",
                                          "shareUsageData", "storefront", "thresholds"}));
    EXPECT_EQ(object.value("thresholds").toObject(),
              (QJsonObject{{"abandonedMonths", 24}, {"staleMonths", 12}}));
    EXPECT_EQ(object.value("shareUsageData"), QJsonValue(true));
}

TEST(SettingsSaveTest, ReplacesAnEntryThatWasNotData)
{
    SettingsFile file;
    auto writer = file.open();
    // Loading this text would give a record with sharing off, so the comparison below passes only
    // if saving replaced both the value and its type.
    writer->setValue("Brindlecap.settings", QStringLiteral("x"));
    AppSettings changed;
    changed.checkAppStore = false;
    changed.save(*writer);

    auto reader = file.open();
    EXPECT_EQ(AppSettings::load(*reader), changed);
}

struct StorefrontCase {
    std::string name;
    QLocale locale;
    QString expected;
};

void PrintTo(const StorefrontCase &c, std::ostream *os)
{
    *os << c.name;
}

class DefaultStorefrontTest : public ::testing::TestWithParam<StorefrontCase>
{
};

TEST_P(DefaultStorefrontTest, IsTheLowerCasedTerritory)
{
    EXPECT_EQ(AppSettings::defaultStorefront(GetParam().locale), GetParam().expected);
}

// "fr_CA" gives "ca", which shows that the territory is used and not the language. The C locale
// falls back to "us", and a numeric territory such as "419" passes through unchecked.
INSTANTIATE_TEST_SUITE_P(
    Locales, DefaultStorefrontTest,
    ::testing::Values(StorefrontCase{"en_US", QLocale("en_US"), "us"}, StorefrontCase{"de_DE", QLocale("de_DE"), "de"},
                      StorefrontCase{"fr_CA", QLocale("fr_CA"), "ca"}, StorefrontCase{"C", QLocale::c(), "us"},
                      StorefrontCase{"es_419 unvalidated", QLocale("es_419"), "419"}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(DefaultStorefrontTest, NewRecordFollowsTheDefaultLocale)
{
    // Copies the current default locale, which applies to the whole process, so that later tests
    // get it back.
    const QLocale before;
    QLocale::setDefault(QLocale("de_AT"));
    // The storefront is fixed when the record is constructed, so it is still "at" after the locale
    // has been restored.
    const AppSettings settings;
    QLocale::setDefault(before);

    EXPECT_EQ(settings.storefront, "at");
}

} // namespace
} // namespace brindlecap
