/*
 * Runs an application table through a real widget, with mouse clicks, key presses and pixel grabs,
 * and checks what it shows and what it writes back. Helpers build rows that differ in one
 * property; a test puts them in the shared state, makes a table over that state, acts on the table
 * or the state, then compares the shown ids, the selection, the stored column layout or the
 * downloads asked for. Rows and selection live in the state, not the table, so a second table over
 * the same state starts from them. Parameterised suites keep their cases beside the one test body
 * that runs them.
 */
#include "app_table.h"

#include "app_sort_proxy.h"
#include "app_state_fixture.h"
#include "app_table_columns.h"
#include "app_icon_view.h"
#include "app_table_model.h"
#include "case_name.h"
#include "column_customization_store.h"
#include "date_formatters.h"
#include "gate.h"
#include "icon_cache.h"
#include "qt_print.h"
#include "row_fixtures.h"
#include "spin_until.h"
#include "view_catalogue.h"
#include "view_checks.h"
#include "view_fixture.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <tuple>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// The name falls back to the id, so a test that passes only an id can predict the order under Name
// from the ids alone.
AppRow named(const QString &id, const QString &name = {})
{
    return rowOf(removableApp(id, name.isEmpty() ? id : name));
}

// Reads through the table's own model, so the ids come out in the order shown, sorted and without
// the rows that a search or a tab hides.
QStringList shownIDs(const AppTable &table)
{
    QStringList ids;
    const QAbstractItemModel *model = table.model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data(AppTableModel::IdRole).toString();
    return ids;
}

// Scans the shown rows only: an id that a search or a tab hides counts as missing. That is a
// non-fatal failure and gives an invalid index, so the calling test runs on. The index belongs to
// the table's model, not to tableModel(), and must be mapped before it is used there.
QModelIndex indexOf(const AppTable &table, const QString &id, AppColumn column = AppColumn::version)
{
    const QAbstractItemModel *model = table.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(AppTableModel::IdRole).toString() == id)
            return model->index(row, int(column));
    }
    ADD_FAILURE() << "no row " << id.toStdString();
    return {};
}

// What the view itself has selected, as opposed to state().selection(), which may also hold apps
// that are hidden at the moment. Tests compare both to see that the two stay in step.
QSet<QString> selectedIDs(const AppTable &table)
{
    QSet<QString> ids;
    for (const QModelIndex &index : table.selectionModel()->selectedRows())
        ids.insert(index.data(AppTableModel::IdRole).toString());
    return ids;
}

// The position is looked up by logical index, so the click finds the column even after the user
// has moved it. It aims at the middle of the section because a press near an edge would start a
// resize instead of a sort. The column must be shown: a hidden section has no width to click.
void clickHeader(AppTable &table, AppColumn column)
{
    QHeaderView *header = table.horizontalHeader();
    const int logical = int(column);
    const QPoint at(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Clicks in the Version cell, the default column of indexOf(). The scroll has to come first, since
// the rectangle of a row out of view lies outside the viewport and the click would miss it.
void clickRow(AppTable &table, const QString &id, Qt::KeyboardModifiers modifiers = {},
              Qt::MouseButton button = Qt::LeftButton)
{
    const QModelIndex index = indexOf(table, id);
    table.scrollTo(index);
    QTest::mouseClick(table.viewport(), button, modifiers, table.visualRect(index).center());
}

// Goes through the column menu as a user would. The menu's actions stand in the order of
// AppColumn, so the enum value is the position. setChecked() emits toggled but not triggered, and
// nothing at all when the action already has that state.
void showColumn(AppTable &table, AppColumn column, bool shown = true)
{
    const std::unique_ptr<QMenu> menu(table.columnMenu());
    menu->actions().at(int(column))->setChecked(shown);
}

// Separators are actions too and would appear here as empty texts, so a comparison with a plain
// list of labels also shows that the menu has none.
QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << action->text();
    return texts;
}

// For lists that come from a set, such as the ids handed over for deletion, whose order means
// nothing.
QStringList sorted(QStringList ids)
{
    ids.sort();
    return ids;
}

// Puts the pinned locale back when a test ends, also after a failure.
struct DefaultLocaleGuard {
    // Sets en_US outright rather than the default found at the start, so it fits a test run that
    // is pinned to that locale.
    ~DefaultLocaleGuard() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
};

// Every test starts with the catalogue rows in the state; one that needs its own rows replaces
// them with setRows(), mostly before makeTable() so that the table starts with them. Tables are
// locals of the tests and so go before the fixture they refer to.
class AppTableTest : public testing::Test
{
protected:
    void SetUp() override { fixture.showCatalogue(); }

    // Replaces the whole list in one step. Lists with the same ids and lists with other ids are
    // both set this way; the tests below tell the two apart by what the table announces and keeps.
    void setRows(QList<AppRow> rows) { internals(fixture.state()).setRows(std::move(rows)); }

    // The default size is wide, which keeps headers in reach of clickHeader(); tests about
    // scrolling pass a smaller one. The table is shown and activated before it is returned,
    // because the tests send it real clicks and keys.
    std::unique_ptr<AppTable> makeTable(QSize size = QSize(1400, 500))
    {
        auto table = std::make_unique<AppTable>(fixture.env());
        QObject::connect(table.get(), &AppTable::deleteRequested, [this](const QStringList &ids) { deleted << ids; });
        table->resize(size);
        showAndActivate(*table);
        return table;
    }

    ViewFixture fixture;
    // One entry for each deleteRequested signal, so its size tells how often a deletion was asked
    // for and each entry which apps it named.
    QList<QStringList> deleted;
};

// --- Sorting ---------------------------------------------------------------

AppRow sized(const QString &id, std::optional<AppSizes> sizes)
{
    // Three states matter to the callers: no sizes at all (nullopt), sizes with nothing filled in
    // (AppSizes{}), and sizes that are really zero. The size sort case shows the first two ranking
    // together below the third.
    InstalledApp app = removableApp(id);
    app.sizes = sizes;
    return rowOf(app);
}

// With nullopt the app still has a store listing, only without a date. That differs from a row
// made by named(), which has no listing at all.
AppRow released(const QString &id, std::optional<QDateTime> date)
{
    return rowOf(removableApp(id), StoreStatus::available(listing(QStringLiteral("1.0"), date)));
}

// Without a place the app gets no home screen location and the page is ignored; a place of page
// may itself come without a number.
AppRow placed(const QString &id, std::optional<HomeScreenLocation::Place> place, std::optional<qint64> page = {})
{
    InstalledApp app = removableApp(id);
    if (place)
        app.homeScreen = HomeScreenLocation{*place, page, std::nullopt, std::nullopt};
    return rowOf(app);
}

AppRow withStatus(const QString &id, Staleness status)
{
    return rowOf(removableApp(id), StoreStatus::notChecked(), status);
}

AppRow withMinimumOS(const QString &id, std::optional<QString> minimumOS)
{
    InstalledApp app = removableApp(id);
    app.minimumOS = std::move(minimumOS);
    return rowOf(app);
}

// The id is the version with a "v" before it, and the app's name is the same text, so sorting by
// Name gives an order that can be read off the versions.
AppRow versioned(const QString &version)
{
    InstalledApp app = removableApp(QStringLiteral("v") + version);
    app.version = version;
    return rowOf(app);
}

// Unknown and none are different here: nullopt leaves the capabilities unset, while 0 sets
// capabilities whose list of groups is empty. The two sort apart.
AppRow grouped(const QString &id, std::optional<int> groups)
{
    InstalledApp app = removableApp(id);
    if (groups) {
        AppCapabilities caps;
        for (int i = 0; i < *groups; ++i)
            caps.appGroups << QStringLiteral("group.%1").arg(i);
        app.capabilities = caps;
    }
    return rowOf(app);
}

using Place = HomeScreenLocation::Place;

// The expected orders are full lists, ties included. Rows that keep their given order in both
// directions are ties; rows that swap places have truly different keys.
struct SortCase {
    std::string name;
    // A function rather than a list, so that the rows are built when the test runs and not when
    // the cases are set up.
    std::function<QList<AppRow>()> rows;
    AppColumn column;
    QStringList ascending;
    QStringList descending;
};

// googletest finds this overload through the type's namespace and uses it to name the case in a
// failure; without it the parameter would be printed as raw bytes.
void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.name;
}

class Sorting : public AppTableTest, public testing::WithParamInterface<SortCase> {};

// The first click on a column sorts it ascending and the second flips it. The sort indicator is
// checked beside the rows, since a header that disagrees with the order shown would mislead the
// user.
TEST_P(Sorting, HeaderClicksSortAscendingThenDescending)
{
    const SortCase &c = GetParam();
    setRows(c.rows());
    auto table = makeTable();
    // Some columns are hidden at first and have no header to click until they are shown.
    if (table->horizontalHeader()->isSectionHidden(int(c.column)))
        showColumn(*table, c.column);
    // A new table is already sorted by Name ascending, so a click here would turn the order round
    // before the ascending check.
    if (c.column != AppColumn::name)
        clickHeader(*table, c.column);
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), int(c.column));
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(shownIDs(*table), c.ascending);
    clickHeader(*table, c.column);
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(shownIDs(*table), c.descending);
}

