/*
 * Pins down the columns of the app table: their stored ids, defaults and widths, how their sort
 * keys compare, and the text and tooltip each cell shows. Small builders make a row with one
 * aspect filled in, and the Cells fixture feeds such rows to cellText and cellTooltip from five
 * tables. Throughout, a column is addressed by its enum value used as an index, so the order of
 * AppColumn and that of appTableColumns() have to agree. The last tests cover the version cell,
 * which carries a possible update beside the installed version.
 */
#include "app_table_columns.h"

#include "case_name.h"
#include "qt_print.h"
#include "row_fixtures.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

const QString emDash = QStringLiteral("\u2014");

// Saved layouts name their columns by these ids: one renamed or dropped
// here loses the user's width, place and choice for it. Extend the list,
// never edit it.
const std::vector<std::pair<AppColumn, const char *>> storedIDs = {
    {AppColumn::name, "name"},
    {AppColumn::version, "version"},
    {AppColumn::storeVersion, "storeVersion"},
    {AppColumn::size, "size"},
    {AppColumn::appSize, "appSize"},
    {AppColumn::dataSize, "dataSize"},
    {AppColumn::latestRelease, "latestRelease"},
    {AppColumn::firstReleased, "firstReleased"},
    {AppColumn::ownedSince, "ownedSince"},
    {AppColumn::boughtFrom, "boughtFrom"},
    {AppColumn::developer, "developer"},
    {AppColumn::source, "source"},
    {AppColumn::minimumOS, "minimumOS"},
    {AppColumn::installOrder, "installOrder"},
    {AppColumn::firstSeen, "firstSeen"},
    {AppColumn::location, "location"},
    {AppColumn::background, "background"},
    {AppColumn::push, "push"},
    {AppColumn::icloud, "icloud"},
    {AppColumn::appGroups, "appGroups"},
    {AppColumn::deviceFamily, "deviceFamily"},
    {AppColumn::permissions, "permissions"},
    {AppColumn::fileSharing, "fileSharing"},
    {AppColumn::urlSchemes, "urlSchemes"},
    {AppColumn::insecureHTTP, "insecureHTTP"},
    {AppColumn::status, "status"},
};

TEST(AppTableColumns, KeepTheStoredIDsAndFindThemByID)
{
    // Collecting the ids in a set exposes duplicates: two columns with one id would leave fewer
    // entries than there are columns.
    const auto &columns = appTableColumns();
    QSet<QString> ids;
    for (const ColumnDef &column : columns)
        ids.insert(column.id);
    EXPECT_EQ(ids.size(), appColumnCount) << "ids are unique";

    // Stops here on a mismatch, since the loop below only visits what the list holds and would
    // pass over a column missing from it.
    ASSERT_EQ(storedIDs.size(), size_t(appColumnCount)) << "a new column adds its id to the list";
    for (const auto &[column, id] : storedIDs) {
        SCOPED_TRACE(id);
        // Ties three things together: the enum value, the position in the table and the stored id.
        // Moving a column in one place only breaks this line or the lookup after it.
        EXPECT_EQ(columns[int(column)].id, QString::fromLatin1(id));
        EXPECT_EQ(columnIndex(QString::fromLatin1(id)), int(column));
    }
    // The stored id is icloud, so a lookup that ignored case would find it and return an index
    // instead of -1.
    EXPECT_EQ(columnIndex(u"iCloud"), -1) << "ids match exactly";
    EXPECT_EQ(columnIndex(u""), -1);
}

TEST(AppTableColumns, OnlyNameStaysShown)
{
    for (const ColumnDef &column : appTableColumns()) {
        SCOPED_TRACE(column.id.toStdString());
        // Checked in both directions: name must refuse to be hidden, and all the others must allow
        // it.
        EXPECT_EQ(column.hideable, column.id != QStringLiteral("name"));
    }
}

TEST(AppTableColumns, StartNoNarrowerThanTheirMinimum)
{
    QSet<QString> titles;
    for (const ColumnDef &column : appTableColumns()) {
        SCOPED_TRACE(column.id.toStdString());
        // A minimum of zero would let a column be dragged out of sight, and a minimum above the
        // ideal width would make the starting width impossible.
        EXPECT_GT(column.minWidth, 0);
        EXPECT_LE(column.minWidth, column.idealWidth);
        EXPECT_FALSE(columnTitle(column).isEmpty());
        titles.insert(columnTitle(column));
    }
    EXPECT_EQ(titles.size(), appColumnCount) << "no two headers read the same";
}

