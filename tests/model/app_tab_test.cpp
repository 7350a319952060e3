/*
 * Checks which rows each AppTab takes in, which texts it carries and how tabs compare and hash.
 * Rows are built with their class set directly, so nothing here depends on classification, and are
 * then passed to the includes method. The rules under test are these: a status tab takes the
 * non-system rows of its class, all takes the non-system rows, system takes the system rows, and
 * notOnHomeScreen takes non-system rows that lie in the App Library and nowhere else.
 */
#include "app_tab.h"
#include "case_name.h"
#include "row_fixtures.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// The class is taken as given while the store status stays notChecked, so the two need not agree.
AppRow row(const QString &id, Staleness status, AppType type = AppType::user,
           std::optional<HomeScreenLocation> homeScreen = std::nullopt)
{
    InstalledApp app = storeApp(id);
    app.type = type;
    app.homeScreen = std::move(homeScreen);
    return rowOf(std::move(app), StoreStatus::notChecked(), status);
}

HomeScreenLocation location(HomeScreenLocation::Place place, std::optional<qint64> page = {},
                            std::optional<QString> folder = {}, std::optional<qint64> folderPage = {})
{
    return HomeScreenLocation{place, page, std::move(folder), folderPage};
}

// Six classes and three fixed tabs make nine. A new class enters through allStaleness, and the
// count in the identity test then has to follow.
QList<AppTab> everyTab()
{
    QList<AppTab> tabs;
    for (Staleness staleness : allStaleness())
        tabs.append(AppTab::status(staleness));
    tabs << AppTab::all() << AppTab::system() << AppTab::notOnHomeScreen();
    return tabs;
}

// Rows of every class, with an "other" type and system rows of several
// classes among them.
QList<AppRow> mixedRows()
{
    using Place = HomeScreenLocation::Place;
    // Seven of these are not system rows. sysOk lies in the App Library and sysOffloaded shares
    // its class with a user row, so a tab that ignored the type would count too many.
    return {
        row("ok1", Staleness::ok, AppType::user, HomeScreenLocation::appLibrary()),
        row("ok2", Staleness::ok, AppType::other),
        row("update", Staleness::updateAvailable, AppType::user, location(Place::dock)),
        row("stale", Staleness::stale, AppType::user, location(Place::page, 2)),
        row("abandoned", Staleness::abandoned),
        row("offloaded", Staleness::offloaded, AppType::user, HomeScreenLocation::appLibrary()),
        row("gone", Staleness::notOnStore),
        row("sysOk", Staleness::ok, AppType::system, HomeScreenLocation::appLibrary()),
        row("sysOffloaded", Staleness::offloaded, AppType::system),
    };
}

qsizetype count(const AppTab &tab, const QList<AppRow> &rows)
{
    return std::count_if(rows.begin(), rows.end(), [&](const AppRow &r) { return tab.includes(r); });
}

TEST(AppTabIncludes, StatusCountsAddUpToAllAndSystemRowsShowOnlyUnderSystem)
{
    const auto rows = mixedRows();
    qsizetype statusTotal = 0;
    // A row has one class, so the status tabs split the non-system rows without overlap: two ok
    // rows and one of each other class give 7, the same as under all.
    for (Staleness staleness : allStaleness())
        statusTotal += count(AppTab::status(staleness), rows);
    EXPECT_EQ(count(AppTab::all(), rows), 7);
    EXPECT_EQ(statusTotal, 7);
    EXPECT_EQ(count(AppTab::status(Staleness::ok), rows), 2);
    EXPECT_EQ(count(AppTab::system(), rows), 2);
    // These are ok1 and offloaded. sysOk has the same place but is left out as a system row, and
    // rows without a location do not count.
    EXPECT_EQ(count(AppTab::notOnHomeScreen(), rows), 2);

    for (const AppRow &r : rows) {
        if (r.app.type != AppType::system)
            continue;
        // One comparison states both halves: the system tab must include the row, and the other
        // eight must not.
        for (const AppTab &tab : everyTab())
            EXPECT_EQ(tab.includes(r), tab == AppTab::system()) << r.id().toStdString() << " under "
                                                                  << tab.telemetryName().toStdString();
    }
}

struct HomeScreenCase {
    std::string name;
    std::optional<HomeScreenLocation> location;
    bool included;
};