// Takes plain literals to keep the expected orders below short enough to read at a glance.
QStringList ids(std::initializer_list<const char *> names)
{
    QStringList result;
    for (const char *name : names)
        result << QString::fromUtf8(name);
    return result;
}

// Ties are placed in the input with other rows between them, so that a sort that shuffles equal
// keys, or one that reverses them when descending, gives another list than the one expected.
INSTANTIATE_TEST_SUITE_P(
    Columns, Sorting,
    testing::Values(
        SortCase{"name",
                 [] {
                     // Compared as plain text, "App 10" would come before "app 2", both because of
                     // the capital and because 1 is less than 2. The expected order needs letter
                     // case ignored and digits read as a number, 2 before 10.
                     return QList<AppRow>{named(QStringLiteral("banana"), QStringLiteral("Banana")),
                                          named(QStringLiteral("app10"), QStringLiteral("App 10")),
                                          named(QStringLiteral("app2"), QStringLiteral("app 2"))};
                 },
                 AppColumn::name, ids({"app2", "app10", "banana"}), ids({"banana", "app10", "app2"})},
        SortCase{"size",
                 [] {
                     // An unknown size ranks below a known zero. "neither" and "none" tie, so they
                     // stay in the order given whether they come first or last.
                     return QList<AppRow>{sized(QStringLiteral("big"), AppSizes{5000, 1}),
                                          sized(QStringLiteral("neither"), AppSizes{}),
                                          sized(QStringLiteral("zero"), AppSizes{0, 0}),
                                          sized(QStringLiteral("none"), std::nullopt)};
                 },
                 AppColumn::size, ids({"neither", "none", "zero", "big"}), ids({"big", "zero", "neither", "none"})},
        SortCase{"latest release",
                 [] {
                     // An app that was never checked and one whose listing has no date tie, and
                     // rank below every date: first when ascending, last when descending.
                     return QList<AppRow>{released(QStringLiteral("new"), utc(2023, 5, 1)),
                                          named(QStringLiteral("unchecked")),
                                          released(QStringLiteral("old"), utc(2020, 5, 1)),
                                          released(QStringLiteral("undated"), std::nullopt)};
                 },
                 AppColumn::latestRelease, ids({"unchecked", "undated", "old", "new"}),
                 ids({"new", "old", "unchecked", "undated"})},
        SortCase{"location",
                 [] {
                     // The order is dock, pages by number, app library, then unknown. A page
                     // without a number ties with the dock, ahead of page 1: "dock" and "pageless"
                     // keep their given order in both directions.
                     return QList<AppRow>{placed(QStringLiteral("p3"), Place::page, 3),
                                          placed(QStringLiteral("unknown"), std::nullopt),
                                          placed(QStringLiteral("dock"), Place::dock),
                                          placed(QStringLiteral("library"), Place::appLibrary),
                                          placed(QStringLiteral("p1"), Place::page, 1),
                                          placed(QStringLiteral("pageless"), Place::page),
                                          placed(QStringLiteral("p2"), Place::page, 2)};
                 },
                 AppColumn::location, ids({"dock", "pageless", "p1", "p2", "p3", "library", "unknown"}),
                 ids({"unknown", "library", "p3", "p2", "p1", "dock", "pageless"})},
        SortCase{"status",
                 [] {
                     // Status sorts by rank and not by its text, starting with apps that are up to
                     // date and ending with those that are not on the store.
                     return QList<AppRow>{withStatus(QStringLiteral("notOnStore"), Staleness::notOnStore),
                                          withStatus(QStringLiteral("ok"), Staleness::ok),
                                          withStatus(QStringLiteral("offloaded"), Staleness::offloaded),
                                          withStatus(QStringLiteral("stale"), Staleness::stale),
                                          withStatus(QStringLiteral("updateAvailable"), Staleness::updateAvailable),
                                          withStatus(QStringLiteral("abandoned"), Staleness::abandoned)};
                 },
                 AppColumn::status,
                 ids({"ok", "updateAvailable", "stale", "abandoned", "offloaded", "notOnStore"}),
                 ids({"notOnStore", "offloaded", "abandoned", "stale", "updateAvailable", "ok"})},
        SortCase{"minimum iOS",
                 [] {
                     // "17" and "17.0" are the same version here and keep their given order both
                     // ways, while 9 comes before 17 as a number. Text that is no version ties
                     // with an absent one, below them all.
                     return QList<AppRow>{withMinimumOS(QStringLiteral("ios17"), QStringLiteral("17")),
                                          withMinimumOS(QStringLiteral("abc"), QStringLiteral("abc")),
                                          withMinimumOS(QStringLiteral("ios9"), QStringLiteral("9")),
                                          withMinimumOS(QStringLiteral("ios17.0"), QStringLiteral("17.0")),
                                          withMinimumOS(QStringLiteral("absent"), std::nullopt)};
                 },
                 AppColumn::minimumOS, ids({"abc", "absent", "ios9", "ios17", "ios17.0"}),
                 ids({"ios17", "ios17.0", "ios9", "abc", "absent"})},
        SortCase{"version",
                 [] {
                     // Parts are compared as numbers, so 2.9 comes before 2.10. Unlike the minimum
                     // iOS column, this one tells 2.0 from 2.0.0: they change places when the
                     // order is reversed, although 2.0.0 is given first.
                     return QList<AppRow>{versioned(QStringLiteral("2.10")), versioned(QStringLiteral("2.0.0")),
                                          versioned(QStringLiteral("2.9")), versioned(QStringLiteral("2.0"))};
                 },
                 AppColumn::version, ids({"v2.0", "v2.0.0", "v2.9", "v2.10"}),
                 ids({"v2.10", "v2.9", "v2.0.0", "v2.0"})},
        SortCase{"app groups",
                 [] {
                     // Unknown capabilities rank below a known count of zero, which is why "none"
                     // and "zero" swap places when descending.
                     return QList<AppRow>{grouped(QStringLiteral("two"), 2), grouped(QStringLiteral("none"), {}),
                                          grouped(QStringLiteral("zero"), 0)};
                 },
                 AppColumn::appGroups, ids({"none", "zero", "two"}), ids({"two", "zero", "none"})}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// The expected order still needs case ignored and digits read as numbers, neither of which a
// comparison by character codes gives.
TEST_F(AppTableTest, NamesSortNaturallyUnderTheCLocale)
{
    // The shared formatters keep the locale of their first use.
    mediumDateFormatter();
    mediumDateTimeFormatter();
    // Declared after the formatters have been used and before the table is made. The formatters
    // thus keep the pinned locale for later tests, and the table is destroyed before the default
    // locale changes back.
    DefaultLocaleGuard guard;
    QLocale::setDefault(QLocale::c());
    setRows({named(QStringLiteral("app10"), QStringLiteral("App 10")), named(QStringLiteral("app2"), QStringLiteral("app 2"))});
    auto table = makeTable();
    EXPECT_EQ(shownIDs(*table), ids({"app2", "app10"}));
}

// The order the user chose belongs to the table and is not carried over to the next one, although
// both share a state.
TEST_F(AppTableTest, ANewTableStartsAtNameAscending)
{
    setRows({sized(QStringLiteral("b"), AppSizes{1, 1}), sized(QStringLiteral("a"), AppSizes{9, 9})});
    {
        auto table = makeTable();
        clickHeader(*table, AppColumn::size);
        clickHeader(*table, AppColumn::size);
        // By size descending, a (9) comes before b (1), which is also the Name order. For the
        // second table it is therefore the sort indicator that tells a fresh start from a
        // remembered sort.
        EXPECT_EQ(shownIDs(*table), ids({"a", "b"}));
    }
    auto table = makeTable();
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), int(AppColumn::name));
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(shownIDs(*table), ids({"a", "b"}));
}

TEST_F(AppTableTest, RowsThatChangeOrderAreSortedAgain)
{
    setRows({sized(QStringLiteral("a"), AppSizes{1, 1}), sized(QStringLiteral("b"), AppSizes{9, 9})});
    auto table = makeTable();
    clickHeader(*table, AppColumn::size);
    EXPECT_EQ(shownIDs(*table), ids({"a", "b"}));
    // No click follows this update: a grows from 1 to 100 and must move below b (9) just because
    // its value under the sorted column changed.
    setRows({sized(QStringLiteral("a"), AppSizes{100, 100}), sized(QStringLiteral("b"), AppSizes{9, 9})});
    EXPECT_EQ(shownIDs(*table), ids({"b", "a"}));
}

// Keys are kept for every column sorted by: a column sorted by again after
// its rows changed sorts by their new values, not by the keys it kept.
TEST_F(AppTableTest, AColumnSortedByAgainSeesValuesChangedMeanwhile)
{
    setRows({sized(QStringLiteral("a"), AppSizes{1, 1}), sized(QStringLiteral("b"), AppSizes{9, 9})});
    auto table = makeTable();
    clickHeader(*table, AppColumn::size);
    EXPECT_EQ(shownIDs(*table), ids({"a", "b"}));
    clickHeader(*table, AppColumn::name);
    // Size is not the sorted column while the values change, so nothing has to move now. The kept
    // size keys, 1 for a and 9 for b, are out of date from here on and would give a, b at the next
    // click instead of b, a.
    setRows({sized(QStringLiteral("a"), AppSizes{100, 100}), sized(QStringLiteral("b"), AppSizes{9, 9})});
    EXPECT_EQ(shownIDs(*table), ids({"a", "b"}));
    clickHeader(*table, AppColumn::size);
    EXPECT_EQ(shownIDs(*table), ids({"b", "a"}));
}

