/*
 * Covers the record of an installed app: its JSON form in both directions, equality, the reading
 * of app type texts, the signing source derived from the signer identity and the decision whether
 * an app is a store candidate. A minimal record is the usual starting point; tests change the
 * fields they are about and leave the rest at their defaults, and the full record builds on it for
 * the round trip. Rules with many cases run as tables, with one struct per rule and a test body
 * that applies it.
 */
#include "case_name.h"
#include "installed_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace brindlecap;
using Kind = DecodingError::Kind;

namespace {

// The check on the parse is not fatal, so a malformed text is reported and the caller goes on with
// an empty object.
QJsonObject parseObject(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// Sets the two texts and relies on the defaults for the rest: type user, flags false, optionals
// absent and no raw attributes.
InstalledApp minimalApp()
{
    InstalledApp app;
    app.bundleID = QStringLiteral("com.example.notes");
    app.displayName = QStringLiteral("Notes");
    return app;
}

// Every field set, so that a field the writer or the reader forgets shows.
InstalledApp fullApp()
{
    InstalledApp app = minimalApp();
    // The blanks around the version must come back unchanged, so neither the writer nor the reader
    // may trim.
    app.version = QStringLiteral(" 2.1 ");
    app.build = QStringLiteral("210");
    app.type = AppType::system;
    app.isAppClip = true;
    app.isRemovable = true;
    app.isOffloaded = true;
    app.isHidden = true;
    app.path = QStringLiteral("/private/var/containers/Bundle/Application/X/Notes.app");
    app.containerPath = QStringLiteral("/private/var/mobile/Containers/Data/Application/Y");
    // The first size does not fit in 32 bits, so a narrower integer on the way would show.
    app.sizes = AppSizes{123456789012LL, 42};
    app.sequenceNumber = -7;
    app.signerIdentity = QStringLiteral("Apple iPhone OS Application Signing");
    app.teamIdentifier = QStringLiteral("ABCDE12345");
    app.minimumOS = QStringLiteral("16.0");

    ITunesInfo iTunes;
    iTunes.purchaseDate = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    iTunes.releaseDate = QDateTime(QDate(2020, 12, 31), QTime(23, 59, 59), QTimeZone::utc());
    // Going through a double would give 9007199254740992 and make the round trip unequal.
    iTunes.itemID = 9007199254740993LL; // not representable as a double
    iTunes.externalVersionID = 850000123;
    iTunes.storefrontID = 143441;
    iTunes.storefrontCountry = QStringLiteral("us");
    app.iTunes = iTunes;

    AppCapabilities capabilities;
    capabilities.backgroundModes = {QStringLiteral("audio"), QStringLiteral("fetch")};
    capabilities.pushEnvironment = QStringLiteral("production");
    capabilities.iCloudServices = {QStringLiteral("CloudKit")};
    capabilities.appGroups = {QStringLiteral("group.b"), QStringLiteral("group.a")};
    capabilities.hasEntitlements = true;
    // One prompt leaves its last value out and the other sets it, so both forms are written and
    // read.
    capabilities.privacyPrompts = {
        {AppCapabilities::PrivacyPurpose::camera, QStringLiteral("Scan documents"), std::nullopt},
        {AppCapabilities::PrivacyPurpose::location, QStringLiteral("Nearby notes"), QStringLiteral("Always")},
    };
    capabilities.deviceFamilies = {1, 2};
    capabilities.fileSharing = true;
    capabilities.urlSchemes = {QStringLiteral("notes")};
    capabilities.transportSecurity.allowsArbitraryLoadsForMedia = true;
    capabilities.transportSecurity.insecureDomains = {QStringLiteral("example.org")};
    capabilities.transportSecurity.exceptionDomainCount = 2;
    app.capabilities = capabilities;

    app.homeScreen = HomeScreenLocation{HomeScreenLocation::Place::page, 2, QStringLiteral("Work"), 3};
    app.installedOn = QDateTime(QDate(2026, 12, 15), QTime(2, 17, 36), QTimeZone::utc());
    // The ellipsis is not ASCII and so also tests the encoding of the text.
    app.rawAttributes = {{QStringLiteral("ApplicationType"), QStringLiteral("System")},
                         {QStringLiteral("Entitlements"), QStringLiteral("{…}")}};
    return app;
}

InstalledApp roundTrip(const InstalledApp &app)
{
    // Goes through serialised bytes and not just the object, so that number formatting and text
    // encoding are part of what is tested.
    const QByteArray bytes = QJsonDocument(toJson(app)).toJson(QJsonDocument::Compact);
    return InstalledApp::fromJson(QJsonDocument::fromJson(bytes).object());
}

} // namespace

TEST(InstalledAppJson, MinimalRecordHasExactlyTheEightAlwaysKeys)
{
    const QJsonObject object = toJson(minimalApp());
    QStringList keys = object.keys();
    keys.sort();
    // Absent optionals are left out and not written as null, while the flags and rawAttributes are
    // written even at their defaults; the reader reports isHidden and rawAttributes as errors when
    // they are missing.
    EXPECT_EQ(keys, (QStringList{"bundleID", "displayName", "isAppClip", "isHidden", "isOffloaded", "isRemovable",
                                 "rawAttributes", "type"}));
    EXPECT_EQ(object.value("type"), QJsonValue("user"));
    EXPECT_EQ(object.value("isHidden"), QJsonValue(false));
    EXPECT_EQ(object.value("rawAttributes"), QJsonValue(QJsonObject{}));
    EXPECT_EQ(roundTrip(minimalApp()), minimalApp());
}

TEST(InstalledAppJson, SizesWithOnlyDynamicBytesWriteOneKey)
{
    InstalledApp app = minimalApp();
    app.sizes = AppSizes{std::nullopt, 4096};
    EXPECT_EQ(toJson(app).value("sizes"), QJsonValue(QJsonObject{{"dynamicBytes", 4096}}));
    EXPECT_EQ(roundTrip(app), app);

    // Sizes that are present but hold nothing are written as an empty object and must read back as
    // present, which equality distinguishes from no sizes at all.
    app.sizes = AppSizes{};
    EXPECT_EQ(toJson(app).value("sizes"), QJsonValue(QJsonObject{}));
    EXPECT_EQ(roundTrip(app), app);
}

TEST(InstalledAppJson, FullRecordRoundTrips)
{
    const InstalledApp app = fullApp();
    const QJsonObject object = toJson(app);
    EXPECT_EQ(object.value("installedOn"), QJsonValue("2026-12-15T02:17:36Z"));
    EXPECT_EQ(object.value("type"), QJsonValue("system"));
    // The source and the candidate flag are worked out from other fields, so neither is stored in
    // the record's JSON.
    EXPECT_FALSE(object.contains("source"));
    EXPECT_FALSE(object.contains("isStoreCandidate"));
    EXPECT_EQ(roundTrip(app), app);
}

TEST(InstalledAppJson, ExtraKeysAreIgnoredAndNullOptionalsAreAbsent)
{
    const auto object = parseObject(R"({"bundleID": "com.example.notes", "displayName": "Notes",
        "type": "user", "isAppClip": false, "isRemovable": false, "isOffloaded": false, "isHidden": false,
        "rawAttributes": {}, "source": "appStore", "isStoreCandidate": true, "future": [1, 2],
        "version": null, "sizes": null, "homeScreen": null})");
    // Equality with the minimal record shows that the derived keys and the unknown one have no
    // effect, and that a null counts as if the key were missing.
    EXPECT_EQ(InstalledApp::fromJson(object), minimalApp());
}