void PrintTo(const HomeScreenCase &c, std::ostream *os)
{
    *os << c.name;
}

class NotOnHomeScreen : public testing::TestWithParam<HomeScreenCase> {};

TEST_P(NotOnHomeScreen, TakesOnlyTheBareAppLibraryPlace)
{
    const auto &c = GetParam();
    EXPECT_EQ(AppTab::notOnHomeScreen().includes(row("a", Staleness::ok, AppType::user, c.location)), c.included);
}

using Place = HomeScreenLocation::Place;

// A row counts only when its place is appLibrary and page, folder and folder page are all unset;
// setting one of them, such as page 1, gives false. A missing location means the place is not
// known, so it gives false too.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotOnHomeScreen,
    testing::Values(HomeScreenCase{"App Library only", HomeScreenLocation::appLibrary(), true},
                    HomeScreenCase{"no location", std::nullopt, false},
                    HomeScreenCase{"dock", location(Place::dock), false},
                    HomeScreenCase{"page", location(Place::page, 3), false},
                    HomeScreenCase{"folder on a page", location(Place::page, 1, QStringLiteral("Games")), false},
                    HomeScreenCase{"App Library with a page", location(Place::appLibrary, 1), false},
                    HomeScreenCase{"App Library with a folder",
                                   location(Place::appLibrary, std::nullopt, QStringLiteral("Games")), false},
                    HomeScreenCase{"App Library with a folder page",
                                   location(Place::appLibrary, std::nullopt, std::nullopt, 2), false}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

struct TabTextCase {
    std::string name;
    AppTab tab;
    QString title;
    QString telemetryName;
};

void PrintTo(const TabTextCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppTabTexts : public testing::TestWithParam<TabTextCase> {};

TEST_P(AppTabTexts, TitleAndTelemetryName)
{
    const auto &c = GetParam();
    // Comparing as std::string makes a mismatch print as readable text.
    EXPECT_EQ(c.tab.title().toStdString(), c.title.toStdString());
    EXPECT_EQ(c.tab.telemetryName().toStdString(), c.telemetryName.toStdString());
}

// Title and telemetry name are separate texts: the ok tab has the title Up to date but the name
// ok, so a change to one should leave the other column as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppTabTexts,
    testing::Values(TabTextCase{"ok", AppTab::status(Staleness::ok), "Up to date", "ok"},
                    TabTextCase{"updateAvailable", AppTab::status(Staleness::updateAvailable), "Update available",
                                "updateAvailable"},
                    TabTextCase{"stale", AppTab::status(Staleness::stale), "Stale", "stale"},
                    TabTextCase{"abandoned", AppTab::status(Staleness::abandoned), "Abandoned", "abandoned"},
                    TabTextCase{"offloaded", AppTab::status(Staleness::offloaded), "Offloaded", "offloaded"},
                    TabTextCase{"notOnStore", AppTab::status(Staleness::notOnStore), "Not on App Store",
                                "notOnStore"},
                    TabTextCase{"all", AppTab::all(), "All", "all"},
                    TabTextCase{"system", AppTab::system(), "System", "system"},
                    TabTextCase{"notOnHomeScreen", AppTab::notOnHomeScreen(), "Not on Home Screen",
                                "notOnHomeScreen"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(AppTabIdentity, NineDistinctTabsAndEqualityByCaseAndStatus)
{
    EXPECT_EQ(AppTab::status(Staleness::stale), AppTab::status(Staleness::stale));
    EXPECT_NE(AppTab::status(Staleness::stale), AppTab::status(Staleness::abandoned));
    EXPECT_NE(AppTab::status(Staleness::stale), AppTab::all());
    EXPECT_EQ(AppTab(), AppTab::all());

    const QList<AppTab> tabs = everyTab();
    // The set drops tabs that are equal, so nine left from nine means that no two match. The
    // lookup below uses a tab built anew, which is found only if equal tabs also hash alike.
    QSet<AppTab> distinct(tabs.begin(), tabs.end());
    EXPECT_EQ(distinct.size(), 9);
    EXPECT_TRUE(distinct.contains(AppTab::status(Staleness::offloaded)));
    EXPECT_EQ(qHash(AppTab::status(Staleness::stale), 7), qHash(AppTab::status(Staleness::stale), 7));
}

} // namespace