TEST(AppTableColumns, ShowSixByDefaultInThisOrder)
{
    // Collected in table order, so the test fails on a column moved as well as on one added to or
    // taken from the default set.
    QStringList shown;
    for (const ColumnDef &column : appTableColumns()) {
        if (column.shownByDefault)
            shown << column.id;
    }
    EXPECT_EQ(shown, (QStringList{"name", "version", "size", "latestRelease", "ownedSince", "status"}));
}

// Keys of one column for two rows, compared as the table does.
int compareIn(AppColumn column, const AppRow &left, const AppRow &right)
{
    // Only the sign of the result counts: below zero puts the left row first, zero is a tie.
    const auto key = appTableColumns()[int(column)].sortKey;
    return compareKeys(key(left), key(right));
}

AppRow withMinimumOS(std::optional<QString> minimumOS)
{
    // Passing no value gives an app that declares no minimum, which is not the same input as text
    // that cannot be read, such as "abc".
    InstalledApp app = storeApp(QStringLiteral("com.example.min"));
    app.minimumOS = std::move(minimumOS);
    return rowOf(app);
}

// Here versions compare as numbers, part by part: 17 ties with 17.0, and 9.3 comes before 10
// although "9" is the greater character. A missing value and "abc" share one key, which sorts
// before 9.
TEST(CompareKeys, MinimumOSTiesTrailingZerosAndPutsUnreadableFirst)
{
    EXPECT_EQ(compareIn(AppColumn::minimumOS, withMinimumOS(QStringLiteral("17")), withMinimumOS(QStringLiteral("17.0"))),
              0);
    EXPECT_EQ(compareIn(AppColumn::minimumOS, withMinimumOS(std::nullopt), withMinimumOS(QStringLiteral("abc"))), 0);
    EXPECT_LT(compareIn(AppColumn::minimumOS, withMinimumOS(QStringLiteral("abc")), withMinimumOS(QStringLiteral("9"))),
              0);
    EXPECT_LT(compareIn(AppColumn::minimumOS, withMinimumOS(QStringLiteral("9.3")), withMinimumOS(QStringLiteral("10"))),
              0);
}

// Unlike the minimum OS, trailing zeros matter in an app's version: 2.0 comes before 2.0.0. Runs
// of digits still compare as numbers, so 2.9 precedes 2.10. The last two checks swap the sides, to
// show that the order is not just a result that is always negative.
TEST(CompareKeys, VersionsCompareAsTextInFileNameOrder)
{
    const AppRow nine = rowOf(storeApp(QStringLiteral("a"), {}, QStringLiteral("2.9")));
    const AppRow ten = rowOf(storeApp(QStringLiteral("b"), {}, QStringLiteral("2.10")));
    const AppRow two = rowOf(storeApp(QStringLiteral("c"), {}, QStringLiteral("2.0")));
    const AppRow twoLong = rowOf(storeApp(QStringLiteral("d"), {}, QStringLiteral("2.0.0")));
    EXPECT_LT(compareIn(AppColumn::version, nine, ten), 0);
    EXPECT_LT(compareIn(AppColumn::version, two, twoLong), 0);
    EXPECT_GT(compareIn(AppColumn::version, twoLong, two), 0);
}

TEST(CompareKeys, DatesAndNumbersCompareByValue)
{
    EXPECT_LT(compareKeys(SortKey(qint64(-1)), SortKey(qint64(0))), 0);
    EXPECT_GT(compareKeys(SortKey(qint64(10001)), SortKey(qint64(10000))), 0);
    EXPECT_EQ(compareKeys(SortKey(utc(2024, 1, 1)), SortKey(utc(2024, 1, 1))), 0);
    // The year 1 lies far before 1970, so its time since the epoch is negative and has to sort
    // below zero, not be taken as missing or as a large number.
    EXPECT_LT(compareKeys(SortKey(utc(1, 1, 1, 0)), SortKey(utc(1970, 1, 1))), 0);
}

// --- Cells -----------------------------------------------------------------

struct CellCase {
    std::string name;
    // Holds the builder and not a finished row, so the row is made inside the test that uses it.
    std::function<AppRow()> row;
    AppColumn column;
    QString text;
    // An empty value is checked too: it states that the cell has no tooltip.
    QString tooltip;
    // Has three states: an iPad, another device, or no listed device. It goes to cellText alone,
    // so a tooltip cannot depend on it.
    std::optional<bool> onIPad = std::nullopt;
};

void PrintTo(const CellCase &c, std::ostream *os)
{
    *os << c.name;
}

class Cells : public testing::TestWithParam<CellCase> {};

TEST_P(Cells, ShowTheTextAndTooltip)
{
    const CellCase &c = GetParam();
    const AppRow row = c.row();
    EXPECT_EQ(cellText(int(c.column), row, c.onIPad), c.text);
    EXPECT_EQ(cellTooltip(int(c.column), row), c.tooltip);
}

// gtest allows only letters, digits and underscores in the name of a case, so the readable names
// go through caseName. It is a function of its own because the five Cells tables share it.
std::string cellName(const testing::TestParamInfo<CellCase> &info)
{
    return caseName(info.param.name, info.index);
}

// A row with no store status passed in, which reads as not checked. The tables also use it as the
// app without capabilities, purchase record or history.
AppRow notChecked()
{
    return rowOf(storeApp(QStringLiteral("com.example.plain"), QStringLiteral("Plain"), QStringLiteral("1.0")));
}

// The countries tried are part of the status, and the tooltip repeats them in this order: us, gb.
AppRow notFound()
{
    return rowOf(storeApp(QStringLiteral("com.example.gone"), QStringLiteral("Gone"), QStringLiteral("1.0")),
                 StoreStatus::notFound({QStringLiteral("us"), QStringLiteral("gb")}), Staleness::notOnStore);
}

// Installed as 1.0 with 2.0 in the store. The version cell tests rely on this gap as well, so
// changing either number changes what they expect.
AppRow listed()
{
    StoreListing store = listing(QStringLiteral("2.0"), utc(2023, 11, 14));
    store.sellerName = QStringLiteral("Maker Ltd");
    return rowOf(storeApp(QStringLiteral("com.example.listed"), QStringLiteral("Listed"), QStringLiteral("1.0")),
                 StoreStatus::available(store), Staleness::updateAvailable);
}

AppRow withSizes(std::optional<AppSizes> sizes)
{
    InstalledApp app = storeApp(QStringLiteral("com.example.sized"));
    app.sizes = sizes;
    return rowOf(app);
}

// Starts from default capabilities and lets the caller change them. An edit that does nothing
// still gives an app whose capabilities are present, which is not the same as one without any: its
// insecure HTTP cell reads No, where the other shows a dash.
AppRow withCapabilities(const std::function<void(AppCapabilities &)> &edit)
{
    InstalledApp app = storeApp(QStringLiteral("com.example.caps"));
    AppCapabilities caps;
    edit(caps);
    app.capabilities = caps;
    return rowOf(app);
}

// The purchase record is always there and only its date may be missing. An app with no record at
// all comes from notChecked().
AppRow withPurchase(std::optional<QDateTime> purchase)
{
    InstalledApp app = storeApp(QStringLiteral("com.example.bought"));
    ITunesInfo record;
    record.purchaseDate = purchase;
    record.itemID = 1;
    app.iTunes = record;
    return rowOf(app);
}

AppRow placedAt(std::optional<HomeScreenLocation> location)
{
    InstalledApp app = storeApp(QStringLiteral("com.example.placed"));
    app.homeScreen = location;
    return rowOf(app);
}

HomeScreenLocation dock()
{
    HomeScreenLocation location;
    location.place = HomeScreenLocation::Place::dock;
    return location;
}

// A family list holding only 1 is what the cells below read as iPhone only.
const std::function<void(AppCapabilities &)> iPhoneOnly = [](AppCapabilities &c) { c.deviceFamilies = {1}; };

const QString purchaseText = QStringLiteral("No purchase record: not from the App Store, or a simulator.");

