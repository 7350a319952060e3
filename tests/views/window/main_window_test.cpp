/*
 * Drives a MainWindow over a ViewFixture with a fake device and checks what the user meets: the
 * page, banner, toolbar, focus, pills and delete dialogs. Tests change the fixture's state or send
 * keys, let queued work run with spinUntil, settle or flushQueuedEvents, and then look at the
 * widgets. The helper functions search the window anew on each call, because pages, sheets and
 * alerts come and go within a test. Most parameterised cases pair a situation with the outcome
 * expected from it.
 */
#include "app_inspector.h"
#include "app_table.h"
#include "app_table_columns.h"
#include "app_table_model.h"
#include "column_customization_store.h"
#include "app_updater.h"
#include "case_name.h"
#include "delete_sheet.h"
#include "empty_state_view.h"
#include "fake_updater_backend.h"
#include "main_window.h"
#include "plain_label.h"
#include "spin_until.h"
#include "status_tabs.h"
#include "tab_pill.h"
#include "view_catalogue.h"
#include "view_checks.h"
#include "view_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <ostream>

#include <stdexcept>

using namespace brindlecap;
using namespace brindlecap::test;
using namespace std::chrono_literals;

namespace {

// The tooltip expected while the state has no status line to show in its place.
const QString kRefreshHelp = QStringLiteral("Read the device again and ask the App Store again");

// Looks actions up by their symbol property, because a text can change with the state: the trash
// action reads "Delete app" or "Delete apps". A missing symbol is recorded as a failure, but the
// test runs on with a null pointer, so callers need the action to exist.
QAction *toolbarAction(MainWindow &window, const QString &symbol)
{
    for (QAction *action : window.findChild<QToolBar *>()->actions()) {
        if (action->property("symbol").toString() == symbol)
            return action;
    }
    ADD_FAILURE() << "no toolbar action " << symbol.toStdString();
    return nullptr;
}

QAction *refreshAction(MainWindow &w)
{
    return toolbarAction(w, QStringLiteral("arrow.clockwise"));
}

QAction *deleteAction(MainWindow &w)
{
    return toolbarAction(w, QStringLiteral("trash"));
}

QAction *inspectorAction(MainWindow &w)
{
    return toolbarAction(w, QStringLiteral("sidebar.trailing"));
}

// The empty page's id, or "table".
QString page(MainWindow &window)
{
    // Reads the page from the stack's current widget, so it tells what is in front and not merely
    // what exists.
    QWidget *current = window.findChild<QStackedWidget *>(QStringLiteral("content"))->currentWidget();
    if (auto *empty = qobject_cast<EmptyStateView *>(current))
        return empty->content().id;
    // The table counts only if it is the page in front. Testing current first keeps an empty stack
    // from matching a null table().
    if (current && current == window.table())
        return QStringLiteral("table");
    // Neither kind of page: the mark equals no expected id, so the comparison fails and shows it.
    return QStringLiteral("?");
}

// Returns the row whether it is shown or hidden; callers check its visibility themselves.
QWidget *bannerRow(MainWindow &window)
{
    return window.findChild<QWidget *>(QStringLiteral("bannerRow"));
}

QString subtitle(MainWindow &window)
{
    return window.findChild<QLabel *>(QStringLiteral("subtitle"))->text();
}

QAbstractButton *buttonWithText(QWidget *parent, const QString &text)
{
    // Visibility is asked relative to the parent, so a button can match even while the parent
    // itself is hidden. A button hidden within the parent is skipped, and null means that none
    // matched.
    for (QAbstractButton *button : parent->findChildren<QAbstractButton *>()) {
        if (shownText(button->text()) == text && button->isVisibleTo(parent))
            return button;
    }
    return nullptr;
}

QList<DeleteSheet *> openSheets(MainWindow &window)
{
    QList<DeleteSheet *> sheets;
    // A closed sheet can remain a child of the window until it is deleted, so only visible ones
    // count as open.
    for (DeleteSheet *sheet : window.findChildren<DeleteSheet *>()) {
        if (sheet->isVisible())
            sheets.append(sheet);
    }
    return sheets;
}

QMessageBox *alert(MainWindow &window)
{
    auto *box = window.findChild<QMessageBox *>(QStringLiteral("deleteFinishedAlert"));
    // A hidden box counts as no alert, so a wait for null ends once the box closes, without
    // depending on when it is deleted.
    return box && box->isVisible() ? box : nullptr;
}

// Counts the recorded calls that contain "apps(". The match is case-sensitive, so "deleteApp(" is
// not counted. Tests compare the number before and after a step, as showing the catalogue may
// already have added calls.
int appsCalls(const FakeDeviceProvider &device)
{
    return int(device.calls().filter(QStringLiteral("apps(")).size());
}

// Takes the name from the state's rows, so that expected messages follow the catalogue; an ID
// without a row gives an empty name.
QString rowName(ViewFixture &fixture, const QString &bundleID)
{
    for (const AppRow &row : fixture.state().rows()) {
        if (row.app.bundleID == bundleID)
            return row.app.displayName;
    }
    return {};
}

class MainWindowTest : public ::testing::Test
{
protected:
    // The window shown and exposed, its first-show work done, and the
    // catalogue on Ada's iPhone.
    void showWindowWithCatalogue()
    {
        window.resize(1200, 720);
        showAndActivate(window);
        // The inspector's checked action serves as the sign that the first-show work has run. That
        // can happen after showing returns, so loading the catalogue without this wait could mix
        // the two.
        spinUntil([this] { return inspectorAction(window)->isChecked(); });
        fixture.showCatalogue();
    }

    // Declared before the window, so it is built first and destroyed last; the window is made from
    // its environment.
    ViewFixture fixture;
    MainWindow window{fixture.env(), nullptr};
};

// --- Wiring --------------------------------------------------------------

struct Wiring {
    // The defaults below describe the window with rows, no selection and nothing going on, so a
    // case names only what differs. Designated initialisers must follow the order of these fields.
    QString page;
    // "hidden", or the banner row's symbol and message.
    QString banner = QStringLiteral("hidden");
    bool retry = false;
    bool tabs = true;
    bool refreshEnabled = true;
    bool spinner = false;
    QString subtitle = QString();
    QString deleteText = QStringLiteral("Delete app");
    bool deleteEnabled = false;
    QString deleteTooltip = QStringLiteral("Delete the selected apps from the device");
};

struct WiringCase {
    std::string name;
    // Runs after the catalogue is shown, so it starts from a selected device with rows.
    std::function<void(ViewFixture &)> arrange;
    Wiring expected;
};

void PrintTo(const WiringCase &row, std::ostream *os)
{
    *os << row.name;
}

class MainWindowWiring : public MainWindowTest, public ::testing::WithParamInterface<WiringCase>
{};

TEST_P(MainWindowWiring, ShowsTheStateInEveryPart)
{
    showWindowWithCatalogue();
    // The state changes while the window is already up, so the case tests that the parts follow a
    // change and not just that they are built right.
    GetParam().arrange(fixture);
    const Wiring &expected = GetParam().expected;
    // The toolbar lays out a shown action's widget on a later turn of the event loop.
    spinUntil([&] { return window.findChild<QProgressBar *>(QStringLiteral("spinner"))->isVisible() == expected.spinner; });

    EXPECT_EQ(page(window), expected.page);
    QWidget *row = bannerRow(window);
    // Symbol and message are joined by a space, as in "hand.raised.fill Tap Trust on…", so one
    // comparison covers both labels, and a hidden row gives "hidden".
    const QString banner =
        row->isVisible() ? row->findChild<QLabel *>(QStringLiteral("bannerSymbol"))->property("symbol").toString()
                               + u' ' + row->findChild<QLabel *>(QStringLiteral("bannerMessage"))->text()
                         : QStringLiteral("hidden");
    EXPECT_EQ(banner, expected.banner);
    // The row's visibility is needed as well: buttonWithText looks relative to the row and could
    // find Retry inside a hidden one.
    EXPECT_EQ(row->isVisible() && buttonWithText(row, QStringLiteral("Retry")) != nullptr, expected.retry);
    EXPECT_EQ(window.findChild<StatusTabs *>()->isVisible(), expected.tabs);
    QAction *refresh = refreshAction(window);
    EXPECT_EQ(refresh->isEnabled(), expected.refreshEnabled);
    // Without a status line the fixed help text is expected. Both sides pass through shownTooltip,
    // so the wording is compared and not the way the tooltip is wrapped up.
    EXPECT_EQ(shownTooltip(refresh->toolTip()), shownTooltip(escapeTooltip(fixture.state().statusLine().value_or(kRefreshHelp))));
    // The wait above does not assert its result; if the spinner never reached the expected state,
    // this line reports it.
    EXPECT_EQ(window.findChild<QProgressBar *>(QStringLiteral("spinner"))->isVisible(), expected.spinner);
    EXPECT_EQ(subtitle(window), expected.subtitle);
    QAction *remove = deleteAction(window);
    EXPECT_EQ(remove->text(), expected.deleteText);
    EXPECT_EQ(remove->isEnabled(), expected.deleteEnabled);
    EXPECT_EQ(remove->toolTip(), expected.deleteTooltip);
    // The window title stays empty in each case; progress is read from the subtitle label instead.
    EXPECT_EQ(window.windowTitle(), "");
}

const QString kTrust = QStringLiteral("Tap Trust on Ada's iPhone to let this computer read it.");
// Contains markup and an ampersand on purpose: the banner label must hold exactly these
// characters, neither escaped nor stripped.
const QString kFailure = QStringLiteral("<b>The device</b> & the cable failed");

INSTANTIATE_TEST_SUITE_P(
    MainWindow, MainWindowWiring,
    ::testing::Values(
        WiringCase{"rows", [](ViewFixture &) {}, Wiring{.page = "table"}},
        WiringCase{"rows with Trust and a banner",
                   [](ViewFixture &f) {
                       // Both are set and the prompt wins. Retry belongs to the banner, so it is
                       // expected to be absent here.
                       internals(f.state()).setBanner(kFailure);
                       internals(f.state()).setTrustPrompt(kTrust);
                   },
                   Wiring{.page = "table", .banner = "hand.raised.fill " + kTrust}},
        WiringCase{"rows with a banner", [](ViewFixture &f) { internals(f.state()).setBanner(kFailure); },
                   Wiring{.page = "table", .banner = "exclamationmark.triangle.fill " + kFailure, .retry = true}},
        WiringCase{"loading with rows",
                   [](ViewFixture &f) {
                       // Rows stay in place during a refresh: the table remains the page, and
                       // loading shows in the spinner, the subtitle and the disabled Refresh.
                       internals(f.state()).setIsLoading(true);
                       internals(f.state()).setProgressMessage(QStringLiteral("Reading apps from Ada's iPhone…"));
                   },
                   Wiring{.page = "table",
                          .refreshEnabled = false,
                          .spinner = true,
                          .subtitle = "Reading apps from Ada's iPhone…"}},
        WiringCase{"loading ended",
                   [](ViewFixture &f) {
                       // Goes into loading and out again, so anything left behind would show: a
                       // disabled Refresh, a visible spinner or an old subtitle.
                       internals(f.state()).setIsLoading(true);
                       internals(f.state()).setProgressMessage(QStringLiteral("Measuring sizes…"));
                       internals(f.state()).setIsLoading(false);
                       internals(f.state()).setProgressMessage(std::nullopt);
                   },
                   Wiring{.page = "table"}},
        WiringCase{"no rows, loading", [](ViewFixture &f) {
                       // The same loading without rows: it now takes the whole page, and the tabs
                       // go with the rows.
                       internals(f.state()).setRows({});
                       internals(f.state()).setIsLoading(true);
                   },
                   Wiring{.page = "loading", .tabs = false, .refreshEnabled = false, .spinner = true}},
        WiringCase{"no rows, a banner", [](ViewFixture &f) {
                       // Without rows the banner text moves to the error page, so the banner row
                       // is expected to be hidden.
                       internals(f.state()).setRows({});
                       internals(f.state()).setBanner(kFailure);
                   },
                   Wiring{.page = "error", .tabs = false}},
        WiringCase{"one removable app",
                   [](ViewFixture &f) { f.state().setSelection({catalogue::upToDate}); },
                   Wiring{.page = "table", .deleteEnabled = true}},
        WiringCase{"two removable apps",
                   [](ViewFixture &f) { f.state().setSelection({catalogue::upToDate, catalogue::stale}); },
                   Wiring{.page = "table", .deleteText = "Delete apps", .deleteEnabled = true}},
        WiringCase{"one app iOS keeps",
                   [](ViewFixture &f) { f.state().setSelection({catalogue::notRemovable}); },
                   Wiring{.page = "table",
                          .deleteTooltip = "iOS does not allow removing one of the selected apps."}},
        WiringCase{"a search of blanks that matches nothing",
                   [](ViewFixture &f) { f.state().setSearchText(QStringLiteral("    ")); },
                   Wiring{.page = "searchEmpty"}},
        WiringCase{"an empty tab",
                   [](ViewFixture &f) {
                       // Keeps a single up-to-date app and then picks the Stale tab. Rows exist
                       // but none is visible, which gives "nothingHere" with the tabs still shown,
                       // and not the page for a device without apps.
                       QList<AppRow> rows = f.state().rows();
                       rows.removeIf([](const AppRow &row) { return row.app.bundleID != catalogue::upToDate; });
                       internals(f.state()).setRows(rows);
                       f.state().setTab(AppTab::status(Staleness::stale));
                   },
                   Wiring{.page = "nothingHere"}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(MainWindowTest, RetryAndTryAgainRefreshTheDevice)
{
    showWindowWithCatalogue();
    // The count so far is the baseline, so each click can be checked to add exactly one reading of
    // the apps.
    const int before = appsCalls(*fixture.device);
    internals(fixture.state()).setBanner(kFailure);
    buttonWithText(bannerRow(window), QStringLiteral("Retry"))->click();
    fixture.settle();
    EXPECT_EQ(appsCalls(*fixture.device), before + 1);

    // The rows have to go first: over rows a banner shows only in the strip, and the page with Try
    // Again would not come up.
    internals(fixture.state()).setRows({});
    internals(fixture.state()).setBanner(kFailure);
    ASSERT_EQ(page(window), "error");
    // Searches inside the content stack, so only a button on the page itself can match.
    buttonWithText(window.findChild<QStackedWidget *>(QStringLiteral("content")), QStringLiteral("Try Again"))
        ->click();
    fixture.settle();
    EXPECT_EQ(appsCalls(*fixture.device), before + 2);
}

TEST_F(MainWindowTest, TheRefreshTooltipIsBuiltAgainWhenItShows)
{
    showWindowWithCatalogue();
    // Gives the state a refresh time, so that the status line read next has a value.
    internals(fixture.state()).setLastRefresh(fixture.now());
    const QString statusLine = fixture.state().statusLine().value();
    EXPECT_EQ(shownTooltip(refreshAction(window)->toolTip()), shownTooltip(escapeTooltip(statusLine)));

    // Plants a wrong text. The state does not change afterwards, so only rebuilding the tooltip
    // when it is asked for can bring the right one back.
    refreshAction(window)->setToolTip(QStringLiteral("stale"));
    QWidget *button = window.findChild<QToolBar *>()->widgetForAction(refreshAction(window));
    // The event carries the same point twice, in the button's coordinates and in global ones.
    // sendEvent delivers it before returning, so the tooltip can be checked without waiting.
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(button, &event);
    EXPECT_EQ(shownTooltip(refreshAction(window)->toolTip()), shownTooltip(escapeTooltip(statusLine)));
}

// --- One table for the window's life -----------------------------------------

struct EmptyPageRoute {
    std::string name;
    QString page;
    // Must take the window from the table to the page named above; back then has to restore rows
    // that can be seen.
    std::function<void(ViewFixture &)> there;
    std::function<void(ViewFixture &)> back;
};

void PrintTo(const EmptyPageRoute &route, std::ostream *os)
{
    *os << route.name;
}

class MainWindowTableReturns : public MainWindowTest, public ::testing::WithParamInterface<EmptyPageRoute>
{};

// Lists the IDs in the order of the model's rows, so comparing two lists checks the sorting as
// well as the content.
QStringList shownIDs(const AppTable &table)
{
    QStringList ids;
    for (int row = 0; row < table.model()->rowCount(); ++row)
        ids << table.model()->index(row, 0).data(AppTableModel::IdRole).toString();
    return ids;
}

// Returns a set, as the state keeps its selection without an order.
QSet<QString> selectedIDs(const AppTable &table)
{
    QSet<QString> ids;
    for (const QModelIndex &index : table.selectionModel()->selectedRows())
        ids.insert(index.data(AppTableModel::IdRole).toString());
    return ids;
}

TEST_P(MainWindowTableReturns, TheSameTableComesBackAsANewOneWould)
{
    showWindowWithCatalogue();
    // A QPointer turns null if the table is deleted. The later comparison therefore cannot pass
    // with a new table that happens to get the old address.
    QPointer<AppTable> table = window.table();
    ASSERT_TRUE(table);
    QHeaderView *header = table->horizontalHeader();
    // Sorting, selection and both scroll positions are moved away from where a new table starts,
    // so that a reset can be told from a value that never changed.
    header->setSortIndicator(int(AppColumn::size), Qt::DescendingOrder);
    fixture.state().setSelection({catalogue::stale});
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());

    GetParam().there(fixture);
    ASSERT_EQ(page(window), GetParam().page);
    // While an empty page is up the window reports no table, although the object is kept for
    // later.
    EXPECT_EQ(window.table(), nullptr);
    // Meanwhile another layout is stored and the selection changes.
    ColumnLayout layout;
    // Each entry gives a column's ID, whether it is shown, its width and its place: developer
    // comes first, name second with 300 pixels, and status is hidden. The checks below expect the
    // returning table to follow this.
    layout.columns = {{QStringLiteral("developer"), true, 200, 0},
                      {QStringLiteral("name"), true, 300, 1},
                      {QStringLiteral("status"), false, 120, 2}};
    ColumnCustomizationStore::save(fixture.state().userDefaults(), layout);
    // Selects two rows while the table is away, so the old selection of one must not come back
    // with it.
    fixture.state().setSelection({catalogue::bare, catalogue::app2});

    GetParam().back(fixture);
    ASSERT_EQ(page(window), "table");
    EXPECT_EQ(window.table(), table.data());
    // The descending order by size is dropped for the one by name, as a table just made would have
    // it.
    EXPECT_EQ(header->sortIndicatorSection(), int(AppColumn::name));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A table made now from the same environment is the measure for the rows and their order, so
    // no fixed list has to follow the catalogue.
    const AppTable fresh(fixture.env());
    EXPECT_EQ(shownIDs(*table), shownIDs(fresh));
    EXPECT_EQ(header->visualIndex(int(AppColumn::developer)), 0);
    EXPECT_FALSE(header->isSectionHidden(int(AppColumn::developer)));
    EXPECT_EQ(header->sectionSize(int(AppColumn::name)), 300);
    EXPECT_TRUE(header->isSectionHidden(int(AppColumn::status)));
    EXPECT_EQ(selectedIDs(*table), fixture.state().selection());
    // The rows are selected, but none is current: the position from before the empty page must not
    // survive.
    EXPECT_FALSE(table->currentIndex().isValid());
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);
    EXPECT_EQ(table->horizontalScrollBar()->value(), 0);
    // The pages it showed go; the table stays the only page.
    flushQueuedEvents();
    auto *content = window.findChild<QStackedWidget *>(QStringLiteral("content"));
    EXPECT_EQ(content->count(), 1);
    EXPECT_TRUE(content->findChildren<EmptyStateView *>().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, MainWindowTableReturns,
    ::testing::Values(
        EmptyPageRoute{"a search that matches nothing", QStringLiteral("searchEmpty"),
                       [](ViewFixture &f) { f.state().setSearchText(QStringLiteral("no such app")); },
                       [](ViewFixture &f) { f.state().setSearchText(QString()); }},
        EmptyPageRoute{"no rows while loading", QStringLiteral("loading"),
                       [](ViewFixture &f) {
                           internals(f.state()).setRows({});
                           internals(f.state()).setIsLoading(true);
                       },
                       [](ViewFixture &f) {
                           // The rows return before loading ends. The other way round, the state
                           // would pass through no rows with nothing loading, which calls for
                           // another page.
                           internals(f.state()).setRows(catalogueRows(f.now()));
                           internals(f.state()).setIsLoading(false);
                       }},
        EmptyPageRoute{"a failure, then rows", QStringLiteral("error"),
                       [](ViewFixture &f) {
                           internals(f.state()).setRows({});
                           internals(f.state()).setBanner(kFailure);
                       },
                       [](ViewFixture &f) {
                           // Clearing the banner first leaves a moment with neither banner nor
                           // rows, so the way back does not lead straight from the error page to
                           // the table.
                           internals(f.state()).setBanner(std::nullopt);
                           internals(f.state()).setRows(catalogueRows(f.now()));
                       }},
        EmptyPageRoute{"no device, then the device again", QStringLiteral("noDevice"),
                       [](ViewFixture &f) { f.state().setSelectedDeviceID(std::nullopt); },
                       [](ViewFixture &f) { f.showCatalogue(); }}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- First show and devices -------------------------------------------------

TEST(MainWindowFirstShow, StartsTheRegistryOnceAndOpensTheInspector)
{
    ViewFixture fixture;
    MainWindow window(fixture.env(), nullptr);
    // The spy is attached before the window is shown, or it could miss the start it has to count.
    QSignalSpy pollStarts(fixture.state().registry(), &DeviceRegistry::pollTaskChanged);
    EXPECT_EQ(window.objectName(), "mainWindow");
    EXPECT_EQ(window.minimumSize(), QSize(900, 520));
    window.resize(1200, 720);

    showAndActivate(window);
    spinUntil([&] { return pollStarts.count() == 1; });
    auto *inspector = window.findChild<AppInspector *>();
    spinUntil([&] { return inspector->isVisible(); });
    EXPECT_EQ(inspector->width(), 320);
    EXPECT_EQ(page(window), "noDevice");

    // A second show must not repeat the first-show work. The queue is emptied before counting, so
    // a start that was merely postponed would be seen.
    window.hide();
    window.show();
    flushQueuedEvents();
    EXPECT_EQ(pollStarts.count(), 1);

    QAction *toggle = inspectorAction(window);
    EXPECT_EQ(toggle->toolTip(), "Hide the inspector");
    // The action works both ways, and its tooltip names what the next click does, so text and
    // visibility are checked after each click.
    toggle->trigger();
    EXPECT_FALSE(inspector->isVisible());
    EXPECT_EQ(toggle->toolTip(), "Show the inspector");
    toggle->trigger();
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_EQ(toggle->toolTip(), "Hide the inspector");
}

struct LaunchCase {
    std::string name;
    // An empty optional leaves the updater pointer null, which must be recorded as checks being
    // off.
    std::optional<bool> automaticUpdateChecks; // none: no updater
    bool expected;
};

void PrintTo(const LaunchCase &row, std::ostream *os)
{
    *os << row.name;
}

class MainWindowLaunch : public ::testing::TestWithParam<LaunchCase>
{};

TEST_P(MainWindowLaunch, RecordsTheLaunchWithTheUpdateSwitch)
{
    // Telemetry is switched on here because the test reads the recorded launch back from the
    // fixture's sink.
    ViewFixture fixture(ViewFixture::Options{.telemetryEnabled = true});
    std::unique_ptr<AppUpdater> updater;
    if (GetParam().automaticUpdateChecks) {
        auto backend = std::make_unique<FakeUpdaterBackend>();
        // Set before the backend is moved into the updater, since the local pointer is empty
        // afterwards.
        backend->automatic = *GetParam().automaticUpdateChecks;
        updater = std::make_unique<AppUpdater>(std::move(backend), [] { return static_cast<Telemetry *>(nullptr); });
    }
    MainWindow window(fixture.env(), updater.get());
    showAndActivate(window);

    // Reads the sink anew on each call and collects the flag of each launch event. The final
    // comparison with a list of one thus checks the value and that no second launch was recorded.
    const auto launches = [&] {
        QList<QVariant> flags;
        for (const auto &call : fixture.sink->calls()) {
            if (call.name == QLatin1String("app_launched"))
                flags.append(call.properties.value(QStringLiteral("update_checks_on")));
        }
        return flags;
    };
    spinUntil([&] { return !launches().isEmpty(); });
    // Shows the window a second time to prove that a launch is recorded once per window and not
    // once per show.
    window.hide();
    window.show();
    flushQueuedEvents();
    EXPECT_EQ(launches(), QList<QVariant>{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(MainWindow, MainWindowLaunch,
                         ::testing::Values(LaunchCase{"updater on", true, true},
                                           LaunchCase{"updater off", false, false},
                                           LaunchCase{"no updater", std::nullopt, false}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(MainWindowDevices, TheListAtTheFirstShowIsNotHandled)
{
    ViewFixture fixture;
    // The devices are present before the window is shown, so its list has not changed since then
    // and nothing gets selected.
    fixture.setExtras(true);
    MainWindow window(fixture.env(), nullptr);
    showAndActivate(window);
    flushQueuedEvents();
    EXPECT_EQ(fixture.state().selectedDeviceID(), std::nullopt);
    EXPECT_EQ(page(window), "noDevice");
}

TEST(MainWindowDevices, AChangeWithNothingSelectedSelectsTheFirstUSBDevice)
{
    ViewFixture fixture;
    MainWindow window(fixture.env(), nullptr);
    showAndActivate(window);

    // Here the same devices arrive after the first show, which makes it a change, and the iPhone
    // is selected before the call returns.
    fixture.setExtras(true);

    EXPECT_EQ(fixture.state().selectedDeviceID(), devices::adasIPhone);
}

TEST(MainWindowDevices, AnEqualListChangesNothing)
{
    ViewFixture fixture;
    fixture.setExtras(true);
    MainWindow window(fixture.env(), nullptr);
    showAndActivate(window);
    fixture.showCatalogue();
    // Puts up the banner that a vanished device leaves, the state in which its return would cause
    // a refresh.
    internals(fixture.state()).setBanner(kDisconnectedBanner);
    const int before = appsCalls(*fixture.device);

    // Sets the list to what it already holds. Taken for a change, this could read the apps again,
    // so the count must stand still.
    internals(fixture.state()).setExtraTestProviders(internals(fixture.state()).extraTestProviders());
    fixture.settle();

    EXPECT_EQ(appsCalls(*fixture.device), before);
    EXPECT_EQ(fixture.state().selectedDeviceID(), devices::adasIPhone);
}

TEST(MainWindowDevices, AVanishedDeviceIsRefreshedWhenItReturns)
{
    // Only extras can come and go, and a vanished USB device stays selected
    // only while no other USB device is listed: a simulator as the test
    // provider and Ada's iPad as the one extra.
    ViewFixture fixture(ViewFixture::Options{.testDevice = devices::iPadAirDescriptor()});
    // The test keeps its own shared pointer, so the same provider, with its record of calls, can
    // be taken out of the list and put back.
    auto iPad = std::make_shared<FakeDeviceProvider>(devices::adasIPadDescriptor());
    iPad->setApps(catalogueApps());
    internals(fixture.state()).setExtraTestProviders({iPad});
    MainWindow window(fixture.env(), nullptr);
    showAndActivate(window);
    fixture.showCatalogue(devices::adasIPad);
    const int before = appsCalls(*iPad);

    internals(fixture.state()).setExtraTestProviders({});
    fixture.settle();
    // The rows are gone but the selection stays, which is what lets the window recognise the
    // device when it returns.
    EXPECT_EQ(page(window), "error");
    EXPECT_EQ(fixture.state().banner(), kDisconnectedBanner);
    EXPECT_EQ(fixture.state().selectedDeviceID(), devices::adasIPad);

    internals(fixture.state()).setExtraTestProviders({iPad});
    fixture.settle();
    // Exactly one more reading: the return is handled once and needs no click on Retry.
    EXPECT_EQ(appsCalls(*iPad), before + 1);
    EXPECT_EQ(fixture.state().selectedDeviceID(), devices::adasIPad);
    EXPECT_EQ(page(window), "table");
}

// --- Keyboard ----------------------------------------------------------------

// A focused widget as a reader of the focus chain names it.
QString focusName(QWidget *widget)
{
    if (!widget)
        return QStringLiteral("none");
    // The table and the inspector are named by their type before the object name is tried, so the
    // expected lists hold the same short words whatever names those widgets carry.
    if (qobject_cast<AppTable *>(widget))
        return QStringLiteral("table");
    if (qobject_cast<AppInspector *>(widget))
        return QStringLiteral("inspector");
    // An object name goes before a button's text, so the lists below mix names such as
    // "deviceSwitcher" with labels such as "Refresh".
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return shownText(button->text());
    return QString::fromLatin1(widget->metaObject()->className());
}

// The key is handled before keyClick returns, so the focus can be read at once. Passing the result
// into the next call walks the focus chain; it is null if nothing has the focus.
QWidget *pressOn(QWidget *focused, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused, key, modifiers);
    return QApplication::focusWidget();
}

TEST_F(MainWindowTest, TabLeavesTheTableWithoutChangingTheSelection)
{
    showWindowWithCatalogue();
    fixture.state().setSelection({catalogue::stale});
    AppTable *table = window.table();
    table->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(spinUntil([table] { return table->hasFocus(); }));

    // Tab has to leave the table and not step through its cells, and the selection must stay as it
    // was.
    QWidget *next = pressOn(table, Qt::Key_Tab);
    EXPECT_EQ(focusName(next), "inspector");
    EXPECT_EQ(fixture.state().selection(), QSet<QString>{catalogue::stale});

    QWidget *back = pressOn(next, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(back, table);
    back = pressOn(table, Qt::Key_Backtab, Qt::ShiftModifier);
    // Going backwards, the stop before the table is the last of the status pills.
    EXPECT_EQ(focusName(back), "Not on Home Screen");
    EXPECT_EQ(fixture.state().selection(), QSet<QString>{catalogue::stale});

    // Inside the table the arrows still move the selection.
    table->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([table] { return table->hasFocus(); }));
    EXPECT_EQ(pressOn(table, Qt::Key_Down), table);
    // One row is still selected, but another one: the arrow moved the selection and did not extend
    // it.
    EXPECT_EQ(fixture.state().selection().size(), 1);
    EXPECT_NE(fixture.state().selection(), QSet<QString>{catalogue::stale});
}

TEST_F(MainWindowTest, TabVisitsThePartsInTheOrderTheyAreSeen)
{
    showWindowWithCatalogue();
    // With a removable app selected, Delete is enabled. A disabled button takes no focus, so its
    // stop would be missing from the walk.
    fixture.state().setSelection({catalogue::upToDate});
    // Brings up the banner row, so that Retry is one of the stops.
    internals(fixture.state()).setBanner(kFailure);
    // A table made after the inspector was built, and the inspector built
    // again after the table: neither changes the order.
    const QList<AppRow> rows = fixture.state().rows();
    internals(fixture.state()).setRows({});
    internals(fixture.state()).setRows(rows);
    fixture.state().setSelection({catalogue::updateAvailable});
    ASSERT_NE(window.table(), nullptr);
    flushQueuedEvents();

    QWidget *switcher = window.findChild<QWidget *>(QStringLiteral("deviceSwitcher"));
    switcher->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([switcher] { return switcher->hasFocus(); }));

    // The starting widget is entered by hand, because the loop records only where each Tab leads
    // and stops when it is back here.
    QStringList forward{focusName(switcher)};
    QList<QWidget *> visited{switcher};
    QWidget *focused = switcher;
    // The limit keeps a chain that never returns to the switcher from looping for ever; the
    // assertion after the loop then prints the stops it went through.
    for (int i = 0; i < 60; ++i) {
        focused = pressOn(focused, Qt::Key_Tab);
        if (focused == switcher)
            break;
        forward.append(focusName(focused));
        visited.append(focused);
    }
    ASSERT_EQ(focused, switcher) << "Tab never came back: " << forward.join(", ").toStdString();

    const QStringList parts{"deviceSwitcher", "Refresh", "Settings", "Search", "Delete app", "Inspector", "Retry",
                            "All", "Up to date", "Update available", "System", "Offloaded", "Stale", "Abandoned",
                            "Not on App Store", "Not on Home Screen", "table", "inspector"};
    // Only the first 18 stops are fixed by name. The ones after them depend on what the inspector
    // shows, so they are checked only for lying inside it.
    EXPECT_EQ(forward.mid(0, parts.size()), parts);
    auto *inspector = window.findChild<AppInspector *>();
    for (qsizetype i = parts.size(); i < visited.size(); ++i)
        EXPECT_TRUE(inspector->isAncestorOf(visited[i])) << forward[i].toStdString();
    EXPECT_GT(visited.size(), parts.size()) << "the inspector's links and groups take the focus too";

    // Shift+Tab walks the same stops backwards.
    QStringList backward;
    // Takes as many steps back as there were stops. With stops A, B and C, starting on A, it meets
    // C, B and A; prepending each gives A, B, C again, the forward order.
    for (qsizetype i = 0; i < visited.size(); ++i) {
        focused = pressOn(focused, Qt::Key_Backtab, Qt::ShiftModifier);
        backward.prepend(focusName(focused));
    }
    EXPECT_EQ(backward, forward);
}

TEST_F(MainWindowTest, TheFirstRowsTakeTheFocusFromWhereTheWindowPutIt)
{
    // Does not load the catalogue yet, because the test needs the focus in its first place before
    // any rows exist.
    window.resize(1200, 720);
    showAndActivate(window);
    QWidget *switcher = window.findChild<QWidget *>(QStringLiteral("deviceSwitcher"));
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == switcher; }));
    EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange)) << "its focus is marked";

    fixture.showCatalogue();
    ASSERT_NE(window.table(), nullptr);
    // The table has the focus as soon as the rows are there. Its current row is marked, but
    // nothing is selected, so no app becomes a target for Delete.
    EXPECT_EQ(QApplication::focusWidget(), window.table());
    EXPECT_TRUE(window.table()->marksCurrentRow());
    EXPECT_TRUE(fixture.state().selection().isEmpty());
}

TEST_F(MainWindowTest, TheFirstRowsLeaveAFocusTheUserMoved)
{
    window.resize(1200, 720);
    showAndActivate(window);
    QWidget *settings = window.findChild<QToolBar *>()->widgetForAction(toolbarAction(window, "gearshape"));
    // Moves the focus away from the widget the window chose, before the rows arrive; a choice made
    // by the user has to outlast them.
    settings->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return settings->hasFocus(); }));