// Collation keys made on another thread for rows that have been replaced
// since must not order the rows that replaced them.
TEST_F(AppTableTest, KeysMadeForRowsSinceReplacedDoNotSortTheNewOnes)
{
    setRows({named(QStringLiteral("a"), QStringLiteral("Alpha")), named(QStringLiteral("b"), QStringLiteral("Beta"))});
    auto table = makeTable();
    // Moves the sort away from Name, so that Name keys are not needed by the current order while
    // the rows are swapped twice.
    clickHeader(*table, AppColumn::status);
    // Other apps, whose keys are being made when, before they come back,
    // these apps replace them.
    setRows({named(QStringLiteral("c"), QStringLiteral("Alpha")), named(QStringLiteral("d"), QStringLiteral("Beta"))});
    // Each list has two rows, so old and new keys could be mixed up by position. With the keys for
    // Alpha and Beta, row 0 (z) would come before row 1 (y); with their own, Yak comes before Zulu
    // and the order is y, z.
    setRows({named(QStringLiteral("z"), QStringLiteral("Zulu")), named(QStringLiteral("y"), QStringLiteral("Yak"))});
    const auto *proxy = qobject_cast<const AppSortProxy *>(table->model());
    ASSERT_NE(proxy, nullptr);
    // Waits until the keys made in the background have come in. Sorting earlier could pass merely
    // because the late keys had not arrived yet.
    ASSERT_TRUE(spinUntil([proxy] { return proxy->prefetchSettled(); }));
    clickHeader(*table, AppColumn::name);
    EXPECT_EQ(shownIDs(*table), ids({"y", "z"}));
    // Leaves Name and comes back, so the order is checked once more when the keys may come from
    // those already kept.
    clickHeader(*table, AppColumn::version);
    clickHeader(*table, AppColumn::name);
    EXPECT_EQ(shownIDs(*table), ids({"y", "z"}));
}

// Keys are kept per row of the state across searches: a row that changed
// while a search hid it must still sort by its new value once shown.
TEST_F(AppTableTest, ARowChangedWhileHiddenSortsByItsNewValue)
{
    setRows({sized(QStringLiteral("a"), AppSizes{1, 1}), sized(QStringLiteral("b"), AppSizes{5, 5}),
             sized(QStringLiteral("c"), AppSizes{9, 9})});
    auto table = makeTable();
    clickHeader(*table, AppColumn::size);
    EXPECT_EQ(shownIDs(*table), ids({"a", "b", "c"}));
    fixture.state().setSearchText(QStringLiteral("b"));
    EXPECT_EQ(shownIDs(*table), ids({"b"}));
    // While only b is shown, a goes from 1 to 100. Once the search ends the order by size is b
    // (5), c (9), a (100); a key kept from before the search would still put a first.
    setRows({sized(QStringLiteral("a"), AppSizes{100, 100}), sized(QStringLiteral("b"), AppSizes{5, 5}),
             sized(QStringLiteral("c"), AppSizes{9, 9})});
    fixture.state().setSearchText(QString());
    EXPECT_EQ(shownIDs(*table), ids({"b", "c", "a"}));
}