struct JsonFailureCase {
    std::string name;
    QJsonObject replace; // merged over the minimal record's JSON
    // Applied after the replacements, so a key named in both would end up missing.
    QStringList remove;
    Kind kind;
    // Relative to the prefix of apps and 0, which the test passes in and puts back in front before
    // comparing.
    QStringList path;
};

void PrintTo(const JsonFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class InstalledAppJsonFailureTest : public testing::TestWithParam<JsonFailureCase> {};

TEST_P(InstalledAppJsonFailureTest, FailsWithKindAndPath)
{
    const auto &c = GetParam();
    // Starts from JSON that reads without error, so the case's change is the sole reason to fail.
    QJsonObject object = toJson(minimalApp());
    for (auto it = c.replace.begin(); it != c.replace.end(); ++it)
        object.insert(it.key(), it.value());
    for (const QString &key : c.remove)
        object.remove(key);
    try {
        InstalledApp::fromJson(object, {"apps", "0"});
        FAIL() << "read without error";
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.codingPath, QStringList({"apps", "0"}) + c.path);
    }
}

// The path leads to the innermost culprit: with a set to x and b to 7, the error names
// rawAttributes, then b. Types are not converted, so 0 is not taken as false and the text 12 is
// not taken as a size. A date with a fraction of a second is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstalledAppJsonFailureTest,
    testing::Values(
        JsonFailureCase{"rawAttributes missing", {}, {"rawAttributes"}, Kind::keyNotFound, {"rawAttributes"}},
        JsonFailureCase{"isHidden missing", {}, {"isHidden"}, Kind::keyNotFound, {"isHidden"}},
        JsonFailureCase{"type capitalised", {{"type", "User"}}, {}, Kind::dataCorrupted, {"type"}},
        JsonFailureCase{"raw attribute not a string",
                        {{"rawAttributes", QJsonObject{{"a", "x"}, {"b", 7}}}}, {}, Kind::typeMismatch,
                        {"rawAttributes", "b"}},
        JsonFailureCase{"rawAttributes null", {{"rawAttributes", QJsonValue::Null}}, {}, Kind::valueNotFound,
                        {"rawAttributes"}},
        JsonFailureCase{"bool as number", {{"isAppClip", 0}}, {}, Kind::typeMismatch, {"isAppClip"}},
        JsonFailureCase{"size as text", {{"sizes", QJsonObject{{"staticBytes", "12"}}}}, {}, Kind::typeMismatch,
                        {"sizes", "staticBytes"}},
        JsonFailureCase{"place unknown", {{"homeScreen", QJsonObject{{"place", "Dock"}}}}, {},
                        Kind::dataCorrupted, {"homeScreen", "place"}},
        JsonFailureCase{"install date with fraction", {{"installedOn", "2026-12-15T02:17:36.5Z"}}, {},
                        Kind::dataCorrupted, {"installedOn"}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(InstalledAppEquality, RawAttributeOrderDoesNotMatterButInstallDateDoes)
{
    InstalledApp first = minimalApp();
    // Inserted in opposite orders to show that neither equality nor the JSON depends on it.
    first.rawAttributes.insert("b", "2");
    first.rawAttributes.insert("a", "1");
    InstalledApp second = minimalApp();
    second.rawAttributes.insert("a", "1");
    second.rawAttributes.insert("b", "2");
    EXPECT_EQ(first, second);
    EXPECT_EQ(toJson(first), toJson(second));

    second.installedOn = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_NE(first, second);
}

TEST(AppType, TextsAreExact)
{
    EXPECT_EQ(appTypeFromText("other"), AppType::other);
    // The texts are matched whole: neither a capital nor a leading blank is forgiven.
    EXPECT_EQ(appTypeFromText("User"), std::nullopt);
    EXPECT_EQ(appTypeFromText(" user"), std::nullopt);
}

struct ApplicationTypeCase {
    std::string name;
    // No value stands for a missing attribute, which differs from an empty text.
    std::optional<QString> attribute;
    // Taken as the result when the attribute has no value, and ignored otherwise.
    AppType whenMissing;
    AppType expected;
};

void PrintTo(const ApplicationTypeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ApplicationTypeTest : public testing::TestWithParam<ApplicationTypeCase> {};

TEST_P(ApplicationTypeTest, MapsTheDeviceAttribute)
{
    const auto &c = GetParam();
    EXPECT_EQ(appTypeFromApplicationType(c.attribute, c.whenMissing), c.expected);
}

// Where the attribute is present, the fallback differs from the expected type, so a wrong use of
// the fallback shows. An empty text counts as present and gives other even though the fallback is
// user.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationTypeTest,
    testing::Values(ApplicationTypeCase{"User", QStringLiteral("User"), AppType::other, AppType::user},
                    ApplicationTypeCase{"System", QStringLiteral("System"), AppType::user, AppType::system},
                    ApplicationTypeCase{"lower case user", QStringLiteral("user"), AppType::user, AppType::other},
                    ApplicationTypeCase{"Internal", QStringLiteral("Internal"), AppType::user, AppType::other},
                    ApplicationTypeCase{"empty", QString(), AppType::user, AppType::other},
                    ApplicationTypeCase{"missing on USB", std::nullopt, AppType::user, AppType::user},
                    ApplicationTypeCase{"missing on simulator", std::nullopt, AppType::other, AppType::other}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

struct SourceCase {
    std::string name;
    std::optional<QString> identity;
    SigningSource expected;
};

void PrintTo(const SourceCase &c, std::ostream *os)
{
    *os << c.name;
}

class SigningSourceTest : public testing::TestWithParam<SourceCase> {};

TEST_P(SigningSourceTest, ClassifiesTheSignerIdentity)
{
    const auto &c = GetParam();
    InstalledApp app = minimalApp();
    app.signerIdentity = c.identity;
    EXPECT_EQ(app.source(), c.expected) << c.name;
}

// The order of the rules matters. The store text comes first and may stand anywhere in the
// identity, then TestFlight in any letter case, and after that the distribution and developer
// prefixes, which must stand at the very start in the exact case. "Apple Distribution: TestFlight"
// meets both of the later rules and gives testFlight because that one comes first. What meets no
// rule, such as a Developer ID, is unknown, like an absent or empty identity.
INSTANTIATE_TEST_SUITE_P(
    Cases, SigningSourceTest,
    testing::Values(
        SourceCase{"absent", std::nullopt, SigningSource::unknown},
        SourceCase{"empty", QString(""), SigningSource::unknown},
        SourceCase{"store exactly", "Apple iPhone OS Application Signing", SigningSource::appStore},
        SourceCase{"store wins over TestFlight", "TestFlight Beta / Apple iPhone OS Application Signing",
                   SigningSource::appStore},
        SourceCase{"store text is case-sensitive", "apple iphone os application signing",
                   SigningSource::unknown},
        SourceCase{"testflight lower case", "Beta testflight build", SigningSource::testFlight},
        SourceCase{"TestFlight beats a distribution prefix", "Apple Distribution: TestFlight",
                   SigningSource::testFlight},
        SourceCase{"Apple Distribution with team", "Apple Distribution: Example Corp (ABCDE12345)",
                   SigningSource::enterprise},
        SourceCase{"iPhone Distribution", "iPhone Distribution: Example Corp", SigningSource::enterprise},
        SourceCase{"iOS Distribution", "iOS Distribution", SigningSource::enterprise},
        SourceCase{"Apple Development", "Apple Development: jane@example.com (X1)", SigningSource::developer},
        SourceCase{"iPhone Developer", "iPhone Developer: Jane Doe (X1)", SigningSource::developer},
        SourceCase{"iOS Developer", "iOS Developer: Jane", SigningSource::developer},
        SourceCase{"leading space defeats prefix", " iPhone Developer: Jane Doe (X1)", SigningSource::unknown},
        SourceCase{"prefix is case-sensitive", "apple distribution: Example", SigningSource::unknown},
        SourceCase{"prefix not in the middle", "Signed by Apple Distribution", SigningSource::unknown},
        SourceCase{"Developer ID", "Developer ID Application: Example Corp (ABCDE12345)",
                   SigningSource::unknown}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(SigningSource, TestFlightMatchesUnderTurkishLocale)
{
    // Turkish upper-cases "i" to "İ"; a locale-aware search would miss
    // "TESTFLIGHT" and call the build unknown.
    const QLocale previous;
    // The default locale belongs to the whole process, so it is saved above and put back before
    // the results are checked.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    InstalledApp app = minimalApp();
    app.signerIdentity = QStringLiteral("TESTFLIGHT BETA DISTRIBUTION");
    const SigningSource upper = app.source();
    app.signerIdentity = QStringLiteral("testflight");
    const SigningSource lower = app.source();
    QLocale::setDefault(previous);
    EXPECT_EQ(upper, SigningSource::testFlight);
    EXPECT_EQ(lower, SigningSource::testFlight);
}

TEST(SigningSource, Labels)
{
    EXPECT_EQ(signingSourceLabel(SigningSource::appStore), QStringLiteral("App Store"));
    EXPECT_EQ(signingSourceLabel(SigningSource::testFlight), QStringLiteral("TestFlight"));
    EXPECT_EQ(signingSourceLabel(SigningSource::unknown), QStringLiteral("Unknown"));
}

struct CandidateCase {
    std::string name;
    AppType type;
    QString bundleID;
    std::optional<QString> identity;
    std::optional<ITunesInfo> iTunes;
    bool expected;
};

void PrintTo(const CandidateCase &c, std::ostream *os)
{
    *os << c.name;
}

class StoreCandidateTest : public testing::TestWithParam<CandidateCase> {};

TEST_P(StoreCandidateTest, DecidesWhetherTheStoreIsAsked)
{
    // The four fields set here are the ones the cases vary; the rest of the record stays minimal,
    // so it cannot explain a difference between two cases.
    const auto &c = GetParam();
    InstalledApp app = minimalApp();
    app.type = c.type;
    app.bundleID = c.bundleID;
    app.signerIdentity = c.identity;
    app.iTunes = c.iTunes;
    EXPECT_EQ(app.isStoreCandidate(), c.expected) << c.name;
}

const QString storeSigned = QStringLiteral("Apple iPhone OS Application Signing");
const QString developerSigned = QStringLiteral("Apple Development: Jane (X1)");
// Five fields are empty and the last holds the country, which is enough to count as a purchase
// record.
const ITunesInfo countryOnly{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             QStringLiteral("us")};

// The type outweighs the rest: a system app is refused even with a store signature and a purchase
// record. Another vendor's app is a candidate even when unsigned or developer signed. An ID that
// starts with "com.apple." needs a store signature or a purchase record; com.applex.tool lacks the
// dot and Com.apple.Pages has the wrong case, so neither falls under that rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreCandidateTest,
    testing::Values(
        CandidateCase{"system never", AppType::system, "com.example.app", storeSigned, countryOnly, false},
        CandidateCase{"system apple never", AppType::system, "com.apple.Pages", storeSigned, countryOnly, false},
        CandidateCase{"user of another vendor unsigned", AppType::user, "com.example.app", std::nullopt,
                      std::nullopt, true},
        CandidateCase{"other of another vendor, developer signed", AppType::other, "com.example.app",
                      developerSigned, std::nullopt, true},
        CandidateCase{"apple store signed", AppType::user, "com.apple.Pages", storeSigned, std::nullopt, true},
        CandidateCase{"apple developer signed", AppType::user, "com.apple.Pages", developerSigned, std::nullopt,
                      false},
        CandidateCase{"apple with purchase record", AppType::user, "com.apple.Pages", developerSigned,
                      countryOnly, true},
        CandidateCase{"other apple unsigned", AppType::other, "com.apple.Pages", std::nullopt, std::nullopt,
                      false},
        CandidateCase{"com.apple without the dot", AppType::user, "com.applex.tool", developerSigned,
                      std::nullopt, true},
        CandidateCase{"capital C", AppType::user, "Com.apple.Pages", developerSigned, std::nullopt, true}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });
