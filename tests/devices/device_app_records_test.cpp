/*
 * Tests how the property-list records a device gives for its installed apps become InstalledApp
 * values, size tables and one-line texts. The records are built in memory with the pl helpers and
 * handed to the static functions of DeviceAppRecords, so no device takes part. Most tests are
 * tables: a case struct holds the input and the expected result, one TEST_P body compares them,
 * and caseName turns the case's text into the test name. Single tests cover fields that need a
 * larger record, the list of requested keys, the exact cut length of long texts and the sort.
 */
#include "app_capabilities.h"
#include "case_name.h"
#include "device_app_records.h"
#include "plist_builder.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTextBoundaryFinder>
#include <QTimeZone>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// The key under which the single-record tests pass their record. It is also the display name
// expected when a record names no app, which is why user() takes it as its default.
const QString bundleID = QStringLiteral("com.example.notes");

// Builds either one app's record or a whole lookup result, since a lookup is itself a map from
// bundle ID to record.
QVariantMap record(std::initializer_list<std::pair<QString, PlistValue>> entries)
{
    return pl::dict(entries).toMap();
}

// Reduces the apps to their IDs, so that one comparison checks both which apps are there and in
// what order.
std::vector<QString> bundleIDs(const QList<InstalledApp> &apps)
{
    std::vector<QString> ids;
    for (const InstalledApp &app : apps)
        ids.push_back(app.bundleID);
    return ids;
}

// The fields that the record's flags and names decide.
struct Derived {
    // The initial values below are what a record with no keys gives, apart from the name. A case
    // therefore states just what differs. The order of the fields matters, because derived() and
    // user() fill them by position.
    QString displayName;
    AppType type = AppType::user;
    bool isRemovable = true;
    bool isHidden = false;
    bool isOffloaded = false;
    bool isAppClip = false;
    // Empty when the record has neither size key. With one of the two keys it is set, and the
    // other number inside it is empty.
    std::optional<AppSizes> sizes{};

    // Compares member by member, so a field added to the struct takes part without further code.
    bool operator==(const Derived &) const = default;
    // GoogleTest finds this by argument lookup and prints it when a comparison fails. A size that
    // is missing inside a present pair shows as -1, so a static size of 1000 alone prints 1000/-1.
    friend void PrintTo(const Derived &d, std::ostream *os)
    {
        *os << "{" << d.displayName.toStdString() << ", " << appTypeText(d.type).toStdString()
            << ", removable=" << d.isRemovable << ", hidden=" << d.isHidden << ", offloaded=" << d.isOffloaded
            << ", clip=" << d.isAppClip << ", sizes=";
        if (d.sizes)
            *os << d.sizes->staticBytes.value_or(-1) << "/" << d.sizes->dynamicBytes.value_or(-1);
        else
            *os << "none";
        *os << "}";
    }
};

// Fills Derived by position. Four neighbouring values are bools, so swapping two of them would
// still compile and compare the wrong flags.
Derived derived(const InstalledApp &app)
{
    return Derived{app.displayName, app.type,       app.isRemovable, app.isHidden,
                   app.isOffloaded, app.isAppClip, app.sizes};
}

struct RecordCase {
    std::string name;
    QVariantMap record;
    Derived expected;

    // Prints the name in place of the raw bytes GoogleTest would show for a parameter type it
    // cannot print.
    friend void PrintTo(const RecordCase &c, std::ostream *os) { *os << c.name; }
};

class AppRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(AppRecord, DerivesNamesFlagsAndSizes)
{
    EXPECT_EQ(derived(DeviceAppRecords::app(bundleID, GetParam().record)), GetParam().expected);
}

// The expected result for a removable, visible user app, with just the name open to change.
Derived user(QString name = bundleID)
{
    return Derived{std::move(name)};
}

// Changes its own copy and returns it, so a case can be written as one expression. The change is a
// plain function pointer, so the lambdas passed here cannot capture anything.
Derived with(Derived d, void (*change)(Derived &))
{
    change(d);
    return d;
}