// A size chunk changes a few rows of thousands: only those are announced,
// and the table is not reset.
TEST_F(AppTableTest, AnUpdateOfTheSameAppsAnnouncesOnlyTheRowsThatChanged)
{
    QList<AppRow> rows = {sized(QStringLiteral("a"), AppSizes{1, 1}), sized(QStringLiteral("b"), AppSizes{2, 2}),
                          sized(QStringLiteral("c"), AppSizes{3, 3}), sized(QStringLiteral("d"), AppSizes{4, 4})};
    setRows(rows);
    auto table = makeTable();
    // The spies listen to the table's source model, so the row numbers below are positions in the
    // state's list, whatever the sort order of the view.
    QSignalSpy changes(table->tableModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(table->tableModel(), &QAbstractItemModel::modelReset);
    rows[1].app.sizes = AppSizes{20, 20};
    rows[2].app.sizes = AppSizes{30, 30};
    setRows(rows);

    EXPECT_EQ(resets.count(), 0);
    // Two neighbouring rows changed, so one signal covers both. It is an ASSERT because the lines
    // below read the first entry, which must exist.
    ASSERT_EQ(changes.count(), 1);
    const auto from = changes.first().at(0).value<QModelIndex>();
    const auto to = changes.first().at(1).value<QModelIndex>();
    EXPECT_EQ(from.row(), 1);
    EXPECT_EQ(to.row(), 2);
    EXPECT_EQ(from.column(), 0);
    // setRows() can change anything about an app, so the announced range spans every column; an
    // update of sizes alone is narrower, as the next suite checks.
    EXPECT_EQ(to.column(), appColumnCount - 1);
    EXPECT_EQ(table->tableModel()->rowAt(1).app.sizes, (AppSizes{20, 20}));
    EXPECT_EQ(table->tableModel()->rowAt(2).app.sizes, (AppSizes{30, 30}));
}

// Each case starts from the sizes 1, 5 and 9 for a, b and c, and then a grows to 100. Only an
// order that depends on sizes should change, from a, b, c to b, c, a.
struct SizeUpdateCase {
    std::string name;
    AppColumn sortColumn;
    QStringList shownAfter;
    bool sortedAgain;
};

void PrintTo(const SizeUpdateCase &c, std::ostream *os)
{
    *os << c.name;
}

class SizeUpdate : public AppTableTest, public testing::WithParamInterface<SizeUpdateCase>
{
};

// A size chunk says something new only in the size cells: a table sorted by
// another column keeps its order without sorting again.
TEST_P(SizeUpdate, AnnouncesOnlyTheSizeCellsOfItsRows)
{
    const SizeUpdateCase &c = GetParam();
    setRows({sized(QStringLiteral("a"), AppSizes{1, 1}), sized(QStringLiteral("b"), AppSizes{5, 5}),
             sized(QStringLiteral("c"), AppSizes{9, 9})});
    auto table = makeTable();
    // Sorts without a header click, so it also works for a column that is not shown. It comes
    // before the spies, which must not count this first sort.
    table->sortByColumn(int(c.sortColumn), Qt::AscendingOrder);
    ASSERT_EQ(shownIDs(*table), ids({"a", "b", "c"}));
    QSignalSpy changes(table->tableModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(table->tableModel(), &QAbstractItemModel::modelReset);
    // Listens to the sorted model, not the source: its layoutChanged is the sign that rows were
    // sorted again. The other two spies watch the source.
    QSignalSpy layouts(table->model(), &QAbstractItemModel::layoutChanged);

    internals(fixture.state()).updateRowSizes({{QStringLiteral("a"), AppSizes{100, 100}}});

    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    const auto from = changes.first().at(0).value<QModelIndex>();
    const auto to = changes.first().at(1).value<QModelIndex>();
    EXPECT_EQ(from.row(), 0);
    EXPECT_EQ(to.row(), 0);
    // The range runs from the size column to the data size column. The sort column decides by this
    // range whether it is affected, so a wider one would make a table sorted by Name sort for
    // nothing.
    EXPECT_EQ(from.column(), int(AppColumn::size));
    EXPECT_EQ(to.column(), int(AppColumn::dataSize));
    EXPECT_EQ(table->tableModel()->rowAt(0).app.sizes, (AppSizes{100, 100}));
    EXPECT_EQ(shownIDs(*table), c.shownAfter);
    EXPECT_EQ(!layouts.isEmpty(), c.sortedAgain);
}

INSTANTIATE_TEST_SUITE_P(
    AppTable, SizeUpdate,
    testing::Values(SizeUpdateCase{"sorted by name", AppColumn::name, ids({"a", "b", "c"}), false},
                    SizeUpdateCase{"sorted by size", AppColumn::size, ids({"b", "c", "a"}), true},
                    SizeUpdateCase{"sorted by data size", AppColumn::dataSize, ids({"b", "c", "a"}), true}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// New values can take a row out of the tab: the table drops it.
TEST_F(AppTableTest, ARowWhoseNewValuesLeaveTheTabIsNoLongerShown)
{
    QList<AppRow> rows = {sized(QStringLiteral("a"), AppSizes{1, 1}), sized(QStringLiteral("b"), AppSizes{2, 2})};
    setRows(rows);
    // Rows made by sized() have the status ok, so both are in this tab at the start. A later
    // change to stale must drop a at once, and a change back must bring it in again.
    fixture.state().setTab(AppTab::status(Staleness::ok));
    auto table = makeTable();
    ASSERT_EQ(shownIDs(*table), ids({"a", "b"}));
    rows[0].status = Staleness::stale;
    setRows(rows);
    EXPECT_EQ(shownIDs(*table), ids({"b"}));
    rows[0].status = Staleness::ok;
    setRows(rows);
    EXPECT_EQ(shownIDs(*table), ids({"a", "b"}));
}

// --- Selection -------------------------------------------------------------

TEST_F(AppTableTest, ClicksWriteTheSelection)
{
    // A plain click replaces the selection and a click with the control modifier adds to it; both
    // are read from the state, not from the view.
    auto table = makeTable();
    clickRow(*table, catalogue::stale);
    EXPECT_EQ(fixture.state().selection(), QSet<QString>{catalogue::stale});
    clickRow(*table, catalogue::abandoned, Qt::ControlModifier);
    EXPECT_EQ(fixture.state().selection(), (QSet<QString>{catalogue::stale, catalogue::abandoned}));
}

TEST_F(AppTableTest, TheStatesSelectionShowsInTheTable)
{
    auto table = makeTable();
    fixture.state().setSelection({catalogue::stale, catalogue::bare});
    EXPECT_EQ(selectedIDs(*table), (QSet<QString>{catalogue::stale, catalogue::bare}));
    fixture.state().setSelection({});
    EXPECT_TRUE(selectedIDs(*table).isEmpty());

    // Set before the second table exists, so that table cannot learn of it from a change and has
    // to read the state when it is made.
    fixture.state().setSelection({catalogue::upToDate});
    auto second = makeTable();
    EXPECT_EQ(selectedIDs(*second), QSet<QString>{catalogue::upToDate});
}

TEST_F(AppTableTest, RowsWithTheSameAppsKeepSelectionCurrentRowAndScrolling)
{
    QList<AppRow> rows;
    for (int i = 10; i < 60; ++i)
        rows << versioned(QStringLiteral("%1.0").arg(i));
    setRows(rows);
    // Fifty rows in 300 pixels of height make sure that there is something to scroll.
    auto table = makeTable(QSize(900, 300));
    clickRow(*table, QStringLiteral("v30.0"));
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
    const int scroll = table->verticalScrollBar()->value();
    // If the table did not scroll, the comparison at the end would be 0 with 0 and prove nothing.
    ASSERT_GT(scroll, 0);

    // A trailing space gives every row new content while the ids and their order stay as they
    // were. The first cell is then checked for "v10.0 ", which shows that the update really
    // reached the table that kept its place.
    for (AppRow &row : rows)
        row.app.displayName += QStringLiteral(" ");
    setRows(rows);

    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("v10.0 "));
    EXPECT_EQ(selectedIDs(*table), QSet<QString>{QStringLiteral("v30.0")});
    EXPECT_EQ(table->currentIndex().data(AppTableModel::IdRole).toString(), QStringLiteral("v30.0"));
    EXPECT_EQ(table->verticalScrollBar()->value(), scroll);
}

TEST_F(AppTableTest, OtherAppsKeepTheStatesSelection)
{
    auto table = makeTable();
    clickRow(*table, catalogue::stale);
    clickRow(*table, catalogue::bare, Qt::ControlModifier);
    QList<AppRow> rows = fixture.state().rows();
    // One more id makes this a different list of apps, not an update of the same ones. The
    // selected ids are still in it and must stay selected in the state and in the view.
    rows << named(QStringLiteral("com.example.new"), QStringLiteral("New"));
    setRows(rows);
    EXPECT_EQ(fixture.state().selection(), (QSet<QString>{catalogue::stale, catalogue::bare}));
    EXPECT_EQ(selectedIDs(*table), (QSet<QString>{catalogue::stale, catalogue::bare}));
}

TEST_F(AppTableTest, ASearchKeepsHiddenSelectedAppsUntilTheUserSelectsAgain)
{
    auto table = makeTable();
    fixture.state().setSelection({catalogue::stale, catalogue::bare});
    // indexOf() gives the Version cell, so the row is looked up again in column 0 to read the name
    // to search for.
    const QString staleName = table->model()->index(indexOf(*table, catalogue::stale).row(), 0).data().toString();
    fixture.state().setSearchText(staleName);
    EXPECT_EQ(shownIDs(*table), QStringList{catalogue::stale});
    EXPECT_EQ(fixture.state().selection(), (QSet<QString>{catalogue::stale, catalogue::bare}));

    table->setFocus();
    // The delete key goes by the state's selection, so the app hidden by the search is handed over
    // together with the one still shown.
    QTest::keyClick(table.get(), Qt::Key_Delete);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(sorted(deleted.first()), sorted({catalogue::stale, catalogue::bare}));

    // A click by the user replaces the whole selection, the hidden app included; the search alone
    // did not.
    clickRow(*table, catalogue::stale);
    EXPECT_EQ(fixture.state().selection(), QSet<QString>{catalogue::stale});
}

// --- Context menu and delete command ----------------------------------------

AppRow fullyListed(const QString &id)
{
    // Each link has its own address, so a test can tell which menu item opened which: the track
    // link belongs to the App Store item, the seller link to the developer's website and the
    // artist link to the other apps.
    StoreListing store = listing(QStringLiteral("1.0"));
    store.trackViewURL = QUrl(QStringLiteral("https://apps.test/app/id1"));
    store.sellerURL = QUrl(QStringLiteral("https://maker.test/"));
    store.artistViewURL = QUrl(QStringLiteral("https://apps.test/developer/id2"));
    return rowOf(removableApp(id, QStringLiteral("Full")), StoreStatus::available(store));
}

// One link with each of three schemes. The file and javascript links must give no menu item, while
// the http link does, so the rule goes by scheme and is not limited to https.
AppRow localLinks(const QString &id)
{
    StoreListing store = listing(QStringLiteral("1.0"));
    store.trackViewURL = QUrl(QStringLiteral("file:///etc/passwd"));
    store.artistViewURL = QUrl(QStringLiteral("javascript:alert(1)"));
    store.sellerURL = QUrl(QStringLiteral("http://maker.test/"));
    return rowOf(removableApp(id, QStringLiteral("Local")), StoreStatus::available(store));
}

// item() and the expected lists compare whole texts, so the ellipsis at the end has to match as
// well.
const QString deleteText = QStringLiteral("Delete from Device\u2026");

// Four apps cover the menu's cases: "full" has every link, "local" only one that may be offered,
// "plain" no store data, and "kept" is made with false as its last argument, which leaves Delete
// disabled when it is selected. Nothing is selected at the start.
class ContextMenu : public AppTableTest
{
protected:
    void SetUp() override
    {
        AppTableTest::SetUp();
        setRows({fullyListed(QStringLiteral("full")), localLinks(QStringLiteral("local")),
                 named(QStringLiteral("plain"), QStringLiteral("Plain")),
                 rowOf(removableApp(QStringLiteral("kept"), QStringLiteral("Kept"), false))});
        table = makeTable();
    }

    // Asks the table for the menu instead of right-clicking, so no popup opens that would wait for
    // input. The caller owns the result, and the actions found in it live only as long as it does.
    std::unique_ptr<QMenu> menuFor(const QString &id)
    {
        return std::unique_ptr<QMenu>(table->contextMenuFor(indexOf(*table, id)));
    }

    QAction *item(QMenu &menu, const QString &text)
    {
        for (QAction *action : menu.actions()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }

    // Being a member of the derived class, it is destroyed before the fixture in the base class,
    // whose state and icon cache it uses.
    std::unique_ptr<AppTable> table;
};

TEST_F(ContextMenu, OffersTheStoreLinksForOneListedApp)
{
    const auto menu = menuFor(QStringLiteral("full"));
    EXPECT_EQ(actionTexts(*menu), (QStringList{deleteText, QStringLiteral("Open in App Store"),
                                               QStringLiteral("Developer Website"),
                                               QStringLiteral("More by This Developer")}));
    EXPECT_TRUE(item(*menu, deleteText)->isEnabled());
}

TEST_F(ContextMenu, LeavesOutLinksThatAreNotWebAddresses)
{
    EXPECT_EQ(actionTexts(*menuFor(QStringLiteral("local"))),
              (QStringList{deleteText, QStringLiteral("Developer Website")}));
}

TEST_F(ContextMenu, OffersOnlyDeleteForAnUncheckedAppOrSeveralApps)
{
    EXPECT_EQ(actionTexts(*menuFor(QStringLiteral("plain"))), QStringList{deleteText});
    // Although "full" has all its links, a menu for two selected apps offers none of them, and its
    // Delete hands over both ids whichever row was clicked.
    fixture.state().setSelection({QStringLiteral("full"), QStringLiteral("plain")});
    const auto menu = menuFor(QStringLiteral("full"));
    EXPECT_EQ(actionTexts(*menu), QStringList{deleteText});
    item(*menu, deleteText)->trigger();
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(sorted(deleted.first()), ids({"full", "plain"}));
}

TEST_F(ContextMenu, ARightClickKeepsTheSelectionAndItsDeleteRule)
{
    fixture.state().setSelection({QStringLiteral("kept")});
    clickRow(*table, QStringLiteral("plain"), {}, Qt::RightButton);
    EXPECT_EQ(fixture.state().selection(), QSet<QString>{QStringLiteral("kept")});
    EXPECT_EQ(selectedIDs(*table), QSet<QString>{QStringLiteral("kept")});

    // "plain" could be deleted by itself, but Delete goes by the selection, which is still "kept",
    // and so stays disabled.
    const auto menu = menuFor(QStringLiteral("plain"));
    EXPECT_FALSE(item(*menu, deleteText)->isEnabled());
}

TEST_F(ContextMenu, ItemsOpenTheirLinksAndHandOverTheRows)
{
    using Opened = RecordingWorkspace::Opened;
    const auto menu = menuFor(QStringLiteral("full"));
    item(*menu, QStringLiteral("Open in App Store"))->trigger();
    item(*menu, QStringLiteral("Developer Website"))->trigger();
    item(*menu, QStringLiteral("More by This Developer"))->trigger();
    EXPECT_EQ(fixture.workspace.opens(),
              (QList<Opened>{{QString(), QUrl(QStringLiteral("https://apps.test/app/id1"))},
                             {QString(), QUrl(QStringLiteral("https://maker.test/"))},
                             {QString(), QUrl(QStringLiteral("https://apps.test/developer/id2"))}}));
    // Only the default-browser path asks which browser handles web pages.
    EXPECT_EQ(fixture.workspace.probes().size(), 1);

    // Nothing is selected, so Delete takes the row that the menu was made for.
    item(*menu, deleteText)->trigger();
    EXPECT_EQ(deleted, QList<QStringList>{{QStringLiteral("full")}});
}

TEST_F(ContextMenu, ADoubleClickDoesNothing)
{
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                       table->visualRect(indexOf(*table, QStringLiteral("full"))).center());
    // Lets anything the double click may have queued run first; checking at once could miss an
    // action that comes later.
    flushQueuedEvents();
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_TRUE(fixture.workspace.opens().isEmpty());
    EXPECT_TRUE(fixture.workspace.openWiths().isEmpty());
}

TEST_F(AppTableTest, DeleteAndBackspaceHandOverTheSelection)
{
    auto table = makeTable();
    table->setFocus();
    // With nothing selected no signal comes at all, not one with an empty list.
    QTest::keyClick(table.get(), Qt::Key_Delete);
    EXPECT_TRUE(deleted.isEmpty());

    fixture.state().setSelection({catalogue::stale, catalogue::system});
    QTest::keyClick(table.get(), Qt::Key_Backspace);
    // The command gives the same list as the key, down to its order, and does not clear the
    // selection that the key had handed over before it.
    table->deleteSelection();
    ASSERT_EQ(deleted.size(), 2);
    EXPECT_EQ(sorted(deleted.at(0)), sorted({catalogue::stale, catalogue::system}));
    EXPECT_EQ(deleted.at(1), deleted.at(0));
}

// --- Cells through the model ----------------------------------------------

TEST_F(AppTableTest, TooltipsShowTheirTextLiterally)
{
    AppRow row = rowOf(removableApp(QStringLiteral("odd")),
                       StoreStatus::available(listing(QStringLiteral("2.0"))), Staleness::updateAvailable);
    // The version holds two traps. If the text were filled in one argument after another, "%2"
    // would be replaced by the store's version 2.0; and shown as rich text, "<b>" would vanish as
    // a tag. Both must come out as typed.
    row.app.version = QStringLiteral("1.0%2<b>");
    setRows({row});
    auto table = makeTable();
    const QModelIndex version = indexOf(*table, QStringLiteral("odd"), AppColumn::version);
    EXPECT_EQ(shownTooltip(version.data(Qt::ToolTipRole).toString()),
              QStringLiteral("Installed 1.0%2<b>; the App Store has 2.0"));
    EXPECT_EQ(indexOf(*table, QStringLiteral("odd"), AppColumn::size).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(version.flags() & Qt::ItemIsEditable);
}

// The delegate paints the badge and the arrow from these roles alone.
TEST_F(AppTableTest, StatusAndUpdateVersionComeThroughRoles)
{
    // The installed version is always 1.0, so the store version alone decides whether there is an
    // update to show.
    const auto withStore = [](const char *id, const char *storeVersion, Staleness status) {
        InstalledApp app = removableApp(QString::fromLatin1(id));
        app.version = QStringLiteral("1.0");
        return rowOf(app, StoreStatus::available(listing(QString::fromLatin1(storeVersion))), status);
    };
    setRows({withStore("newer", "2.0", Staleness::updateAvailable), withStore("same", "1.0", Staleness::stale)});
    auto table = makeTable();
    const auto data = [&](const char *id, AppColumn column, int role) {
        return indexOf(*table, QString::fromLatin1(id), column).data(role);
    };
    EXPECT_EQ(data("newer", AppColumn::version, AppTableModel::UpdateVersionRole).toString(), QStringLiteral("2.0"));
    // The store has the version that is installed, so the role is empty even though the app has a
    // listing.
    EXPECT_TRUE(data("same", AppColumn::version, AppTableModel::UpdateVersionRole).isNull());
    EXPECT_EQ(data("newer", AppColumn::status, AppTableModel::StatusRole).value<Staleness>(),
              Staleness::updateAvailable);
    EXPECT_EQ(data("same", AppColumn::status, AppTableModel::StatusRole).value<Staleness>(), Staleness::stale);
}

TEST_F(AppTableTest, RunsOnFollowsTheSelectedDevice)
{
    fixture.setExtras(true);
    auto table = makeTable();
    // Looked up anew at each call, because the rows are replaced during the test and an index kept
    // from before would no longer hold.
    const auto runsOn = [&] {
        return indexOf(*table, catalogue::iPhoneOnly, AppColumn::deviceFamily).data().toString();
    };
    EXPECT_EQ(runsOn(), QStringLiteral("iPhone only"));
    // What the view is told at the moment the device changes, before the
    // state swaps in the new device's rows: the column alone, every row of
    // it, with the new text already in place.
    const QAbstractItemModel *model = table->tableModel();
    // Filled in while the signal is being delivered. Reading the row count and the text afterwards
    // would show the new device's rows, not what the view was told at that moment.
    struct Change {
        QModelIndex from;
        QModelIndex to;
        int rows;
        QString runsOn;
    };
    QList<Change> changes;
    QObject::connect(model, &QAbstractItemModel::dataChanged, table.get(),
                     [&](const QModelIndex &from, const QModelIndex &to) {
                         changes.append({from, to, model->rowCount(), runsOn()});
                     });
    // The device ids take turns so that each step changes the text: the plain text at the start,
    // compatibility mode on an iPad, plain on an iPhone, an iPad again, then plain for an id that
    // no device has.
    const std::vector<std::pair<QString, QString>> cases = {
        {devices::adasIPad, QStringLiteral("iPhone only \u00B7 compatibility mode")},
        {devices::iPhone16, QStringLiteral("iPhone only")},
        {devices::iPadAir, QStringLiteral("iPhone only \u00B7 compatibility mode")},
        {QStringLiteral("gone"), QStringLiteral("iPhone only")},
    };
    for (const auto &[device, expected] : cases) {
        SCOPED_TRACE(device.toStdString());
        changes.clear();
        fixture.state().setSelectedDeviceID(device);
        // Other changes may be announced at the same moment, so the one that covers just this
        // column is picked out.
        const auto change = std::find_if(changes.cbegin(), changes.cend(), [](const Change &c) {
            return c.from.column() == int(AppColumn::deviceFamily) && c.to.column() == int(AppColumn::deviceFamily);
        });
        ASSERT_NE(change, changes.cend()) << "no change of the device-family column alone";
        EXPECT_EQ(change->from.row(), 0);
        EXPECT_EQ(change->to.row(), change->rows - 1);
        EXPECT_EQ(change->runsOn, expected);

        // Lets the device change finish, then puts the catalogue back, so the app is there to be
        // read and its text is checked on newly set rows too.
        fixture.settle();
        internals(fixture.state()).setRows(catalogueRows(fixture.now()));
        EXPECT_EQ(runsOn(), expected);
    }
}

// --- Column layout -----------------------------------------------------------

TEST_F(AppTableTest, ATableWithNoStoredLayoutWritesNothing)
{
    // Making a table and giving it rows must not count as a change of the layout by the user, or
    // the defaults of that day would be stored and fixed for good. 280 is the width Name starts
    // with.
    auto table = makeTable();
    setRows({named(QStringLiteral("x"))});
    EXPECT_FALSE(fixture.state().userDefaults().contains(ColumnCustomizationStore::key()));
    EXPECT_EQ(table->horizontalHeader()->sectionSize(0), 280);
    EXPECT_TRUE(table->horizontalHeader()->isSectionHidden(int(AppColumn::developer)));
}

TEST_F(AppTableTest, TheLayoutComesBackInANewTable)
{
    const int status = int(AppColumn::status);
    const int size = int(AppColumn::size);
    const int version = int(AppColumn::version);
    const int latest = int(AppColumn::latestRelease);
    {
        // The scope ends the first table, so what the second one shows can only come from the
        // stored layout.
        auto table = makeTable();
        QHeaderView *header = table->horizontalHeader();
        showColumn(*table, AppColumn::status, false);
        header->moveSection(header->visualIndex(size), 0);
        header->resizeSection(version, 150);
        // The width is set before the column is hidden. A hidden section reports a width of 0, so
        // the 170 has to be stored apart from what the header says, and it comes back once the
        // column is shown again.
        header->resizeSection(latest, 170);
        showColumn(*table, AppColumn::latestRelease, false);
    }
    EXPECT_EQ(ColumnCustomizationStore::load(fixture.state().userDefaults()).columns.size(), appColumnCount);

    auto table = makeTable();
    QHeaderView *header = table->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(status));
    EXPECT_TRUE(header->isSectionHidden(latest));
    EXPECT_EQ(header->visualIndex(size), 0);
    // Size moved to the front, which pushes Name from place 0 to place 1.
    EXPECT_EQ(header->visualIndex(0), 1);
    EXPECT_EQ(header->sectionSize(version), 150);
    showColumn(*table, AppColumn::latestRelease);
    EXPECT_EQ(header->sectionSize(latest), 170);
}

TEST_F(AppTableTest, AResizeBelowTheMinimumSnapsBack)
{
    auto table = makeTable();
    QHeaderView *header = table->horizontalHeader();
    // 30 is under the 90 that this column may have at least. The header goes back to 90, and the
    // layout must store 90 as well, not the width the user dragged to.
    header->resizeSection(int(AppColumn::version), 30);
    EXPECT_EQ(header->sectionSize(int(AppColumn::version)), 90);
    const ColumnLayout saved = ColumnCustomizationStore::load(fixture.state().userDefaults());
    ASSERT_EQ(saved.columns.size(), appColumnCount);
    EXPECT_EQ(saved.columns.at(int(AppColumn::version)).width, 90);
}

TEST_F(AppTableTest, TheColumnMenuListsEveryColumnAndKeepsNameShown)
{
    auto table = makeTable();
    const std::unique_ptr<QMenu> menu(table->columnMenu());
    ASSERT_EQ(menu->actions().size(), appColumnCount);
    QAction *name = menu->actions().at(0);
    EXPECT_EQ(name->text(), QStringLiteral("Name"));
    EXPECT_TRUE(name->isChecked());
    // Name is listed but its item is disabled, so the menu offers no way to hide it.
    EXPECT_FALSE(name->isEnabled());
    EXPECT_EQ(menu->actions().at(int(AppColumn::deviceFamily))->text(), QStringLiteral("Runs on"));
    EXPECT_FALSE(menu->actions().at(int(AppColumn::deviceFamily))->isChecked());
    EXPECT_TRUE(menu->actions().at(int(AppColumn::status))->isChecked());
}

// The stored entry asks for Name to be hidden and 10 wide. It is shown all the same, at its
// minimum of 220, and not at the 280 used when nothing is stored.
TEST_F(AppTableTest, AStoredLayoutThatHidesNameStillShowsIt)
{
    fixture.state().userDefaults().setValue(
        ColumnCustomizationStore::key(),
        QByteArray(R"({"columns":[{"id":"name","position":3,"visible":false,"width":10}]})"));
    auto table = makeTable();
    EXPECT_FALSE(table->horizontalHeader()->isSectionHidden(0));
    EXPECT_EQ(table->horizontalHeader()->sectionSize(0), 220);
}

class AbsurdNameWidth : public AppTableTest, public ::testing::WithParamInterface<qint64> {};

// Widths no header can take, or none a column may have: the Name column
// still shows at least at its minimum, within what the header allows.
TEST_P(AbsurdNameWidth, StillShowsNameAtItsMinimumOrMore)
{
    // The placeholder stands twice under the same number, so one arg() call gives both columns the
    // tested width.
    fixture.state().userDefaults().setValue(
        ColumnCustomizationStore::key(),
        QStringLiteral(R"({"columns":[{"id":"version","position":0,"visible":true,"width":%1},)"
                       R"({"id":"name","position":1,"visible":true,"width":%1}]})")
            .arg(GetParam())
            .toUtf8());
    auto table = makeTable();
    QHeaderView *header = table->horizontalHeader();

    EXPECT_FALSE(header->isSectionHidden(int(AppColumn::name)));
    EXPECT_GE(header->sectionSize(int(AppColumn::name)), 220);
    EXPECT_LE(header->sectionSize(int(AppColumn::name)), header->maximumSectionSize());
    EXPECT_GE(header->sectionSize(int(AppColumn::version)), 90);
    // No wider than the screen, so the columns after it stay in reach.
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    EXPECT_LE(header->sectionSize(int(AppColumn::name)), std::max(screen, 220));
    EXPECT_LE(header->sectionSize(int(AppColumn::version)), std::max(screen, 90));
}

// The values are the largest int, a width that fits an int but no screen, one far beyond int that
// would wrap if cut down carelessly, then zero, a negative one and the smallest int.
INSTANTIATE_TEST_SUITE_P(AppTable, AbsurdNameWidth,
                         ::testing::Values(qint64(std::numeric_limits<int>::max()), qint64(5'000'000),
                                           qint64(std::numeric_limits<qint64>::max()), qint64(0), qint64(-1),
                                           qint64(std::numeric_limits<int>::min())));

// --- Starting afresh -----------------------------------------------------------

// What a table shows that the user or the stored layout decides; equal for a
// table started afresh and a new one over the same state.
struct TableLook {
    int sortColumn;
    Qt::SortOrder sortOrder;
    QStringList rows;
    QSet<QString> selected;
    bool hasCurrent;
    int verticalScroll;
    int horizontalScroll;
    ColumnLayout columns;
    // Per logical column: hidden, visual index and, when shown, its width.
    QList<std::tuple<bool, int, int>> sections;
    // The row the first Down key makes current and selected.
    QString afterDown;

    // Compares every field, so a field added here takes part in the comparison of old and new
    // tables without further code.
    bool operator==(const TableLook &) const = default;
};

// Leaves out the columns and sections and gives only the number of selected rows. Two looks that
// print alike and still differ, differ in one of those.
void PrintTo(const TableLook &look, std::ostream *os)
{
    *os << "sort " << look.sortColumn << (look.sortOrder == Qt::AscendingOrder ? " up" : " down") << ", rows "
        << look.rows.join(u' ').toStdString() << ", " << look.selected.size() << " selected, current "
        << look.hasCurrent << ", scrolled " << look.verticalScroll << '/' << look.horizontalScroll << ", after Down "
        << look.afterDown.toStdString();
}

// Reads without changing anything. The row after the Down key stays empty here, and
// lookWithFirstDown() fills it in.
TableLook lookOf(AppTable &table)
{
    QHeaderView *header = table.horizontalHeader();
    TableLook look{header->sortIndicatorSection(), header->sortIndicatorOrder(), shownIDs(table),
                   selectedIDs(table), table.currentIndex().isValid(), table.verticalScrollBar()->value(),
                   table.horizontalScrollBar()->value(), table.columnLayout(), {}, {}};
    for (int logical = 0; logical < appColumnCount; ++logical) {
        const bool hidden = header->isSectionHidden(logical);
        // Hidden columns count as 0 wide but keep their visual index, so their place among the
        // others is still compared.
        look.sections.append({hidden, header->visualIndex(logical), hidden ? 0 : header->sectionSize(logical)});
    }
    return look;
}

// The look, then the first Down key from the keyboard focus; the key
// changes the selection, so it comes last.
TableLook lookWithFirstDown(AppTable &table)
{
    TableLook look = lookOf(table);
    table.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&table, Qt::Key_Down);
    look.afterDown = table.currentIndex().data(AppTableModel::IdRole).toString();
    return look;
}

struct AfreshCase {
    std::string name;
    // What happens while the table shows, then while it is hidden.
    std::function<void(AppTable &, ViewFixture &)> shown;
    // Does nothing by default, so a case that only acts on the visible table can leave it out.
    std::function<void(ViewFixture &)> hidden = [](ViewFixture &) {};
};

void PrintTo(const AfreshCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartingAfresh : public AppTableTest, public testing::WithParamInterface<AfreshCase> {};

// Fifty rows in a small table, so that it scrolls both ways.
constexpr QSize kSmall(600, 300);

// The ids run from v10.0 to v59.0. With two digits throughout, the order is the same whether they
// are read as text or as numbers.
QList<AppRow> manyRows()
{
    QList<AppRow> rows;
    for (int i = 10; i < 60; ++i)
        rows << versioned(QStringLiteral("%1.0").arg(i));
    return rows;
}

TEST_P(StartingAfresh, LooksAndActsAsANewTable)
{
    setRows(manyRows());
    auto table = makeTable(kSmall);
    GetParam().shown(*table, fixture);
    table->hide();
    GetParam().hidden(fixture);
    // Called while the table is hidden, after the state and the stored layout have had their
    // chance to change, and before it is shown again.
    table->startAfresh();
    showAndActivate(*table);
    const TableLook reused = lookWithFirstDown(*table);
    table->hide();

    // The Down key above wrote its row to the state; the new table starts
    // from the selection before it.
    fixture.state().setSelection(reused.selected);
    // The same size as the reused table, since the scroll positions and column widths are
    // compared.
    auto fresh = makeTable(kSmall);
    const TableLook expected = lookWithFirstDown(*fresh);
    EXPECT_EQ(reused, expected);
    // Equality alone would also hold if both tables started wrongly sorted, so the starting order
    // is checked by itself.
    EXPECT_EQ(expected.sortColumn, int(AppColumn::name));
    EXPECT_EQ(expected.sortOrder, Qt::AscendingOrder);
}

INSTANTIATE_TEST_SUITE_P(
    AppTable, StartingAfresh,
    ::testing::Values(
        AfreshCase{"sorted by version descending",
                   [](AppTable &table, ViewFixture &) {
                       clickHeader(table, AppColumn::version);
                       clickHeader(table, AppColumn::version);
                   }},
        AfreshCase{"scrolled both ways with a current row",
                   [](AppTable &table, ViewFixture &) {
                       // The click gives the table a current and a selected row; the scroll bars
                       // then go to their far ends. The assertions make sure that there was
                       // something to reset. In a lambda they leave only the lambda, so the test
                       // goes on after a failure.
                       clickRow(table, QStringLiteral("v30.0"));
                       table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
                       table.horizontalScrollBar()->setValue(table.horizontalScrollBar()->maximum());
                       ASSERT_GT(table.verticalScrollBar()->value(), 0);
                       ASSERT_GT(table.horizontalScrollBar()->value(), 0);
                   }},
        AfreshCase{"columns the user changed",
                   [](AppTable &table, ViewFixture &) {
                       QHeaderView *header = table.horizontalHeader();
                       showColumn(table, AppColumn::status, false);
                       header->moveSection(header->visualIndex(int(AppColumn::size)), 0);
                       header->resizeSection(int(AppColumn::version), 150);
                   }},
        AfreshCase{"a layout stored while hidden",
                   [](AppTable &, ViewFixture &) {},
                   [](ViewFixture &fixture) {
                       // Written straight to the store, past the hidden table, which must
                       // therefore read the layout again when it starts afresh instead of going by
                       // its own columns.
                       ColumnLayout layout;
                       layout.columns = {{QStringLiteral("developer"), true, 200, 0},
                                         {QStringLiteral("name"), true, 300, 1},
                                         {QStringLiteral("status"), false, 120, 2}};
                       ColumnCustomizationStore::save(fixture.state().userDefaults(), layout);
                   }},
        AfreshCase{"rows and selection changed while hidden",
                   [](AppTable &table, ViewFixture &) { clickRow(table, QStringLiteral("v12.0")); },
                   [](ViewFixture &fixture) {
                       QList<AppRow> rows = manyRows();
                       // Takes out v15.0, as the ids start at 10. The state then has other rows
                       // and another selection than the v12.0 clicked before.
                       rows.removeAt(5);
                       internals(fixture.state()).setRows(rows);
                       fixture.state().setSelection({QStringLiteral("v40.0"), QStringLiteral("v41.0")});
                   }}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- Keys ----------------------------------------------------------------------

// The table gets the keyboard focus with or without a selected row, then
// these keys are pressed.
struct KeysCase {
    std::string name;
    QSet<QString> selectedBefore;
    QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys;
    QString current;
    QSet<QString> selected;
};

void PrintTo(const KeysCase &c, std::ostream *os)
{
    *os << c.name;
}

class TableKeys : public AppTableTest, public testing::WithParamInterface<KeysCase>
{
};

TEST_P(TableKeys, MoveAndSelectByRows)
{
    const KeysCase &c = GetParam();
    setRows(manyRows());
    // Set before the table is made, so the table starts with that row as the one the keys move
    // from.
    fixture.state().setSelection(c.selectedBefore);
    auto table = makeTable(kSmall);
    table->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return table->hasFocus(); }));
    // The keyboard focus has set a current cell, whose column must be the same after the keys. In
    // a plain QTableView, Home and End move to the first or last column of the row; here they have
    // to move between rows.
    const int column = table->currentIndex().column();
    EXPECT_EQ(fixture.state().selection(), c.selectedBefore) << "the focus alone selects nothing";

    for (const auto &[key, modifiers] : c.keys)
        QTest::keyClick(table.get(), key, modifiers);

    EXPECT_EQ(table->currentIndex().data(AppTableModel::IdRole).toString(), c.current);
    EXPECT_EQ(table->currentIndex().column(), column) << "rows, not columns";
    EXPECT_EQ(table->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(fixture.state().selection(), c.selected);
}

// These match the first and last id made by manyRows() in the order of Name ascending, which a new
// table uses.
const QString firstRow = QStringLiteral("v10.0");
const QString lastRow = QStringLiteral("v59.0");

// With nothing selected, the first Down or Up selects the first row instead of moving on from it,
// so it takes a second Down to reach v11.0. With v30.0 selected, Down goes to v31.0. End and
// Ctrl+End do the same, as do Home and Ctrl+Home. Shift+End from v57.0 extends the selection over
// v58.0 to v59.0, and the last row becomes current.
INSTANTIATE_TEST_SUITE_P(
    AppTable, TableKeys,
    ::testing::Values(
        KeysCase{"Down selects the first row", {}, {{Qt::Key_Down, {}}}, firstRow, {firstRow}},
        KeysCase{"Up selects the first row", {}, {{Qt::Key_Up, {}}}, firstRow, {firstRow}},
        KeysCase{"a second Down the second row", {}, {{Qt::Key_Down, {}}, {Qt::Key_Down, {}}},
                 QStringLiteral("v11.0"), {QStringLiteral("v11.0")}},
        KeysCase{"Down from the selected row", {QStringLiteral("v30.0")}, {{Qt::Key_Down, {}}},
                 QStringLiteral("v31.0"), {QStringLiteral("v31.0")}},
        KeysCase{"End the last row", {}, {{Qt::Key_End, {}}}, lastRow, {lastRow}},
        KeysCase{"Home after End the first row", {}, {{Qt::Key_End, {}}, {Qt::Key_Home, {}}}, firstRow, {firstRow}},
        KeysCase{"Ctrl+End the last row", {QStringLiteral("v30.0")}, {{Qt::Key_End, Qt::ControlModifier}},
                 lastRow, {lastRow}},
        KeysCase{"Ctrl+Home the first row", {QStringLiteral("v30.0")}, {{Qt::Key_Home, Qt::ControlModifier}},
                 firstRow, {firstRow}},
        KeysCase{"Shift+End selects to the last row", {QStringLiteral("v57.0")}, {{Qt::Key_End, Qt::ShiftModifier}},
                 lastRow, {QStringLiteral("v57.0"), QStringLiteral("v58.0"), lastRow}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// The colour at the middle of the current row, `below` pixels under its
// top edge: on the edge a plain row's ring, 2 below it a selected row's.
QColor topEdgeOfCurrentRow(AppTable &table, int below = 0)
{
    const QImage image = table.viewport()->grab().toImage();
    const QRect cell = table.visualRect(table.currentIndex());
    // The cell only gives the height to look at; the point is taken at half the width of the
    // viewport, because the ring runs along the whole row.
    return image.pixelColor(table.viewport()->width() / 2, cell.top() + below);
}

TEST_F(AppTableTest, TheCurrentRowShowsWhileTheKeyboardHasTheFocus)
{
    setRows(manyRows());
    auto table = makeTable(kSmall);
    // Taken from the active colour group, since the table's window is active while these checks
    // run.
    const QColor highlight = table->palette().color(QPalette::Active, QPalette::Highlight);

    table->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return table->hasFocus(); }));
    EXPECT_TRUE(table->marksCurrentRow());
    EXPECT_EQ(topEdgeOfCurrentRow(*table), highlight) << "drawn before any row is selected";

    // A click shows its row by the selection alone; the next key marks it.
    clickRow(*table, QStringLiteral("v12.0"));
    const QColor highlightedText = table->palette().color(QPalette::Active, QPalette::HighlightedText);
    EXPECT_FALSE(table->marksCurrentRow());
    EXPECT_NE(topEdgeOfCurrentRow(*table, 2), highlightedText);
    QTest::keyClick(table.get(), Qt::Key_Down);
    EXPECT_TRUE(table->marksCurrentRow());
    EXPECT_EQ(topEdgeOfCurrentRow(*table, 2), highlightedText);

    // The row is still current and selected after this; only its ring goes, as there are no keys
    // for it to guide.
    table->clearFocus();
    ASSERT_TRUE(spinUntil([&] { return !table->hasFocus(); }));
    EXPECT_FALSE(table->marksCurrentRow());
    EXPECT_NE(topEdgeOfCurrentRow(*table, 2), highlightedText);
}

// --- Icons ---------------------------------------------------------------------

AppRow withArtwork(const QString &id, const QUrl &url)
{
    StoreListing store = listing(QStringLiteral("1.0"));
    store.artworkURL60 = url;
    return rowOf(removableApp(id), StoreStatus::available(store));
}

// Follows one image shared by three rows and one that fails. Requests come from setting the list,
// so the counts rise with each list update and not with rows, repaints or failures.
TEST_F(AppTableTest, IconsLoadOncePerListUpdateAndNeverFromPainting)
{
    const QUrl shared(QStringLiteral("https://icons.test/shared.png"));
    const QUrl failing(QStringLiteral("https://icons.test/failing.png"));
    Gate gate;
    fixture.fetcher->answer(shared, iconPng(Qt::red));
    // Held back until the spy below is in place, so that the change the loaded image causes cannot
    // be missed. The failing address never gets an answer set, which makes its download fail.
    fixture.fetcher->hold(shared, &gate);
    QList<AppRow> rows = {withArtwork(QStringLiteral("a"), shared), withArtwork(QStringLiteral("b"), shared),
                          withArtwork(QStringLiteral("c"), shared), withArtwork(QStringLiteral("d"), failing)};
    setRows(rows);
    auto table = makeTable();
    QSignalSpy changes(table->tableModel(), &QAbstractItemModel::dataChanged);
    gate.open();
    spinUntil([&] { return fixture.icons.cached(shared) && !fixture.icons.isInFlight(failing); });
    EXPECT_EQ(fixture.fetcher->callCount(shared), 1);
    EXPECT_EQ(fixture.fetcher->callCount(failing), 1);

    // The loaded image marks exactly the Name cells that show it.
    QSet<int> changedRows;
    for (const QList<QVariant> &change : changes) {
        const auto from = change.at(0).value<QModelIndex>();
        const auto to = change.at(1).value<QModelIndex>();
        EXPECT_EQ(from.column(), int(AppColumn::name));
        EXPECT_EQ(to.column(), int(AppColumn::name));
        EXPECT_EQ(change.at(2).value<QList<int>>(), QList<int>{AppTableModel::ArtworkRole});
        // Neighbouring rows may be announced one by one or as a range, so the ranges are spread
        // into a set of rows before comparing.
        for (int row = from.row(); row <= to.row(); ++row)
            changedRows.insert(row);
    }
    EXPECT_EQ(changedRows, (QSet<int>{0, 1, 2}));
    // What those cells paint now; the failed download leaves the placeholder.
    const auto artwork = [&](int row) {
        return table->tableModel()->index(row, int(AppColumn::name)).data(AppTableModel::ArtworkRole);
    };
    EXPECT_FALSE(artwork(0).value<QImage>().isNull());
    EXPECT_TRUE(artwork(3).isNull());

    // The row whose download failed still has no image, and painting it twice must not ask for it:
    // the total stays at two calls, one for each address.
    table->grab();
    table->grab();
    flushQueuedEvents();
    EXPECT_EQ(fixture.fetcher->calls().size(), 2);

    // The same apps again, as a refresh sets them: the failure was not
    // remembered, the image was.
    for (AppRow &row : rows)
        row.app.version = QStringLiteral("1.1");
    setRows(rows);
    spinUntil([&] { return !fixture.icons.isInFlight(failing); });
    EXPECT_EQ(fixture.fetcher->callCount(shared), 1);
    EXPECT_EQ(fixture.fetcher->callCount(failing), 2);
}

// Many rows, each with artwork of its own, named so that Name ascending
// keeps them in the order made.
QList<AppRow> rowsWithOwnArtwork(int count, std::shared_ptr<RecordingIconFetcher> fetcher)
{
    QList<AppRow> rows;
    for (int i = 0; i < count; ++i) {
        // Padded to four digits, so number 7 becomes app0007.
        const QString id = QStringLiteral("app%1").arg(i, 4, 10, QLatin1Char('0'));
        const QUrl url(QStringLiteral("https://icons.test/%1.png").arg(id));
        fetcher->answer(url, iconPng(Qt::green, 60));
        rows << withArtwork(id, url);
    }
    return rows;
}

QUrl artworkAtRow(const AppTable &table, int row)
{
    // The view's row is a place in the sorted order, while rowAt() counts in the source, so it has
    // to be mapped first. The row must have artwork, since the address is read without a check.
    const QModelIndex source = table.sortProxy()->mapToSource(table.model()->index(row, 0));
    return *artworkURL(table.tableModel()->rowAt(source.row()));
}

// The rows a table shows, with the few around them that load early.
QSet<QUrl> artworkNear(const AppTable &table, int margin)
{
    const int top = table.rowAt(0);
    int bottom = table.rowAt(table.viewport()->height() - 1);
    // rowAt() gives -1 below the last row, which happens when the rows do not fill the viewport;
    // the last row is then the bottom. The loop also keeps the margin within the list: with rows 0
    // to 12 in view and a margin of 20, it covers 0 to 32.
    if (bottom < 0)
        bottom = table.model()->rowCount() - 1;
    QSet<QUrl> urls;
    for (int row = std::max(0, top - margin); row <= std::min(table.model()->rowCount() - 1, bottom + margin); ++row)
        urls.insert(artworkAtRow(table, row));
    return urls;
}

TEST_F(AppTableTest, IconsLoadForTheRowsOnScreenAndThoseScrolledTo)
{
    setRows(rowsWithOwnArtwork(300, fixture.fetcher));
    auto table = makeTable(QSize(1000, 400));
    const QUrl first = artworkAtRow(*table, 0);
    const QUrl last = artworkAtRow(*table, 299);
    ASSERT_TRUE(spinUntil([&] { return fixture.icons.cached(first).has_value(); }));
    // The first icon being there does not mean the rest have been asked for, so this waits until
    // nothing is queued or running before it counts.
    spinUntil([&] { return fixture.icons.queued() == 0 && fixture.icons.running() == 0; });
    const QSet<QUrl> nearTop = artworkNear(*table, 20);
    QSet<QUrl> asked(fixture.fetcher->calls().cbegin(), fixture.fetcher->calls().cend());
    EXPECT_GT(asked.size(), 5);
    // Checks an upper bound: whatever was asked for lies on screen or within 20 rows of it. Fewer
    // rows loaded early would pass as well.
    EXPECT_TRUE(nearTop.contains(asked)) << asked.size() << " icons asked for";
    EXPECT_EQ(fixture.fetcher->callCount(last), 0);
    // The row's cell paints the image it loaded.
    EXPECT_FALSE(table->model()->index(0, int(AppColumn::name)).data(AppTableModel::ArtworkRole).isNull());

    table->scrollToBottom();
    ASSERT_TRUE(spinUntil([&] { return fixture.icons.cached(last).has_value(); }));
    EXPECT_EQ(fixture.fetcher->callCount(last), 1);
    EXPECT_EQ(fixture.fetcher->callCount(first), 1) << "an icon loaded once is not asked for again";
    // Half of the 300 rows is far more than both ends of the list need, but less than loading
    // everything in between would take.
    EXPECT_LT(fixture.fetcher->calls().size(), 150) << "the rows between were scrolled past, not shown";
}

TEST_F(AppTableTest, IconsScrolledPastBeforeTheirDownloadStartsAreNotAskedFor)
{
    QList<AppRow> rows = rowsWithOwnArtwork(300, fixture.fetcher);
    // Every download waits, so the table's requests pile up behind the few
    // that run.
    Gate gate;
    for (const AppRow &row : std::as_const(rows))
        fixture.fetcher->hold(*artworkURL(row), &gate);
    setRows(rows);
    auto table = makeTable(QSize(1000, 400));
    // As no download can finish, the number waiting stops at the cache's limit, and the other
    // requests have to queue.
    ASSERT_TRUE(spinUntil([&] { return fixture.fetcher->waiting() == IconCache::maxRunning; }));
    EXPECT_GT(fixture.icons.queued(), 0);
    const QUrl last = artworkAtRow(*table, 299);
    table->scrollToBottom();
    // The gate may open only once the table has asked for the bottom rows. Opened earlier, the
    // queued icons of the top rows could start and be counted below.
    ASSERT_TRUE(spinUntil([&] { return fixture.icons.isInFlight(last); }));
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return fixture.icons.cached(last).has_value(); }));
    spinUntil([&] { return fixture.icons.queued() == 0 && fixture.icons.running() == 0; });
    const QSet<QUrl> bottom = artworkNear(*table, 20);
    // The ones that had started finish; those only queued went back.
    qsizetype elsewhere = 0;
    for (const QUrl &url : fixture.fetcher->calls())
        elsewhere += bottom.contains(url) ? 0 : 1;
    // Downloads for rows not near the bottom are just those that were running when the table
    // scrolled, which fill the limit exactly. The fetcher was never called for the ones still
    // queued then.
    EXPECT_EQ(elsewhere, IconCache::maxRunning);

    // Scrolling back asks again for what went back.
    table->scrollToTop();
    // Row 10 was near the top at the start. If its request only waited in the queue then, it never
    // reached the fetcher, so one call in all is enough to load it now.
    const QUrl tenth = artworkAtRow(*table, 10);
    ASSERT_TRUE(spinUntil([&] { return fixture.icons.cached(tenth).has_value(); }));
    EXPECT_EQ(fixture.fetcher->callCount(tenth), 1);
}

TEST_F(AppTableTest, TheTableAndAnIconViewShareOneDownload)
{
    const QUrl url(QStringLiteral("https://icons.test/shared-60.png"));
    Gate gate;
    fixture.fetcher->answer(url, iconPng(Qt::red, 60));
    fixture.fetcher->hold(url, &gate);
    setRows({withArtwork(QStringLiteral("a"), url)});
    auto table = makeTable();
    // The table's download must be under way before the icon view asks, so that the view joins a
    // running download instead of starting the first one.
    ASSERT_TRUE(spinUntil([&] { return fixture.fetcher->waiting() == 1; }));
    // The delete sheet's and the inspector's icons are such views.
    AppIconView sheetIcon(fixture.icons, 20);
    sheetIcon.setUrl(url);
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return sheetIcon.hasImage(); }));
    EXPECT_EQ(fixture.fetcher->callCount(url), 1);
    const QImage shown = table->model()->index(0, int(AppColumn::name)).data(AppTableModel::ArtworkRole).value<QImage>();
    // The picture is 60 pixels wide and the other view was made for 20, yet the table's model
    // gives it at the table's own 28.
    EXPECT_EQ(shown.size(), QSize(28, 28)) << "kept at the size the table draws it";
}

} // namespace