// Not checked and not found look the same in the cells, a dash in both; only the tooltip of the
// latest release tells them apart. The source column is filled in even for an app the store does
// not list.
INSTANTIATE_TEST_SUITE_P(
    Store, Cells,
    testing::Values(CellCase{"not checked store version", notChecked, AppColumn::storeVersion, emDash, {}},
                    CellCase{"not checked latest release", notChecked, AppColumn::latestRelease, emDash,
                             QStringLiteral("Not checked")},
                    CellCase{"not checked developer", notChecked, AppColumn::developer, emDash, {}},
                    CellCase{"not found store version", notFound, AppColumn::storeVersion, emDash, {}},
                    CellCase{"not found latest release", notFound, AppColumn::latestRelease, emDash,
                             QStringLiteral("Not on App Store (us, gb)")},
                    CellCase{"not found developer", notFound, AppColumn::developer, emDash, {}},
                    CellCase{"listed store version", listed, AppColumn::storeVersion, QStringLiteral("2.0"), {}},
                    CellCase{"listed latest release", listed, AppColumn::latestRelease,
                             QStringLiteral("Nov 14, 2023"), QStringLiteral("Available")},
                    CellCase{"listed developer", listed, AppColumn::developer, QStringLiteral("Maker Ltd"), {}},
                    CellCase{"source is never a placeholder", notFound, AppColumn::source,
                             QStringLiteral("App Store"), {}}),
    cellName);