// Values of the wrong kind count as missing: a numeric type leaves a user app, and data or a list
// as size leaves no sizes. Type names are matched with their case, so "user" gives AppType::other.
// An app that is not a user app is removable just when IsDemotedApp is set. An app is hidden by
// the type "Hidden" or by the tag "watch-companion" in a list; the tag "Hidden" does nothing. An
// empty display name is still a string and so wins over the bundle name.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppRecord,
    ::testing::Values(
        RecordCase{"no keys at all", {}, user()},
        RecordCase{"display name first",
                   record({{"CFBundleDisplayName", pl::text("Notes")}, {"CFBundleName", pl::text("NotesApp")}}),
                   user("Notes")},
        RecordCase{"numeric display name falls back to the bundle name",
                   record({{"CFBundleDisplayName", pl::integer(7)}, {"CFBundleName", pl::text("NotesApp")}}),
                   user("NotesApp")},
        RecordCase{"empty display name is kept",
                   record({{"CFBundleDisplayName", pl::text("")}, {"CFBundleName", pl::text("NotesApp")}}),
                   user("")},
        RecordCase{"lower-case user type",
                   record({{"ApplicationType", pl::text("user")}}),
                   with(user(), [](Derived &d) { d.type = AppType::other; d.isRemovable = false; })},
        RecordCase{"lower-case user type, demoted",
                   record({{"ApplicationType", pl::text("user")}, {"IsDemotedApp", pl::boolean(true)}}),
                   with(user(), [](Derived &d) { d.type = AppType::other; })},
        RecordCase{"system app",
                   record({{"ApplicationType", pl::text("System")}}),
                   with(user(), [](Derived &d) { d.type = AppType::system; d.isRemovable = false; })},
        RecordCase{"demoted system app",
                   record({{"ApplicationType", pl::text("System")}, {"IsDemotedApp", pl::boolean(true)}}),
                   with(user(), [](Derived &d) { d.type = AppType::system; })},
        RecordCase{"numeric type counts as missing",
                   record({{"ApplicationType", pl::integer(1)}}),
                   user()},
        RecordCase{"hidden type",
                   record({{"ApplicationType", pl::text("Hidden")}}),
                   with(user(), [](Derived &d) { d.type = AppType::other; d.isRemovable = false; d.isHidden = true; })},
        RecordCase{"hidden tag among others",
                   record({{"SBAppTags",
                            pl::array({pl::integer(3), pl::text("arcade"), pl::text("watch-companion")})}}),
                   with(user(), [](Derived &d) { d.isHidden = true; })},
        RecordCase{"no hidden tag",
                   record({{"SBAppTags", pl::array({pl::integer(3), pl::text("arcade"), pl::text("Hidden")})}}),
                   user()},
        RecordCase{"tags that are not a list",
                   record({{"SBAppTags", pl::text("hidden")}}),
                   user()},
        RecordCase{"placeholder",
                   record({{"IsPlaceholder", pl::boolean(true)}}),
                   with(user(), [](Derived &d) { d.isOffloaded = true; })},
        RecordCase{"App Clip",
                   record({{"IsAppClip", pl::boolean(true)}}),
                   with(user(), [](Derived &d) { d.isAppClip = true; })},
        RecordCase{"static size only",
                   record({{"StaticDiskUsage", pl::integer(1000)}}),
                   with(user(), [](Derived &d) { d.sizes = AppSizes{1000, std::nullopt}; })},
        RecordCase{"both sizes",
                   record({{"StaticDiskUsage", pl::integer(1000)}, {"DynamicDiskUsage", pl::integer(250)}}),
                   with(user(), [](Derived &d) { d.sizes = AppSizes{1000, 250}; })},
        RecordCase{"sizes of another kind",
                   record({{"StaticDiskUsage", pl::data("1000")}, {"DynamicDiskUsage", pl::array({})}}),
                   user()}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// The record's own CFBundleIdentifier differs from the key on purpose: the key must win.
// CFBundleVersion is a number on purpose too, to show that it is not converted to text.
TEST(AppRecordFields, TextFieldsAreStringsOnlyAndTheKeyIsTheBundleID)
{
    const InstalledApp app = DeviceAppRecords::app(
        bundleID, record({{"CFBundleIdentifier", pl::text("com.example.other")},
                          {"CFBundleShortVersionString", pl::text("2.1 ")},
                          {"CFBundleVersion", pl::integer(210)},
                          {"Path", pl::text("/private/var/containers/Bundle/Application/A/Notes.app")},
                          {"Container", pl::text("/private/var/mobile/Containers/Data/Application/B")},
                          {"SequenceNumber", pl::integer(42)},
                          {"SignerIdentity", pl::text("Apple iPhone OS Application Signing")},
                          {"TeamIdentifier", pl::text("ABCDE12345")},
                          {"MinimumOSVersion", pl::text("16.0")},
                          {"iTunesMetadata", pl::dict({{"itemId", pl::integer(284882215)}})}}));

    EXPECT_EQ(app.bundleID, bundleID);
    // The trailing space shows that the text is taken over untrimmed.
    EXPECT_EQ(app.version, QStringLiteral("2.1 "));
    // The integer 210 leaves the build empty; it does not become "210".
    EXPECT_EQ(app.build, std::nullopt);
    EXPECT_EQ(app.path, QStringLiteral("/private/var/containers/Bundle/Application/A/Notes.app"));
    EXPECT_EQ(app.containerPath, QStringLiteral("/private/var/mobile/Containers/Data/Application/B"));
    EXPECT_EQ(app.sequenceNumber, 42);
    EXPECT_EQ(app.signerIdentity, QStringLiteral("Apple iPhone OS Application Signing"));
    EXPECT_EQ(app.teamIdentifier, QStringLiteral("ABCDE12345"));
    EXPECT_EQ(app.minimumOS, QStringLiteral("16.0"));
    // Must be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(app.iTunes);
    EXPECT_EQ(app.iTunes->itemID, 284882215);
    // Neither the home screen place nor the install date follows from this record, so both stay
    // empty.
    EXPECT_EQ(app.homeScreen, std::nullopt);
    EXPECT_EQ(app.installedOn, std::nullopt);
}

// Takes three records in turn: one without entitlements, one with them, and one where both keys
// hold the wrong kind of value. Capabilities are set in each of them; hasEntitlements tells
// whether a usable entitlement dictionary was there.
TEST(AppRecordFields, CapabilitiesReadTheWholeRecordWithOrWithoutEntitlements)
{
    const PlistValue modes = pl::array({pl::text("audio")});
    const InstalledApp bare = DeviceAppRecords::app(bundleID, record({{"UIBackgroundModes", modes}}));
    ASSERT_TRUE(bare.capabilities);
    // The background mode comes from the top level of the record, so it is found even though there
    // are no entitlements.
    EXPECT_EQ(bare.capabilities->backgroundModes, QStringList{QStringLiteral("audio")});
    EXPECT_FALSE(bare.capabilities->hasEntitlements);
    EXPECT_TRUE(bare.capabilities->appGroups.isEmpty());

    const InstalledApp full = DeviceAppRecords::app(
        bundleID, record({{"Entitlements", pl::dict({{"aps-environment", pl::text("production")}})},
                          {"GroupContainers", pl::dict({{"group.b", pl::text("/b")}, {"group.a", pl::text("/a")}})}}));
    ASSERT_TRUE(full.capabilities);
    EXPECT_TRUE(full.capabilities->hasEntitlements);
    EXPECT_EQ(full.capabilities->pushEnvironment, QStringLiteral("production"));
    // The group names are the keys of GroupContainers, and the paths are ignored. They come out in
    // ascending order although group.b is given first.
    EXPECT_EQ(full.capabilities->appGroups, (QStringList{QStringLiteral("group.a"), QStringLiteral("group.b")}));

    // Text in place of the entitlement dictionary, and a list in place of the container
    // dictionary, act as if the keys were absent.
    const InstalledApp odd = DeviceAppRecords::app(
        bundleID, record({{"Entitlements", pl::text("none")}, {"GroupContainers", pl::array({pl::text("group.a")})}}));
    ASSERT_TRUE(odd.capabilities);
    EXPECT_FALSE(odd.capabilities->hasEntitlements);
    EXPECT_TRUE(odd.capabilities->appGroups.isEmpty());
}

// Three keys given here must not come back: Entitlements, EnvironmentVariables and
// GroupContainers. The other three are kept as text.
TEST(AppRecordFields, RawAttributesKeepEveryKeyButTheExcludedOnes)
{
    const InstalledApp app = DeviceAppRecords::app(
        bundleID, record({{"CFBundleIdentifier", pl::text(bundleID)},
                          {"Path", pl::text("/var/Notes.app")},
                          {"UIFileSharingEnabled", pl::boolean(true)},
                          {"Entitlements", pl::dict({{"aps-environment", pl::text("production")}})},
                          {"EnvironmentVariables", pl::dict({{"HOME", pl::text("/var/mobile")}})},
                          {"GroupContainers", pl::dict({{"group.a", pl::text("/a")}})}}));

    // The whole map is compared, so an excluded key that slipped through fails the test as surely
    // as a lost one. The boolean true appears as "1", as rawAttributeText gives it.
    const QMap<QString, QString> expected{{QStringLiteral("CFBundleIdentifier"), bundleID},
                                          {QStringLiteral("Path"), QStringLiteral("/var/Notes.app")},
                                          {QStringLiteral("UIFileSharingEnabled"), QStringLiteral("1")}};
    EXPECT_EQ(app.rawAttributes, expected);
}

// The iTunesMetadata attribute is shown as a summary of its keys, so the expected text holds no
// values from the dictionary.
struct MetadataCase {
    std::string name;
    PlistValue metadata;
    QString expected;

    friend void PrintTo(const MetadataCase &c, std::ostream *os) { *os << c.name; }
};

class ITunesMetadataSummary : public ::testing::TestWithParam<MetadataCase> {};

TEST_P(ITunesMetadataSummary, NamesTheKeysInsteadOfTheValue)
{
    const InstalledApp app = DeviceAppRecords::app(bundleID, record({{"iTunesMetadata", GetParam().metadata}}));
    // value() gives an empty string if the key is missing, which equals none of the expected
    // texts, so a dropped attribute fails as well.
    EXPECT_EQ(app.rawAttributes.value(QStringLiteral("iTunesMetadata")), GetParam().expected);
}

// The keys are listed in ascending order, and a nested dictionary adds its own keys after its
// name: storeMetadata, then storeMetadata.s. Data that does not parse as a property list and a
// value of another kind, such as a number, give the same "unreadable" text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ITunesMetadataSummary,
    ::testing::Values(
        MetadataCase{"dictionary",
                     pl::dict({{"itemId", pl::integer(1)},
                               {"bundleVersion", pl::text("3")},
                               {"storeMetadata", pl::dict({{"s", pl::integer(143441)}})}}),
                     "present (parsed); keys: bundleVersion, itemId, storeMetadata, storeMetadata.s"},
        MetadataCase{"unreadable data", pl::data("not a property list"), "present (unreadable)"},
        MetadataCase{"a number", pl::integer(5), "present (unreadable)"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// Here the map is a whole lookup result, with bundle IDs as keys and records as values. The
// expected IDs are in output order.
struct LookupCase {
    std::string name;
    QVariantMap lookup;
    std::vector<QString> expected;

    friend void PrintTo(const LookupCase &c, std::ostream *os) { *os << c.name; }
};

class LookupResult : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupResult, GivesOneAppPerRecordInNameOrder)
{
    EXPECT_EQ(bundleIDs(DeviceAppRecords::apps(GetParam().lookup)), GetParam().expected);
}

// Looks like an app record on purpose, with a name and a size. It would be listed and counted if
// its key, com.apple.mobile_installation.metadata, were not skipped.
const PlistValue metadataRecord =
    pl::dict({{"CFBundleName", pl::text("Installer")}, {"StaticDiskUsage", pl::integer(9)}});

// A value that is not a dictionary is dropped, while an empty dictionary still makes an app. The
// names in the last case are Zebra, apple and Banana: without regard to case the order is apple,
// Banana, Zebra, so com.b, com.c, com.a. A comparison by character code would put apple last and
// give com.c, com.a, com.b.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupResult,
    ::testing::Values(
        LookupCase{"empty", {}, {}},
        LookupCase{"metadata only", record({{"com.apple.mobile_installation.metadata", metadataRecord}}), {}},
        LookupCase{"entries that are not records",
                   record({{"com.a.string", pl::text("Notes")},
                           {"com.b.number", pl::integer(3)},
                           {"com.c.list", pl::array({})},
                           {"com.d.app", pl::dict({})}}),
                   {"com.d.app"}},
        LookupCase{"sorted by display name",
                   record({{"com.a", pl::dict({{"CFBundleDisplayName", pl::text("Zebra")}})},
                           {"com.b", pl::dict({{"CFBundleDisplayName", pl::text("apple")}})},
                           {"com.c", pl::dict({{"CFBundleName", pl::text("Banana")}})},
                           {"com.apple.mobile_installation.metadata", metadataRecord}}),
                   {"com.b", "com.c", "com.a"}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// One size key is enough for an entry, and the other number then stays empty. A record without
// sizes, a value that is no record and the metadata entry leave none.
TEST(LookupSizes, OnlyRecordsWithASizeGetAnEntry)
{
    const QHash<QString, AppSizes> sizes = DeviceAppRecords::sizes(
        record({{"com.a", pl::dict({{"StaticDiskUsage", pl::integer(1)}, {"DynamicDiskUsage", pl::integer(2)}})},
                {"com.b", pl::dict({{"StaticDiskUsage", pl::integer(1000)}})},
                {"com.c", pl::dict({{"DynamicDiskUsage", pl::integer(5)}})},
                {"com.d", pl::dict({{"CFBundleIdentifier", pl::text("com.d")}})},
                {"com.e", pl::integer(5)},
                {"com.apple.mobile_installation.metadata", metadataRecord}}));

    const QHash<QString, AppSizes> expected{{QStringLiteral("com.a"), AppSizes{1, 2}},
                                            {QStringLiteral("com.b"), AppSizes{1000, std::nullopt}},
                                            {QStringLiteral("com.c"), AppSizes{std::nullopt, 5}}};
    EXPECT_EQ(sizes, expected);
    // With no size at all the table is empty; com.d does not appear with an empty pair.
    EXPECT_TRUE(DeviceAppRecords::sizes(record({{"com.d", pl::dict({{"Path", pl::text("/x")}})}})).isEmpty());
}

TEST(RequestedAttributes, DeviceKeysThenTheCapabilityKeysWithoutSizes)
{
    // The order counts, because the lists are compared as sequences. These 21 keys come first and
    // the capability keys follow.
    const QStringList deviceKeys{
        "CFBundleIdentifier", "CFBundleDisplayName", "CFBundleName",     "CFBundleShortVersionString",
        "CFBundleVersion",    "ApplicationType",     "IsAppClip",        "IsDemotedApp",
        "IsPlaceholder",      "IsUpgradeable",       "ProfileValidated", "SBAppTags",
        "SequenceNumber",     "Path",                "Container",        "SignerIdentity",
        "TeamIdentifier",     "MinimumOSVersion",    "iTunesMetadata",   "Entitlements",
        "GroupContainers"};
    const QStringList &requested = DeviceAppRecords::requestedAttributes();
    EXPECT_EQ(requested, deviceKeys + AppCapabilities::infoPlistKeys());
    // Pins the total: 21 device keys and 16 capability keys. The comparison above takes
    // infoPlistKeys() from the program itself, so it alone would not notice a key added or lost
    // there.
    EXPECT_EQ(requested.size(), 37);
    // The sizes are read from records elsewhere in these tests, yet the general request must leave
    // them out.
    EXPECT_FALSE(requested.contains(QStringLiteral("StaticDiskUsage")));
    EXPECT_FALSE(requested.contains(QStringLiteral("DynamicDiskUsage")));
}

// Gives the first count user-perceived characters. Past the end the finder's position is -1, and
// left() with a negative length returns the whole text, so a count that is too large gives the
// text unchanged.
QString graphemes(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype i = 0; i < count; ++i)
        finder.toNextBoundary();
    return text.left(finder.position());
}

// One family emoji: a single user-perceived character of eight UTF-16 units.
const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");

// A one-string list whose description is `["` + inner + `"]`.
PlistValue listOf(const QString &inner)
{
    // The brackets and quotes add four characters, which the lengths in the cut cases allow for.
    return pl::array({pl::text(inner)});
}

struct RawTextCase {
    std::string name;
    PlistValue value;
    QString expected;

    friend void PrintTo(const RawTextCase &c, std::ostream *os) { *os << c.name; }
};

class RawAttributeText : public ::testing::TestWithParam<RawTextCase> {};

// Plain values at the top level and values inside a container are written differently. A string on
// its own keeps its newlines and full length, and true gives 1; inside a list a newline becomes a
// space, text is quoted and true stays true.
TEST_P(RawAttributeText, GivesOneLine)
{
    EXPECT_EQ(DeviceAppRecords::rawAttributeText(GetParam().value), GetParam().expected);
}

// Becomes exactly 200 characters inside listOf: 196 and the four of the frame. That is the longest
// description left whole.
const QString x196(196, QLatin1Char('x'));
// Becomes 250 characters inside listOf, well over the limit, but is also used as a plain string,
// which is not cut.
const QString x246(246, QLatin1Char('x'));

// A longer description keeps 200 user-perceived characters and gets an ellipsis. For x196 plus the
// emoji, the opening frame and the x's make 198, the emoji is the 199th and one x the 200th. With
// 197 x's, the accented e is the 200th and keeps its accent. Newlines become spaces before the
// count: the carriage return is then the 200th character and the space is cut, whereas a return
// and newline together would count as one. The date case turns 14:00 at two hours east into 12:00
// UTC.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawAttributeText,
    ::testing::Values(
        RawTextCase{"data", pl::data("abc"), "<3 bytes>"},
        RawTextCase{"empty data", pl::data(""), "<0 bytes>"},
        RawTextCase{"string with newlines", pl::text("line one\nline two"), "line one\nline two"},
        RawTextCase{"long string", pl::text(x246), x246},
        RawTextCase{"true", pl::boolean(true), "1"},
        RawTextCase{"false", pl::boolean(false), "0"},
        RawTextCase{"integer", pl::integer(42), "42"},
        RawTextCase{"negative integer", pl::integer(-7), "-7"},
        RawTextCase{"real", pl::real(0.1), "0.1"},
        RawTextCase{"date", pl::date(QDateTime(QDate(2024, 5, 1), QTime(14, 0), QTimeZone(7200))),
                    "2024-05-01T12:00:00Z"},
        RawTextCase{"list with a newline", pl::array({pl::text("a\nb"), pl::integer(1)}), "[\"a b\", 1]"},
        RawTextCase{"dictionary", pl::dict({{"b", pl::integer(1)}, {"a", pl::array({pl::boolean(true)})}}),
                    "{\"a\": [true], \"b\": 1}"},
        RawTextCase{"250 characters are cut", listOf(x246), "[\"" + QString(198, QLatin1Char('x')) + QChar(0x2026)},
        RawTextCase{"exactly 200 stay whole", listOf(x196), "[\"" + x196 + "\"]"},
        RawTextCase{"200 characters of more code units stay whole", listOf(QString(195, QLatin1Char('x')) + family),
                    "[\"" + QString(195, QLatin1Char('x')) + family + "\"]"},
        RawTextCase{"an emoji across the cut stays whole", listOf(x196 + family + QString(10, QLatin1Char('x'))),
                    "[\"" + x196 + family + "x" + QChar(0x2026)},
        RawTextCase{"an accent on the 200th character stays with it",
                    listOf(QString(197, QLatin1Char('x')) + QStringLiteral("e\u0301") + QString(10, QLatin1Char('x'))),
                    "[\"" + QString(197, QLatin1Char('x')) + QStringLiteral("e\u0301") + QChar(0x2026)},
        RawTextCase{"a carriage return before a cut newline",
                    listOf(QString(197, QLatin1Char('x')) + "\r\n" + QString(10, QLatin1Char('x'))),
                    "[\"" + QString(197, QLatin1Char('x')) + "\r" + QChar(0x2026)},
        RawTextCase{"empty containers", pl::dict({{"a", pl::array({})}, {"b", pl::dict({})}}),
                    "{\"a\": [], \"b\": {}}"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// Counts independently of the expected texts above: 198 characters up to the emoji, the emoji, one
// x and the ellipsis make 201.
TEST(RawAttributeTextCut, EndsAt201UserPerceivedCharacters)
{
    const QString text = DeviceAppRecords::rawAttributeText(listOf(x196 + family + QString(10, QLatin1Char('x'))));
    // This holds for any text of at most 201 characters, so it sets just the upper bound. The next
    // check rules out 200 or fewer.
    EXPECT_EQ(graphemes(text, 201), text);
    EXPECT_NE(graphemes(text, 200), text);
}

TEST(SortByDisplayName, IsCaseInsensitiveAndStable)
{
    // Sets the ID and the name and leaves the rest at its defaults. The IDs number the input
    // order, which makes the stability visible in the result.
    const auto named = [](const char *id, const char *name) {
        InstalledApp app;
        app.bundleID = QString::fromLatin1(id);
        app.displayName = QString::fromLatin1(name);
        return app;
    };
    QList<InstalledApp> apps{named("1", "Banana"), named("2", "zed"), named("3", "apple"), named("4", "Zed"),
                             named("5", "ZED")};
    DeviceAppRecords::sortByDisplayName(apps);
    // zed, Zed and ZED are equal without regard to case, so 2, 4 and 5 must keep their input order
    // behind apple and Banana.
    EXPECT_EQ(bundleIDs(apps), (std::vector<QString>{"3", "1", "2", "4", "5"}));
}

} // namespace