    fixture.showCatalogue();
    ASSERT_NE(window.table(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), settings);
}

// The search is opened with Ctrl+F, typed into and closed with Escape.
struct SearchEscapeCase {
    std::string name;
    // False leaves the window without a catalogue, so there is no table to return to and the focus
    // goes to the Search button.
    bool rows;
    QString typed;
    QString focusAfter;
};

void PrintTo(const SearchEscapeCase &c, std::ostream *os)
{
    *os << c.name;
}

class MainWindowSearchEscape : public MainWindowTest, public ::testing::WithParamInterface<SearchEscapeCase>
{
};

TEST_P(MainWindowSearchEscape, GivesTheFocusBackToTheRowsNeverToDelete)
{
    const SearchEscapeCase &c = GetParam();
    window.resize(1200, 720);
    showAndActivate(window);
    if (c.rows)
        fixture.showCatalogue();
    // With rows this enables Delete, so a focus that landed there by mistake would open a sheet on
    // the keys sent below.
    fixture.state().setSelection({catalogue::upToDate});
    auto *field = window.findChild<QLineEdit *>(QStringLiteral("toolbarSearchField"));
    // Sent to whatever has the focus, since the shortcut must work from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, c.typed);

    QTest::keyClick(field, Qt::Key_Escape);
    flushQueuedEvents();
    EXPECT_EQ(fixture.state().searchText(), QString());
    // In the case where nothing matched, the table had left the screen. Escape clears the search,
    // the rows come back, and the focus must find them.
    EXPECT_EQ(focusName(QApplication::focusWidget()), c.focusAfter);

    // Space and Return then open no delete sheet.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The focus is read again and not kept from the line before, because Space on the Search
    // button can move it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    flushQueuedEvents();
    EXPECT_TRUE(openSheets(window).isEmpty());
    EXPECT_TRUE(fixture.device->calls().filter(QStringLiteral("deleteApp")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowSearchEscape,
    ::testing::Values(SearchEscapeCase{"rows filtered", true, QStringLiteral("a"), QStringLiteral("table")},
                      SearchEscapeCase{"nothing matched", true, QStringLiteral("zzzz"), QStringLiteral("table")},
                      SearchEscapeCase{"no rows", false, QStringLiteral("a"), QStringLiteral("Search")}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- Layout ------------------------------------------------------------------

const QString kLongFailure = QStringLiteral(
    "Could not read the apps of Ada's iPhone: the connection to the device was reset while the list of installed "
    "apps was being read, and the partial answer was dropped. Check the cable and unlock the device.");

TEST_F(MainWindowTest, TheBannerMessageTakesTheWidthOfItsRow)
{
    showWindowWithCatalogue();
    // Long enough to wrap within the window's width, so the test covers the row's height as well
    // as its width.
    internals(fixture.state()).setBanner(kLongFailure);
    QWidget *row = bannerRow(window);
    auto *message = row->findChild<QLabel *>(QStringLiteral("bannerMessage"));
    auto *symbol = row->findChild<QLabel *>(QStringLiteral("bannerSymbol"));
    QAbstractButton *retry = buttonWithText(row, QStringLiteral("Retry"));
    ASSERT_NE(retry, nullptr);
    // Wrapped, the text gets every line it needs once the row is laid out.
    ASSERT_TRUE(spinUntil([&] {
        // A wrapped label needs the height that belongs to its width. Before the layout has run,
        // both values may be out of step, so the measuring below waits for them.
        return message->isVisible() && message->width() > 0
            && message->height() >= message->heightForWidth(message->width());
    }));

    // Between the symbol and Retry nothing but the row's spacing is left over.
    const int spacing = row->style()->layoutSpacing(QSizePolicy::DefaultType, QSizePolicy::DefaultType, Qt::Horizontal);
    // right() is the last pixel inside a rectangle, hence the extra 1. With the symbol ending at
    // 29, Retry starting at 942 and a message 900 wide, 942 - 29 - 1 - 900 leaves 12.
    const int leftOver = retry->geometry().left() - symbol->geometry().right() - 1 - message->width();
    // Allows one gap on each side of the message and one pixel for rounding. The floor of 6 keeps
    // the limit usable where the style reports a smaller or negative spacing; with 6 the limit is
    // 13.
    EXPECT_LE(leftOver, 2 * std::max(spacing, 6) + 1) << "message " << message->width() << " of a row of " << row->width();
    // Retry ends 8 pixels before the row's edge: in a row 1000 wide its last pixel is 991.
    EXPECT_EQ(retry->geometry().right(), row->width() - 1 - 8);
    // The message may need three lines at most; a narrower label would wrap into more.
    EXPECT_LE(message->heightForWidth(message->width()), 3 * message->fontMetrics().lineSpacing());
}

// Which pills show whole, and whether the row offers arrows, at a width of
// the window with the inspector open.
struct PillFit {
    // The cases use 1200, where all pills fit, and 900, the smallest width the window allows.
    int windowWidth;
    bool everyPill;
};

class MainWindowPills : public MainWindowTest, public ::testing::WithParamInterface<PillFit>
{};

TEST_P(MainWindowPills, ShowEveryPillOrArrowsToReachThem)
{
    showWindowWithCatalogue();
    window.resize(GetParam().windowWidth, 720);
    auto *tabs = window.findChild<StatusTabs *>();
    // The row spans the window, over the inspector too.
    ASSERT_TRUE(spinUntil([&] { return window.width() == GetParam().windowWidth && tabs->width() > 0; }));
    // The tabs can still have queued layout work after the window has its new width, so the arrows
    // and pills are read only after it.
    flushQueuedEvents();
    EXPECT_EQ(tabs->width(), window.centralWidget()->width());
    ASSERT_TRUE(window.findChild<AppInspector *>()->isVisible());

    QStringList whole;
    for (const TabPill *pill : tabs->pills()) {
        // Puts the pill into the viewport's coordinates, so scrolling is taken into account. Only
        // a pill that lies entirely inside counts as whole; a cut one does not.
        const QRect place(pill->mapTo(tabs->viewport(), QPoint(0, 0)), pill->size());
        if (tabs->viewport()->rect().contains(place))
            whole.append(pill->text());
    }
    // Compares two truths, so the narrow case also fails if all pills fit, since it would then no
    // longer test the arrows.
    EXPECT_EQ(whole.size() == tabs->pills().size(), GetParam().everyPill) << whole.join(u'|').toStdString();
    EXPECT_EQ(tabs->forwardArrow()->isVisible(), !GetParam().everyPill);
    EXPECT_EQ(tabs->forwardArrow()->isEnabled(), !GetParam().everyPill);
    // The first pill is whole at either width, so the row begins unscrolled.
    EXPECT_TRUE(whole.contains(QStringLiteral("All")));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, MainWindowPills,
                         ::testing::Values(PillFit{1200, true}, PillFit{900, false}),
                         [](const auto &info) { return "width" + std::to_string(info.param.windowWidth); });

TEST_F(MainWindowTest, ARefreshMovesNothingInTheToolbar)
{
    showWindowWithCatalogue();
    auto *toolbar = window.findChild<QToolBar *>();
    auto *spinner = window.findChild<QProgressBar *>(QStringLiteral("spinner"));
    // Notes the name, position and width of each shown widget, such as "name@40,32". Any shift or
    // change of size alters the list.
    const auto places = [&] {
        QStringList shown;
        for (QAction *action : toolbar->actions()) {
            QWidget *widget = toolbar->widgetForAction(action);
            // The spinner's holder is left out, as the test is about the widgets around it.
            if (action->isVisible() && widget && widget != spinner->parentWidget())
                shown.append(QStringLiteral("%1@%2,%3").arg(widget->objectName(), QString::number(widget->x()),
                                                           QString::number(widget->width())));
        }
        return shown;
    };
    const QStringList idle = places();
    // The room kept is the spinner's, not the toolbar's spare width.
    EXPECT_LE(spinner->parentWidget()->width(), spinner->width() + 2 * 8);

    internals(fixture.state()).setIsLoading(true);
    ASSERT_TRUE(spinUntil([&] { return spinner->isVisible(); }));
    // The toolbar may move its widgets on a later turn, so places are compared only once queued
    // work is done.
    flushQueuedEvents();
    EXPECT_EQ(places(), idle);

    internals(fixture.state()).setIsLoading(false);
    ASSERT_TRUE(spinUntil([&] { return !spinner->isVisible(); }));
    flushQueuedEvents();
    // The end of loading must be as still as its start, so the same list is expected again.
    EXPECT_EQ(places(), idle);
}

// --- Delete ------------------------------------------------------------------

class MainWindowDelete : public MainWindowTest
{
protected:
    // Needs exactly one open sheet. The assertion returns from this helper only, so after a
    // failure the calling test goes on to its own checks.
    void pressReturnInSheet()
    {
        const QList<DeleteSheet *> sheets = openSheets(window);
        ASSERT_EQ(sheets.size(), 1);
        QTest::keyClick(sheets.first(), Qt::Key_Return);
    }
};

TEST_F(MainWindowDelete, ReportsEveryOutcomeAfterTheSheetHasGone)
{
    showWindowWithCatalogue();
    // Arranges the failure before the sheet opens, so that the delete of this one app ends in an
    // error while another succeeds.
    fixture.device->failDelete(catalogue::stale,
                               std::make_exception_ptr(std::runtime_error("The device is locked.")));
    fixture.state().setSelection({catalogue::upToDate, catalogue::notRemovable, catalogue::stale});
    // One of the three apps cannot be removed, which disables the toolbar action. The Delete key
    // in the table still opens the sheet for all three.
    EXPECT_FALSE(deleteAction(window)->isEnabled());

    window.table()->setFocus();
    QTest::keyClick(window.table(), Qt::Key_Delete);
    ASSERT_EQ(openSheets(window).size(), 1);
    bool titled = false;
    for (QLabel *label : openSheets(window).first()->findChildren<QLabel *>())
        titled = titled || label->text() == QLatin1String("Delete 3 apps?");
    EXPECT_TRUE(titled);
    pressReturnInSheet();

    spinUntil([&] { return alert(window) != nullptr; });
    // Once the alert is up, no sheet may be left behind it.
    EXPECT_TRUE(openSheets(window).isEmpty());
    QMessageBox *box = alert(window);
    EXPECT_EQ(box->text(), "Delete finished");
    const QString informative = box->informativeText();
    // Of three apps one is deleted. The one that iOS keeps and the locked one fail, which makes 1
    // and 2, and each failure then gets its own reason.
    EXPECT_TRUE(informative.startsWith(QStringLiteral("Deleted 1, failed 2:\n"))) << informative.toStdString();
    EXPECT_TRUE(informative.contains(rowName(fixture, catalogue::notRemovable)
                                     + QStringLiteral(": iOS does not allow removing this app.")));
    EXPECT_TRUE(informative.contains(QStringLiteral(": The device is locked.")));

    buttonWithText(box, QStringLiteral("OK"))->click();
    spinUntil([&] { return alert(window) == nullptr; });
}

TEST_F(MainWindowDelete, ACancelledSheetLeavesNoAlert)
{
    showWindowWithCatalogue();
    window.requestDelete({catalogue::upToDate});
    ASSERT_EQ(openSheets(window).size(), 1);
    QTest::keyClick(openSheets(window).first(), Qt::Key_Escape);
    flushQueuedEvents();
    EXPECT_TRUE(openSheets(window).isEmpty());
    EXPECT_EQ(alert(window), nullptr);
    // Cancelling must not reach the device at all, which the missing call shows better than the
    // missing alert.
    EXPECT_TRUE(fixture.device->calls().filter(QStringLiteral("deleteApp")).isEmpty());

    // The next delete reports only its own outcome.
    fixture.state().setSelection({catalogue::stale});
    deleteAction(window)->trigger();
    pressReturnInSheet();
    spinUntil([&] { return alert(window) != nullptr; });
    // Counts one app and not two, so nothing of the cancelled request is carried over.
    EXPECT_EQ(alert(window)->informativeText(), "Deleted 1 app.");
}

// The counterpart of alert for a delete that was refused before it began; here too a hidden box
// counts as none.
QMessageBox *refusal(MainWindow &window)
{
    auto *box = window.findChild<QMessageBox *>(QStringLiteral("deleteRefusedAlert"));
    return box && box->isVisible() ? box : nullptr;
}

// The sheet was confirmed on the iPhone 16 simulator; then, before Return,
// the simulator shuts down or another device is chosen.
struct RefusedCase {
    std::string name;
    bool shutDown;
    QString message;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class MainWindowRefusedDelete : public MainWindowDelete, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(MainWindowRefusedDelete, SaysNoAppWasDeletedAndWhere)
{
    const RefusedCase &c = GetParam();
    fixture.setExtras(true);
    showWindowWithCatalogue();
    // Moves the selection to the simulator before the sheet opens, so the sheet belongs to a
    // device that is later no longer the selected one.
    fixture.showCatalogue(devices::iPhone16);
    window.requestDelete({catalogue::upToDate});
    ASSERT_EQ(openSheets(window).size(), 1);

    if (c.shutDown) {
        QList<std::shared_ptr<DeviceProvider>> kept;
        // Builds the list again without the simulator, as if it alone had shut down; the other
        // devices keep their providers.
        for (const auto &extra : internals(fixture.state()).extraTestProviders()) {
            if (extra->descriptor().id != devices::iPhone16)
                kept.append(extra);
        }
        internals(fixture.state()).setExtraTestProviders(kept);
    } else {
        fixture.state().setSelectedDeviceID(devices::adasIPhone);
    }
    fixture.settle();
    // Both ways lead to the same selection, so only the reason differs, and the message has to
    // tell the two apart.
    ASSERT_EQ(fixture.state().selectedDeviceID(), devices::adasIPhone);
    pressReturnInSheet();

    ASSERT_TRUE(spinUntil([&] { return refusal(window) != nullptr; }));
    EXPECT_TRUE(openSheets(window).isEmpty());
    EXPECT_EQ(alert(window), nullptr) << "no \"Delete finished\" for a delete that never started";
    QMessageBox *box = refusal(window);
    EXPECT_EQ(box->text(), "No app was deleted");
    EXPECT_EQ(box->informativeText(), c.message);
    // Device names can hold any characters, so each label in the box must show its text literally.
    for (QLabel *label : box->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    // The iPhone shown now is connected: its rows, no banner.
    EXPECT_EQ(page(window), "table");
    EXPECT_FALSE(bannerRow(window)->isVisible());
    // Checks the extra devices as well as the main one: the delete must reach neither the device
    // it was meant for nor the one selected since.
    for (const auto &device : fixture.extras)
        EXPECT_TRUE(device->deleteCalls().isEmpty()) << device->descriptor().name.toStdString();
    EXPECT_TRUE(fixture.device->deleteCalls().isEmpty());

    buttonWithText(box, QStringLiteral("OK"))->click();
    EXPECT_TRUE(spinUntil([&] { return refusal(window) == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowRefusedDelete,
    ::testing::Values(
        RefusedCase{"simulator shut down", true,
                    QStringLiteral("\u201CiPhone 16\u201D was disconnected before the delete started. Reconnect it "
                                   "and try again.")},
        RefusedCase{"another device selected", false,
                    QStringLiteral("\u201CiPhone 16\u201D is no longer the selected device. Select it and try "
                                   "again.")}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(MainWindowDelete, ARequestReplacesOnlyAnIdleSheetForOtherApps)
{
    showWindowWithCatalogue();
    window.requestDelete({catalogue::upToDate});
    QPointer<DeleteSheet> first = openSheets(window).value(0);
    window.requestDelete({catalogue::upToDate});
    // A second request for the same app keeps the open sheet, which the comparison of pointers
    // proves.
    EXPECT_EQ(openSheets(window), QList<DeleteSheet *>{first.data()});

    window.requestDelete({catalogue::stale});
    // Another app replaces an idle sheet. The QPointer turns null when the old one is deleted, so
    // this waits for the deletion and not just for the closing.
    spinUntil([&] { return first.isNull(); });
    ASSERT_EQ(openSheets(window).size(), 1);
    QPointer<DeleteSheet> second = openSheets(window).first();

    Gate gate;
    // Holds the delete at the device, which keeps the sheet busy for as long as the test needs.
    fixture.device->hold(FakeDeviceProvider::Op::deleteApp, &gate);
    pressReturnInSheet();
    // Waits until the call has reached the gate; before that the sheet might still count as idle
    // and be replaced.
    spinUntil([&] { return fixture.device->waiting() == 1; });
    window.requestDelete({catalogue::abandoned});
    flushQueuedEvents();
    // The request that came during the delete opens no sheet and leaves the busy one in place.
    EXPECT_EQ(openSheets(window), QList<DeleteSheet *>{second.data()});

    gate.open();
    spinUntil([&] { return alert(window) != nullptr; });
    EXPECT_EQ(alert(window)->informativeText(), "Deleted 1 app.");
    // Only the app of the second sheet was deleted. The request made meanwhile was dropped and not
    // queued for later.
    EXPECT_EQ(fixture.device->calls().filter(QStringLiteral("deleteApp")),
              QStringList{QStringLiteral("deleteApp(") + catalogue::stale + u')'});
}

TEST_F(MainWindowDelete, TheAlertShowsNamesAndErrorsAsWritten)
{
    showWindowWithCatalogue();
    // The error text looks like a link, to show that words coming from a device are not taken for
    // markup.
    fixture.device->failDelete(catalogue::markup,
                               std::make_exception_ptr(std::runtime_error("<a href=\"https://x.test\">x</a>")));
    window.requestDelete({catalogue::markup});
    pressReturnInSheet();
    spinUntil([&] { return alert(window) != nullptr; });

    QMessageBox *box = alert(window);
    // Expects name and error exactly as they were given, with the tags still visible as
    // characters.
    const QString expected = QStringLiteral("Deleted 0, failed 1:\n") + rowName(fixture, catalogue::markup)
                             + QStringLiteral(": <a href=\"https://x.test\">x</a>");
    EXPECT_EQ(box->informativeText(), expected);
    // Looks at each label in the box, as the text check alone would pass even if a label drew the
    // markup as a link.
    for (QLabel *label : box->findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        EXPECT_FALSE(label->openExternalLinks());
    }
}

} // namespace
