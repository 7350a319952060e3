/*
 * Checks what the inspector lists for an app as plain data, without building a widget. The static
 * functions of AppInspector turn a row, a device or a set of capabilities into rows, links, titles
 * and notes, which are compared with tables of expected values. Row tables go through expectRows,
 * which finds each row by its section and label, so a case names only the rows it is about; order
 * is checked by separate tests. Each parameterised case carries a name, which serves both as the
 * test's name and as its printed form.
 */
#include "app_inspector.h"

#include "app_state_fixture.h"
#include "case_name.h"
#include "qt_print.h"
#include "row_fixtures.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

namespace brindlecap::test {
namespace {

// Shown where a value is unknown or empty. It is kept apart from "No" and "None", which are
// answers: without entitlements push notifications read as this dash, with them as "No".
const QString dash = QStringLiteral("\u2014");

// The row with this label under this section title, if any.
std::optional<InspectorRow> rowUnder(const QList<InspectorRow> &rows, const QString &section, const QString &label)
{
    // Rows do not carry their section, so the last title passed tells where a row belongs. The
    // label alone would not do: "Version" occurs both under "App Store" and under "On this
    // iPhone".
    QString current;
    for (const InspectorRow &row : rows) {
        if (row.kind == InspectorRow::Kind::section)
            current = row.label;
        else if (current == section && row.label == label)
            return row;
    }
    return std::nullopt;
}

// Gives the titles in the order of the rows and keeps repeats, so a misplaced or doubled section
// shows when the result is compared.
QStringList sectionTitles(const QList<InspectorRow> &rows)
{
    QStringList titles;
    for (const InspectorRow &row : rows)
        if (row.kind == InspectorRow::Kind::section)
            titles.append(row.label);
    return titles;
}

// One expected row: its kind is a tooltip row exactly when a tooltip is given.
struct Expected {
    QString section;
    QString label;
    QString value;
    // Unset and empty mean different things: unset expects a plain row, while "" expects a tooltip
    // row whose tooltip is empty, as for "URL schemes" when there are none.
    std::optional<QString> tooltip = {};
};

// Checks only the rows that are listed: others may be present, and the order of the list does not
// matter.
void expectRows(const QList<InspectorRow> &rows, const QList<Expected> &expected)
{
    for (const Expected &e : expected) {
        // Names the section and label in each failure below, since all expectations fail at the
        // same few lines.
        SCOPED_TRACE((e.section + QStringLiteral(" / ") + e.label).toStdString());
        const auto row = rowUnder(rows, e.section, e.label);
        // Fatal, because the row is dereferenced next. It returns from this helper, so the
        // expectations after a missing row are not tried.
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->value, e.value);
        if (e.tooltip) {
            EXPECT_EQ(row->kind, InspectorRow::Kind::tooltip);
            EXPECT_EQ(row->tooltip, *e.tooltip);
        } else {
            EXPECT_EQ(row->kind, InspectorRow::Kind::plain);
        }
    }
}

// The section title when no device is given. DetailRows passes none, so its device rows are found
// under this title.
const QString device = QStringLiteral("On this iPhone");

// Its release date differs from the one in fullListing(), so that a case can tell where "First
// released" came from: Mar 1, 2019 is this record's, Jan 5, 2018 the listing's.
ITunesInfo purchase(std::optional<QString> country = {})
{
    ITunesInfo record;
    record.purchaseDate = utc(2021, 6, 2);
    record.releaseDate = utc(2019, 3, 1);
    record.storefrontCountry = std::move(country);
    return record;
}

StoreListing fullListing()
{
    // The date given here is that of version 2.0 and shows as "Latest release"; releaseDate below
    // is a separate value and shows as "First released".
    StoreListing result = listing(QStringLiteral("2.0"), utc(2026, 11, 20));
    result.releaseDate = utc(2018, 1, 5);
    result.sellerName = QStringLiteral("Example GmbH");
    result.fileSizeBytes = 1234567;
    return result;
}

HomeScreenLocation onPage(qint64 page)
{
    HomeScreenLocation location;
    location.place = HomeScreenLocation::Place::page;
    location.page = page;
    return location;
}

// The row is a function, so that it is built when its test runs and not when the list of cases is
// made.
struct DetailCase {
    std::string name;
    std::function<AppRow()> row;
    QList<Expected> expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the name when a case
// fails; without it, it would print the bytes of the struct.
void PrintTo(const DetailCase &row, std::ostream *os)
{
    *os << row.name;
}

class DetailRows : public testing::TestWithParam<DetailCase>
{
};

TEST_P(DetailRows, ShowsEachValueOrTheDash)
{
    expectRows(AppInspector::detailRows(GetParam().row(), std::nullopt, std::nullopt), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    AppInspector, DetailRows,
    testing::Values(
        DetailCase{"not checked: store values absent, release date from the purchase record",
                   [] {
                       InstalledApp app = storeApp(QStringLiteral("a"));
                       app.iTunes = purchase();
                       return rowOf(app);
                   },
                   {{"App Store", "Status", "Not checked"},
                    {"App Store", "Version", dash},
                    {"App Store", "Latest release", dash},
                    {"App Store", "First released", "Mar 1, 2019"},
                    {"App Store", "Developer", dash},
                    {"App Store", "Download size", dash},
                    {"Purchase", "First purchased", "Jun 2, 2021"},
                    {"Purchase", "Bought from", dash}}},
        DetailCase{"a listing fills the store section",
                   [] {
                       InstalledApp app = storeApp(QStringLiteral("a"));
                       // The record brings its own release date as well, but the listing's is the
                       // one expected. The country code is shown as a name: "de" becomes "Germany
                       // App Store".
                       app.iTunes = purchase(QStringLiteral("de"));
                       return rowOf(app, StoreStatus::available(fullListing()));
                   },
                   {{"App Store", "Status", "Available"},
                    {"App Store", "Version", "2.0"},
                    {"App Store", "Latest release", "Nov 20, 2026"},
                    {"App Store", "First released", "Jan 5, 2018"},
                    {"App Store", "Developer", "Example GmbH"},
                    {"App Store", "Download size", "1.2 MB"},
                    {"Purchase", "Bought from", "Germany App Store"}}},
        DetailCase{"not on the store names the storefronts searched",
                   [] {
                       // The storefronts appear in the order given here. There is no listing in
                       // this status, so the version falls back to the dash.
                       return rowOf(storeApp(QStringLiteral("a")),
                                    StoreStatus::notFound({QStringLiteral("us"), QStringLiteral("gb")}));
                   },
                   {{"App Store", "Status", "Not on App Store (us, gb)"}, {"App Store", "Version", dash}}},
        DetailCase{"only a data size",
                   [] {
                       InstalledApp app = storeApp(QStringLiteral("a"));
                       // A megabyte is a million bytes here: 5000000 shows as "5.0 MB", where
                       // units of 1048576 bytes would give 4.8. The size left unset shows the dash
                       // and does not hide its row.
                       app.sizes = AppSizes{std::nullopt, 5000000};
                       return rowOf(app);
                   },
                   {{device, "App size", dash}, {device, "Data size", "5.0 MB"}}},
        DetailCase{"the version without its build, whole numbers without grouping",
                   [] {
                       InstalledApp app = storeApp(QStringLiteral("a"), {}, QStringLiteral("1.2"));
                       // Set only to show that it is left out: "Version" stays "1.2", with no 45
                       // behind it.
                       app.build = QStringLiteral("45");
                       // Seven digits, because a number below a thousand would read the same with
                       // or without group separators.
                       app.sequenceNumber = 1234567;
                       app.minimumOS = QStringLiteral("16.0");
                       app.isOffloaded = true;
                       return rowOf(app);
                   },
                   {{device, "Version", "1.2"},
                    {device, "Install order", "1234567"},
                    {device, "Minimum iOS", "16.0"},
                    {device, "Source", "App Store"},
                    {device, "Offloaded", "Yes"}}},
        DetailCase{"nothing known on the device",
                   [] { return rowOf(storeApp(QStringLiteral("a"))); },
                   {{device, "Version", dash},
                    {device, "App size", dash},
                    {device, "Minimum iOS", dash},
                    {device, "Install order", dash},
                    {device, "Offloaded", "No"},
                    {device, "Location", dash, "The Home Screen layout could not be read"},
                    {device, "First seen by Brindlecap", dash},
                    {"Purchase", "First purchased", dash}}},
        DetailCase{"App Library only",
                   [] {
                       InstalledApp app = storeApp(QStringLiteral("a"));
                       // A known place, unlike an unset homeScreen, for which the case above
                       // expects the dash and a tooltip saying that the layout could not be read.
                       app.homeScreen = HomeScreenLocation::appLibrary();
                       return rowOf(app);
                   },
                   {{device, "Location", "App Library only",
                     "Removed from the Home Screen, still installed: find it in the App Library or by searching"}}},
        DetailCase{"on a page, seen before",
                   [] {
                       InstalledApp app = storeApp(QStringLiteral("a"));
                       // The page is shown as it is stored, without adding one: 2 reads "Page 2".
                       app.homeScreen = onPage(2);
                       AppRow row = rowOf(app);
                       // Of the two dates the first is the one shown, as "Jul 4, 2025"; the second
                       // must not appear in its place.
                       row.history = HistoryEntry{utc(2025, 7, 4), utc(2026, 12, 1)};
                       return row;
                   },
                   {{device, "Location", "Page 2", "Where its icon is on the Home Screen"},
                    {device, "First seen by Brindlecap", "Jul 4, 2025"}}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(AppInspectorDetailRows, SectionsInOrderWithCapabilitiesLast)
{
    InstalledApp app = storeApp(QStringLiteral("a"));
    const auto withoutCapabilities = AppInspector::detailRows(rowOf(app), std::nullopt, std::nullopt);
    EXPECT_EQ(sectionTitles(withoutCapabilities),
              QStringList({"App Store", "On this iPhone", "Purchase"}));
    // Catches a row that trails the purchase section, which the list of titles alone would not
    // show.
    EXPECT_EQ(withoutCapabilities.last().label, QStringLiteral("Bought from"));

    // Present but empty capabilities are not the same as unset ones: they bring both
    // "Capabilities" and "Can ask for", which the call above left out.
    app.capabilities = AppCapabilities{};
    // A simulator is passed this time, so the device section changes its title while keeping its
    // place between the store and the purchase.
    const auto rows = AppInspector::detailRows(rowOf(app), simulatorDevice(QStringLiteral("S")), std::nullopt);
    EXPECT_EQ(sectionTitles(rows),
              QStringList({"App Store", "In this simulator", "Purchase", "Capabilities", "Can ask for"}));
    // Only the first section sits flush with the top.
    for (const InspectorRow &row : rows)
        EXPECT_EQ(row.first, row.kind == InspectorRow::Kind::section && row.label == u"App Store");
}

struct TitleCase {
    std::string name;
    // Unset stands for no device, which gets the same title as an iPhone.
    std::optional<DeviceDescriptor> device;
    QString title;
};

void PrintTo(const TitleCase &row, std::ostream *os)
{
    *os << row.name;
}

class DeviceSectionTitle : public testing::TestWithParam<TitleCase>
{
};

// Both simulators give one title, whatever they simulate. For a USB device only the model counts,
// not the name: "iPad of Ada" with the model iPhone15,2 is "On this iPhone". The match minds upper
// and lower case, so ipad13,4 is not taken for an iPad.
TEST_P(DeviceSectionTitle, FollowsKindThenModel)
{
    EXPECT_EQ(AppInspector::deviceSectionTitle(GetParam().device), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    AppInspector, DeviceSectionTitle,
    testing::Values(
        TitleCase{"USB iPad", usbDevice("U", "Ada's iPad", "iPad13,4"), "On this iPad"},
        TitleCase{"USB iPhone named like an iPad", usbDevice("U", "iPad of Ada", "iPhone15,2"), "On this iPhone"},
        TitleCase{"lower-case model", usbDevice("U", "Ada's iPad", "ipad13,4"), "On this iPhone"},
        TitleCase{"iPad simulator", simulatorDevice("S", "iPad Air (5th generation)"), "In this simulator"},
        TitleCase{"iPhone simulator", simulatorDevice("S", "iPhone 16"), "In this simulator"},
        TitleCase{"no device", std::nullopt, "On this iPhone"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// The detail ends up in brackets behind the purpose: photos with "add only" is labelled "Photos
// (add only)". Without a detail the label is the purpose alone.
AppCapabilities::PrivacyPrompt prompt(AppCapabilities::PrivacyPurpose purpose, const QString &reason,
                                      std::optional<QString> detail = {})
{
    return AppCapabilities::PrivacyPrompt{purpose, reason, std::move(detail)};
}

struct CapabilityCase {
    std::string name;
    std::function<AppCapabilities()> caps;
    // Unset means that no device is known. An app for the iPhone only then reads "iPhone only";
    // with true, the note on compatibility mode is added.
    std::optional<bool> onIPad;
    QList<Expected> expected;
};

void PrintTo(const CapabilityCase &row, std::ostream *os)
{
    *os << row.name;
}

class CapabilitySections : public testing::TestWithParam<CapabilityCase>
{
};

// Long lists are shortened in the value and given whole in the tooltip, so the tables expect both
// texts for such rows.
TEST_P(CapabilitySections, SummariseWithTheWholeInTheTooltip)
{
    expectRows(AppInspector::capabilitySections(GetParam().caps(), GetParam().onIPad), GetParam().expected);
}

const QString caps = QStringLiteral("Capabilities");
const QString askFor = QStringLiteral("Can ask for");

INSTANTIATE_TEST_SUITE_P(
    AppInspector, CapabilitySections,
    testing::Values(
        CapabilityCase{"nothing declared, no entitlements",
                       [] {
                           AppCapabilities c;
                           // Groups are shown even though hasEntitlements is left alone, while
                           // push notifications and iCloud read as the dash: without entitlements,
                           // nothing can be said about them.
                           c.appGroups = {QStringLiteral("group.a")};
                           return c;
                       },
                       std::nullopt,
                       {{caps, "Background", "None", "Background modes the app declares"},
                        {caps, "Push notifications", dash},
                        {caps, "iCloud", dash},
                        {caps, "App groups", "group.a"},
                        {caps, "Runs on", dash},
                        {caps, "File sharing", "No", "Its Documents folder is not shared"},
                        {caps, "URL schemes", "None", ""},
                        {caps, "Insecure HTTP", "No", "HTTPS only"},
                        {askFor, "Prompts", "None declared"}}},
        CapabilityCase{"entitlements without iCloud, two groups, Files app",
                       [] {
                           AppCapabilities c;
                           // Turns the dash of push notifications and iCloud into "No", since the
                           // entitlements are now known and name neither.
                           c.hasEntitlements = true;
                           c.backgroundModes = {QStringLiteral("audio")};
                           // Groups are put on a line each, where iCloud services and URL schemes
                           // are joined by commas.
                           c.appGroups = {QStringLiteral("group.a"), QStringLiteral("group.b")};
                           c.fileSharing = true;
                           // Together with fileSharing this gives "Files app"; fileSharing alone,
                           // as in the next case, gives "Finder".
                           c.opensDocumentsInPlace = true;
                           return c;
                       },
                       std::nullopt,
                       {{caps, "Background", "Audio", "Background modes the app declares"},
                        {caps, "Push notifications", "No"},
                        {caps, "iCloud", "No"},
                        {caps, "App groups", "group.a\ngroup.b"},
                        {caps, "File sharing", "Files app", "Its Documents folder shows in the Files app and in Finder"}}},
        CapabilityCase{"iCloud services, Finder only",
                       [] {
                           AppCapabilities c;
                           c.hasEntitlements = true;
                           c.iCloudServices = {QStringLiteral("CloudKit"), QStringLiteral("CloudDocuments")};
                           c.fileSharing = true;
                           return c;
                       },
                       std::nullopt,
                       {{caps, "iCloud", "CloudKit, CloudDocuments"},
                        {caps, "File sharing", "Finder", "Its Documents folder shows in Finder, not in the Files app"}}},
        CapabilityCase{"five URL schemes",
                       [] {
                           AppCapabilities c;
                           // The first three are shown and the others counted: 5 - 3 = 2 gives "+2
                           // more". The tooltip lists all five.
                           c.urlSchemes = {"a", "b", "c", "d", "e"};
                           return c;
                       },
                       std::nullopt,
                       {{caps, "URL schemes", "a, b, c +2 more", "a, b, c, d, e"}}},
        CapabilityCase{"arbitrary loads hide the domains",
                       [] {
                           AppCapabilities c;
                           c.transportSecurity.allowsArbitraryLoads = true;
                           // The wider permission wins: with arbitrary loads allowed the row reads
                           // "Any server", as naming a.com would suggest a limit that does not
                           // hold.
                           c.transportSecurity.insecureDomains = {QStringLiteral("a.com")};
                           return c;
                       },
                       std::nullopt,
                       {{caps, "Insecure HTTP", "Any server", "App Transport Security is off: plain HTTP to any server"}}},
        CapabilityCase{"insecure domains listed in full",
                       [] {
                           AppCapabilities c;
                           // This list is cut after two entries, not three as for URL schemes: 3 -
                           // 2 = 1 gives "+1 more".
                           c.transportSecurity.insecureDomains = {"a.com", "b.com", "c.com"};
                           return c;
                       },
                       std::nullopt,
                       {{caps, "Insecure HTTP", "a.com, b.com +1 more", "Plain HTTP allowed for a.com, b.com, c.com"}}},
        CapabilityCase{"web content only is still HTTPS only",
                       [] {
                           AppCapabilities c;
                           c.transportSecurity.allowsArbitraryLoadsInWebContent = true;
                           return c;
                       },
                       std::nullopt,
                       {{caps, "Insecure HTTP", "Web content", "HTTPS only"}}},
        CapabilityCase{"prompts in order, an empty reason shows the dash and no tooltip",
                       [] {
                           AppCapabilities c;
                           // An empty reason becomes the dash in the value only. The tooltip stays
                           // empty and does not repeat the dash, and the row is still of the
                           // tooltip kind.
                           c.privacyPrompts = {prompt(AppCapabilities::PrivacyPurpose::camera, ""),
                                               prompt(AppCapabilities::PrivacyPurpose::photos, "To save your scans",
                                                      QStringLiteral("add only"))};
                           return c;
                       },
                       std::nullopt,
                       {{askFor, "Camera", dash, ""}, {askFor, "Photos (add only)", "To save your scans", "To save your scans"}}},
        CapabilityCase{"iPhone-only app on an iPad",
                       [] {
                           AppCapabilities c;
                           // Family 1 alone reads as "iPhone only". The next case uses the same
                           // capabilities, so the device is all that makes the difference between
                           // the two.
                           c.deviceFamilies = {1};
                           return c;
                       },
                       true,
                       {{caps, "Runs on", "iPhone only \u00B7 compatibility mode"}}},
        CapabilityCase{"iPhone-only app without a device",
                       [] {
                           AppCapabilities c;
                           c.deviceFamilies = {1};
                           return c;
                       },
                       std::nullopt,
                       {{caps, "Runs on", "iPhone only"}}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(AppInspectorCapabilitySections, PromptsFollowTheListOneRowEach)
{
    AppCapabilities c;
    // Location before camera is not alphabetical, so sorting the prompts by label would fail here.
    c.privacyPrompts = {prompt(AppCapabilities::PrivacyPurpose::location, "Nearby shops"),
                        prompt(AppCapabilities::PrivacyPurpose::camera, "Scan codes")};
    const auto rows = AppInspector::capabilitySections(c, std::nullopt);
    // Fatal, since the indexes below count back from the end and would be out of range in a
    // shorter list.
    ASSERT_GE(rows.size(), 3);
    // With two prompts at the end, their title must be at size - 3, straight above them; a
    // "Prompts" row in between, as shown when none are declared, would push it up.
    EXPECT_EQ(rows[rows.size() - 3], InspectorRow::section(askFor));
    EXPECT_EQ(rows[rows.size() - 2].label, QStringLiteral("Location"));
    EXPECT_EQ(rows.last().label, QStringLiteral("Camera"));
}

// Has all three URLs; the cases remove or replace what they test. The artist's name has spaces at
// both ends and an ampersand, to show that it is trimmed and otherwise kept.
StoreListing linkedListing()
{
    StoreListing result = listing(QStringLiteral("1.0"));
    result.trackViewURL = QUrl(QStringLiteral("https://apps.example/app/id1?mt=8"));
    result.sellerURL = QUrl(QStringLiteral("https://dev.example/about"));
    result.artistViewURL = QUrl(QStringLiteral("https://apps.example/developer/id9"));
    result.artistName = QStringLiteral("  A & B Games ");
    return result;
}

struct LinksCase {
    std::string name;
    std::function<StoreStatus()> store;
    QList<InspectorLink> expected;
};

void PrintTo(const LinksCase &row, std::ostream *os)
{
    *os << row.name;
}

class Links : public testing::TestWithParam<LinksCase>
{
};

// Compares the whole list, so an extra link or another order fails, unlike in the row tables.
TEST_P(Links, OnlyWebUrlsOfAListing)
{
    EXPECT_EQ(AppInspector::links(rowOf(storeApp(QStringLiteral("a")), GetParam().store())), GetParam().expected);
}

// The text is fixed, and the tooltip gives the full address, query included.
const InspectorLink appStoreLink{InspectorLink::Kind::appStore, "Open in App Store", {},
                                 QUrl("https://apps.example/app/id1?mt=8"), "https://apps.example/app/id1?mt=8",
                                 Symbol::storefront};
// The host is a field of its own, taken from the seller's URL, and the text before it ends in a
// space.
const InspectorLink websiteLink{InspectorLink::Kind::developerWebsite, "Developer website ", "dev.example",
                                QUrl("https://dev.example/about"), "https://dev.example/about", Symbol::globe};
const QString moreByTooltip = QStringLiteral("Every iPhone app this developer sells, in your web browser");

// Only the text varies: address, tooltip and symbol are the same whether or not the artist has a
// name.
InspectorLink moreBy(const QString &text)
{
    return {InspectorLink::Kind::moreBy, text, {}, QUrl("https://apps.example/developer/id9"), moreByTooltip,
            Symbol::squareGrid2x2};
}

INSTANTIATE_TEST_SUITE_P(
    AppInspector, Links,
    testing::Values(
        LinksCase{"all three, the artist trimmed",
                  [] { return StoreStatus::available(linkedListing()); },
                  {appStoreLink, websiteLink, moreBy("More by A & B Games")}},
        LinksCase{"no artist page",
                  [] {
                      StoreListing l = linkedListing();
                      // The artist's name is still set, so this shows that the link hangs on the
                      // page and not on the name.
                      l.artistViewURL.reset();
                      return StoreStatus::available(l);
                  },
                  {appStoreLink, websiteLink}},
        LinksCase{"an artist name of spaces",
                  [] {
                      StoreListing l = linkedListing();
                      // Trimming leaves nothing, which counts as having no name and gives the same
                      // text as the unset name below.
                      l.artistName = QStringLiteral("   ");
                      return StoreStatus::available(l);
                  },
                  {appStoreLink, websiteLink, moreBy("More by this developer")}},
        LinksCase{"no artist name",
                  [] {
                      StoreListing l = linkedListing();
                      l.artistName.reset();
                      return StoreStatus::available(l);
                  },
                  {appStoreLink, websiteLink, moreBy("More by this developer")}},
        LinksCase{"schemes other than the web's are never offered",
                  [] {
                      StoreListing l = linkedListing();
                      // Each of the three URLs gets a scheme other than http or https, so the
                      // empty result shows that the filter applies to every link and not just to
                      // one.
                      l.trackViewURL = QUrl(QStringLiteral("file:///etc/passwd"));
                      l.sellerURL = QUrl(QStringLiteral("javascript:alert(1)"));
                      l.artistViewURL = QUrl(QStringLiteral("itms-apps://apps.example/developer/id9"));
                      return StoreStatus::available(l);
                  },
                  {}},
        LinksCase{"not checked", [] { return StoreStatus::notChecked(); }, {}},
        LinksCase{"not found", [] { return StoreStatus::notFound({QStringLiteral("us")}); }, {}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(AppInspectorAttributes, PlainCodePointOrderAndCountedTitle)
{
    // Upper-case B comes before a, as U+0042 is below U+0061. The last two keys tell code points
    // from UTF-16 units: U+1F600 begins with the surrogate 0xD83D, which is below 0xFFFD, so a
    // QMap of QString keys holds it first, yet it is expected last. The map's own order therefore
    // cannot be passed on as it is.
    const QMap<QString, QString> attributes{{"b", "2"}, {"B", "1"}, {"a", "3"}, {QStringLiteral("\U0001F600"), "5"},
                                            {QStringLiteral("\uFFFD"), "4"}};
    const QList<std::pair<QString, QString>> expected{
        {"B", "1"}, {"a", "3"}, {"b", "2"}, {QStringLiteral("\uFFFD"), "4"}, {QStringLiteral("\U0001F600"), "5"}};
    EXPECT_EQ(AppInspector::attributeRows(attributes), expected);
    EXPECT_EQ(AppInspector::attributesTitle(attributes.size()), QStringLiteral("All attributes (5)"));
    EXPECT_TRUE(AppInspector::attributeRows({}).isEmpty());
    // No attributes still give a title with a count, not an empty text.
    EXPECT_EQ(AppInspector::attributesTitle(0), QStringLiteral("All attributes (0)"));
}

TEST(AppInspectorSelectionNote, CountsTheSelection)
{
    // The number is the size of the whole selection, the app being shown included.
    EXPECT_EQ(AppInspector::selectionNote(3), QStringLiteral("3 apps selected; showing the first"));
}

} // namespace
} // namespace brindlecap::test