// Units are decimal: 5000 bytes read as 5 kB, and 1,200,000 + 34,000 = 1,234,000 bytes as 1.2 MB.
// A missing part is left out of the total but appears as a dash in the tooltip. Zero is a measured
// size and reads 0 bytes, not a dash.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Cells,
    testing::Values(
        CellCase{"data only: size", [] { return withSizes(AppSizes{std::nullopt, 5000}); }, AppColumn::size,
                 QStringLiteral("5 kB"), QStringLiteral("App \u2014 + data 5 kB")},
        CellCase{"data only: app size", [] { return withSizes(AppSizes{std::nullopt, 5000}); }, AppColumn::appSize,
                 emDash, {}},
        CellCase{"data only: data size", [] { return withSizes(AppSizes{std::nullopt, 5000}); },
                 AppColumn::dataSize, QStringLiteral("5 kB"), {}},
        CellCase{"both parts", [] { return withSizes(AppSizes{1'200'000, 34'000}); }, AppColumn::size,
                 QStringLiteral("1.2 MB"), QStringLiteral("App 1.2 MB + data 34 kB")},
        CellCase{"neither part", [] { return withSizes(AppSizes{}); }, AppColumn::size, emDash,
                 QStringLiteral("App \u2014 + data \u2014")},
        CellCase{"no sizes", [] { return withSizes(std::nullopt); }, AppColumn::size, emDash,
                 QStringLiteral("App \u2014 + data \u2014")},
        CellCase{"zero bytes", [] { return withSizes(AppSizes{0, std::nullopt}); }, AppColumn::appSize,
                 QStringLiteral("0 bytes"), {}}),
    cellName);

// With no capabilities to read, each of these cells shows a dash and not a No, as the answer is
// unknown. The runs on case passes true for an iPad to show that compatibility mode is not claimed
// without a family list.
INSTANTIATE_TEST_SUITE_P(
    WithoutCapabilities, Cells,
    testing::Values(CellCase{"background", notChecked, AppColumn::background, emDash,
                             QStringLiteral("Background modes the app declares")},
                    CellCase{"push", notChecked, AppColumn::push, emDash, {}},
                    CellCase{"icloud", notChecked, AppColumn::icloud, emDash, {}},
                    CellCase{"app groups", notChecked, AppColumn::appGroups, emDash, {}},
                    CellCase{"runs on", notChecked, AppColumn::deviceFamily, emDash, {}, true},
                    CellCase{"permissions", notChecked, AppColumn::permissions, emDash,
                             QStringLiteral("No permission prompts declared")},
                    CellCase{"file sharing", notChecked, AppColumn::fileSharing, emDash, {}},
                    CellCase{"url schemes", notChecked, AppColumn::urlSchemes, emDash, {}},
                    CellCase{"insecure http", notChecked, AppColumn::insecureHTTP, emDash, {}}),
    cellName);

// iCloud depends on hasEntitlements: with it and no services the answer is a plain No, while
// without it the cell stays a dash even though a service is listed. An empty list of app groups
// also gives a dash, not 0. Compatibility mode is mentioned only when the device is known to be an
// iPad; false and no value read alike.
INSTANTIATE_TEST_SUITE_P(
    Capabilities, Cells,
    testing::Values(
        CellCase{"icloud with entitlements and no services",
                 [] { return withCapabilities([](auto &c) { c.hasEntitlements = true; }); }, AppColumn::icloud,
                 QStringLiteral("No"), {}},
        CellCase{"icloud without entitlements",
                 [] { return withCapabilities([](auto &c) { c.iCloudServices = {QStringLiteral("CloudKit")}; }); },
                 AppColumn::icloud, emDash, {}},
        CellCase{"zero app groups", [] { return withCapabilities([](auto &) {}); }, AppColumn::appGroups, emDash, {}},
        CellCase{"two app groups",
                 [] {
                     // The cell gives just the number of groups, and the tooltip names them one to
                     // a line.
                     return withCapabilities(
                         [](auto &c) { c.appGroups = {QStringLiteral("group.a"), QStringLiteral("group.b")}; });
                 },
                 AppColumn::appGroups, QStringLiteral("2"), QStringLiteral("group.a\ngroup.b")},
        CellCase{"url schemes listed in the tooltip",
                 [] {
                     // Here the cell itself lists the entries, joined by commas, and the tooltip
                     // repeats them one to a line.
                     return withCapabilities(
                         [](auto &c) { c.urlSchemes = {QStringLiteral("fb1"), QStringLiteral("maker")}; });
                 },
                 AppColumn::urlSchemes, QStringLiteral("fb1, maker"), QStringLiteral("fb1\nmaker")},
        CellCase{"permission with an empty reason",
                 [] {
                     // A permission declared with an empty reason is still listed, so its tooltip
                     // line ends after the colon and space. A qualifier such as add only follows
                     // the name in both the cell and the tooltip.
                     return withCapabilities([](auto &c) {
                         c.privacyPrompts = {{AppCapabilities::PrivacyPurpose::camera, QString(), std::nullopt},
                                             {AppCapabilities::PrivacyPurpose::photos, QStringLiteral("To save"),
                                              QStringLiteral("add only")}};
                     });
                 },
                 AppColumn::permissions, QStringLiteral("Camera, Photos (add only)"),
                 QStringLiteral("Camera: \nPhotos (add only): To save")},
        CellCase{"permissions none declared", [] { return withCapabilities([](auto &) {}); }, AppColumn::permissions,
                 emDash, QStringLiteral("No permission prompts declared")},
        CellCase{"runs on with an iPad", [] { return withCapabilities(iPhoneOnly); }, AppColumn::deviceFamily,
                 QStringLiteral("iPhone only \u00B7 compatibility mode"), {}, true},
        CellCase{"runs on with an iPhone", [] { return withCapabilities(iPhoneOnly); }, AppColumn::deviceFamily,
                 QStringLiteral("iPhone only"), {}, false},
        CellCase{"runs on with no listed device", [] { return withCapabilities(iPhoneOnly); },
                 AppColumn::deviceFamily, QStringLiteral("iPhone only"), {}, std::nullopt},
        CellCase{"transport: any server",
                 [] { return withCapabilities([](auto &c) { c.transportSecurity.allowsArbitraryLoads = true; }); },
                 AppColumn::insecureHTTP, QStringLiteral("Any server"),
                 QStringLiteral("App Transport Security is off: plain HTTP to any server")},
        CellCase{"transport: https only", [] { return withCapabilities([](auto &) {}); }, AppColumn::insecureHTTP,
                 QStringLiteral("No"), QStringLiteral("HTTPS only")},
        CellCase{"transport: domains",
                 [] {
                     // Named domains replace the yes or no answer: the cell lists them, and the
                     // tooltip puts them below a heading line.
                     return withCapabilities([](auto &c) {
                         c.transportSecurity.insecureDomains = {QStringLiteral("a.example"),
                                                                QStringLiteral("b.example")};
                     });
                 },
                 AppColumn::insecureHTTP, QStringLiteral("a.example, b.example"),
                 QStringLiteral("Plain HTTP allowed for:\na.example\nb.example")}),
    cellName);

// The time given as 21:13 UTC is expected as 10:13 PM, so the case relies on a display zone one
// hour ahead of UTC on that date. The space before PM is U+202F, a narrow no-break space, which an
// ordinary space would not match. A record without a date and a missing record share one
// explanation. For the location, an unread layout and an app kept only in the library are told
// apart.
INSTANTIATE_TEST_SUITE_P(
    PurchaseAndPlace, Cells,
    testing::Values(
        CellCase{"purchase date", [] { return withPurchase(utc(2023, 11, 14, 21, 13)); }, AppColumn::ownedSince,
                 QStringLiteral("Nov 14, 2023"),
                 QStringLiteral("First purchased with this Apple ID on Nov 14, 2023, 10:13\u202FPM, on any device "
                                "\u2014 not when it was installed on this phone.")},
        CellCase{"record without purchase date", [] { return withPurchase(std::nullopt); }, AppColumn::ownedSince,
                 emDash, purchaseText},
        CellCase{"no purchase record", notChecked, AppColumn::ownedSince, emDash, purchaseText},
        CellCase{"no layout", [] { return placedAt(std::nullopt); }, AppColumn::location, emDash,
                 QStringLiteral("The Home Screen layout could not be read")},
        CellCase{"app library", [] { return placedAt(HomeScreenLocation::appLibrary()); }, AppColumn::location,
                 QStringLiteral("App Library only"),
                 QStringLiteral("Removed from the Home Screen, still installed: find it in the App Library or by "
                                "searching")},
        CellCase{"dock", [] { return placedAt(dock()); }, AppColumn::location, QStringLiteral("Dock"),
                 QStringLiteral("Where its icon is on the Home Screen")},
        CellCase{"first seen without history", notChecked, AppColumn::firstSeen, emDash,
                 QStringLiteral("When Brindlecap first saw this app on this device")}),
    cellName);

TEST(CellAlignment, OnlySizesAndInstallOrderAreRightAligned)
{
    InstalledApp app = storeApp(QStringLiteral("com.example.all"));
    // Five digits long, so that a thousands separator would show: the cell must read 12000 and not
    // 12,000.
    app.sequenceNumber = 12000;
    const AppRow row = rowOf(app);
    QStringList trailing;
    for (int column = 0; column < appColumnCount; ++column) {
        const Qt::Alignment alignment = appTableColumns()[column].alignment;
        // Each column has to be centred vertically, whichever side its text is on; the
        // right-aligned ones are then gathered in table order.
        EXPECT_TRUE(alignment & Qt::AlignVCenter);
        if (alignment & Qt::AlignRight)
            trailing << appTableColumns()[column].id;
    }
    EXPECT_EQ(trailing.join(u','), QStringLiteral("size,appSize,dataSize,installOrder"));
    EXPECT_EQ(cellText(int(AppColumn::installOrder), row, std::nullopt), QStringLiteral("12000"));
}

TEST(VersionCell, ShowsAnUpdateBesideTheVersion)
{
    // The update comes from the store listing of that row, so the cell shows 1.0 with 2.0 beside
    // it, and the tooltip puts both into one sentence.
    const VersionCellContent content = versionCellContent(listed());
    EXPECT_EQ(content.version, QStringLiteral("1.0"));
    EXPECT_EQ(content.update, QStringLiteral("2.0"));
    EXPECT_EQ(content.tooltip, QStringLiteral("Installed 1.0; the App Store has 2.0"));
}

TEST(VersionCell, KeepsPlaceholdersInTheVersionTextLiteral)
{
    AppRow row = listed();
    // Holds a placeholder on purpose. If the sentence were filled in by chained arg() calls, the
    // second call would also replace the %2 brought in with the version, giving "Installed
    // 1.02.0<b>" instead of the text as it stands.
    row.app.version = QStringLiteral("1.0%2<b>");
    const VersionCellContent content = versionCellContent(row);
    EXPECT_EQ(content.update, QStringLiteral("2.0"));
    EXPECT_EQ(content.tooltip, QStringLiteral("Installed 1.0%2<b>; the App Store has 2.0"));
}

TEST(VersionCell, WithoutAnUpdateHasNoTooltip)
{
    AppRow row = notChecked();
    EXPECT_EQ(versionCellContent(row), (VersionCellContent{QStringLiteral("1.0"), std::nullopt, QString()}));
    // Without a version the dash takes its place, in the content of the version cell and in the
    // plain cell text alike.
    row.app.version.reset();
    EXPECT_EQ(versionCellContent(row), (VersionCellContent{emDash, std::nullopt, QString()}));
    EXPECT_EQ(cellText(int(AppColumn::version), row, std::nullopt), emDash);
}

} // namespace
