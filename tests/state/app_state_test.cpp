/*
 * Checks what AppState signals, holds and starts when its properties, rows, devices and refreshes
 * change. Table-driven suites keep each case as a struct of callables that run against a state
 * freshly built by makeState(); the plain tests each play one scenario. Signals are caught by
 * spies or connected lambdas, which have to be attached before the change under test. Refresh runs
 * start from the event loop, so a test can call refresh(), look at what it left at once, and only
 * then let events through. Gates at the fake device's app read fix the order in which overlapping
 * runs end.
 */
#include "app_state_fixture.h"
#include "case_name.h"
#include "lookup_cache.h"
#include "mobile_device_error.h"
#include "qt_print.h"
#include "url_session_http_client.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

using namespace brindlecap;
using namespace brindlecap::test;
using namespace std::chrono_literals;

namespace {

// ---- The setter rule -------------------------------------------------------

struct SetterCase {
    std::string name;
    // A member pointer lets one test body spy on whichever signal the row is about; the state it
    // is bound to is made later, inside the test.
    void (AppState::*signal)();
    // Runs before assignOther on the same state, so the value it leaves is the one assignOther has
    // to differ from.
    std::function<void(AppState &)> assignEqual;
    std::function<void(AppState &)> assignOther;
    // The signals of an equal assignment: 0, or 1 for the properties that
    // notify on every assignment.
    int signalsForEqual;
};

// Failures name the row, not its bytes.
void PrintTo(const SetterCase &c, std::ostream *os)
{
    *os << c.name;
}

class SetterRule : public AppStateTest, public ::testing::WithParamInterface<SetterCase>
{
};

// The spy is never cleared, so its count adds up over both steps: 0 then 1 for a property that
// keeps quiet on equal values, 1 then 2 for a row whose equal step signals once.
TEST_P(SetterRule, SignalsOnlyWhatTheRuleSays)
{
    const SetterCase &c = GetParam();
    makeState();
    QSignalSpy spy(state.get(), c.signal);

    c.assignEqual(*state);
    EXPECT_EQ(spy.count(), c.signalsForEqual) << "an equal value";
    c.assignOther(*state);
    EXPECT_EQ(spy.count(), c.signalsForEqual + 1) << "a different value";
}

// Has to differ from the settings a fresh state holds, or the settings row would get no signal
// from its second assignment. One changed threshold is enough for that.
AppSettings otherSettings()
{
    AppSettings settings;
    settings.thresholds.staleMonths = 6;
    return settings;
}

// Several rows take the initial value of a fresh state as the equal one: empty search text, no
// banner, no rows, the tab for all apps. If such a default changes, the row reports one signal too
// many, so the row has to change along with it.
INSTANTIATE_TEST_SUITE_P(
    Properties, SetterRule,
    ::testing::Values(
        SetterCase{"searchText", &AppState::searchTextChanged, [](AppState &s) { s.setSearchText({}); },
                   [](AppState &s) { s.setSearchText(QStringLiteral("mail")); }, 0},
        SetterCase{"banner", &AppState::bannerChanged, [](AppState &s) { internals(s).setBanner(std::nullopt); },
                   [](AppState &s) { internals(s).setBanner(Banner::failure(QStringLiteral(""))); }, 0},
        SetterCase{"selection", &AppState::selectionChanged, [](AppState &s) { s.setSelection({}); },
                   [](AppState &s) { s.setSelection({QStringLiteral("a")}); }, 0},
        SetterCase{"rows", &AppState::rowsChanged, [](AppState &s) { internals(s).setRows({}); },
                   [](AppState &s) { internals(s).setRows({rowOf(storeApp(QStringLiteral("a")))}); }, 0},
        SetterCase{"lastRefresh", &AppState::lastRefreshChanged,
                   // The same instant in another zone is the same value.
                   [](AppState &s) {
                       // Goes from no value to an instant and so signals once. The assignment
                       // after it adds nothing, which makes up the 1 expected for this row, and
                       // clearing the value later brings the count to 2.
                       internals(s).setLastRefresh(utc(2024, 1, 1));
                       internals(s).setLastRefresh(utc(2024, 1, 1).toLocalTime());
                   },
                   [](AppState &s) { internals(s).setLastRefresh(std::nullopt); }, 1},
        SetterCase{"deleteProgress", &AppState::deleteProgressChanged,
                   [](AppState &s) { internals(s).setDeleteProgress(std::nullopt); },
                   [](AppState &s) { internals(s).setDeleteProgress(DeleteProgress{2, 0, std::nullopt}); }, 0},
        SetterCase{"isLoading", &AppState::isLoadingChanged, [](AppState &s) { internals(s).setIsLoading(false); },
                   [](AppState &s) { internals(s).setIsLoading(true); }, 0},
        SetterCase{"settings", &AppState::appSettingsChanged, [](AppState &s) { s.setAppSettings(s.appSettings()); },
                   [](AppState &s) { s.setAppSettings(otherSettings()); }, 0},
        SetterCase{"tab", &AppState::tabChanged, [](AppState &s) { s.setTab(AppTab::all()); },
                   [](AppState &s) { s.setTab(AppTab::system()); }, 0},
        SetterCase{"deviceStorefront", &AppState::deviceStorefrontChanged,
                   [](AppState &s) { internals(s).setDeviceStorefront(std::nullopt); },
                   [](AppState &s) { internals(s).setDeviceStorefront(QStringLiteral("de")); }, 0},
        SetterCase{"devicesChanged on every extraTestProviders assignment", &AppState::devicesChanged,
                   [](AppState &s) { internals(s).setExtraTestProviders(internals(s).extraTestProviders()); },
                   [](AppState &s) { internals(s).setExtraTestProviders({}); }, 1}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// ---- Rows changed in place ---------------------------------------------------

AppRow sizedRow(const QString &id, AppSizes sizes)
{
    // Rows built here differ only in id and sizes, so a comparison that fails points at one of
    // these two.
    InstalledApp app = removableApp(id);
    app.sizes = sizes;
    return rowOf(app);
}

// The ids a, b and c sit at positions 0, 1 and 2. The expected signals in the table below name
// rows by these positions, so reordering this list means rewriting them.
QList<AppRow> threeRows()
{
    return {sizedRow(QStringLiteral("a"), AppSizes{1, 1}), sizedRow(QStringLiteral("b"), AppSizes{2, 2}),
            sizedRow(QStringLiteral("c"), AppSizes{3, 3})};
}

// Works out the rows expected after a measurement. The list is taken by value, so the caller's
// rows stay as they were.
QList<AppRow> withSizes(QList<AppRow> rows, const QHash<QString, AppSizes> &sizes)
{
    for (AppRow &row : rows) {
        // An entry replaces both sizes at once, even where one of them is unknown: a goes from {1,
        // 1} to {10, unknown} and does not keep its old second size. A row without an entry keeps
        // what it has, and an entry without a row adds nothing.
        if (sizes.contains(row.id()))
            row.app.sizes = sizes.value(row.id());
    }
    return rows;
}

// Both signals are written into one list of strings, such as "values 1,2" followed by
// "rowsChanged". Separate counts could not show which of the two came first.
struct RowChangeCase {
    std::string name;
    std::function<void(AppState &)> change;
    // Compared in full and in order, so a change that signals correctly but stores the wrong rows
    // fails as well.
    QList<AppRow> expectedRows;
    // What the state signals, in order.
    QStringList expectedSignals;
};

void PrintTo(const RowChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class RowChange : public AppStateTest, public ::testing::WithParamInterface<RowChangeCase>
{
};

// Views keep their place and touch only the rows named, so a change in
// place must name every row that changed and no other, before rowsChanged.
TEST_P(RowChange, NamesOnlyTheRowsThatChangedBeforeRowsChanged)
{
    const RowChangeCase &c = GetParam();
    makeState();
    // The first fill happens before anything is connected, so its own rowsChanged does not end up
    // in the record.
    internals(*state).setRows(threeRows());
    QStringList signalsSeen;
    // Connected without a receiver object, so the lambda runs directly during the emit and the
    // list shows the true order of the signals.
    QObject::connect(state.get(), &AppState::rowsUpdated, [&](const QList<qsizetype> &positions, RowUpdate update) {
        QStringList names;
        for (const qsizetype position : positions)
            names << QString::number(position);
        // An update of any kind but sizes is written down as "values". A further kind of RowUpdate
        // would need its own word here to be told apart.
        signalsSeen << (update == RowUpdate::sizes ? QStringLiteral("sizes ") : QStringLiteral("values "))
                + names.join(u',');
    });
    QObject::connect(state.get(), &AppState::rowsChanged, [&] { signalsSeen << QStringLiteral("rowsChanged"); });

    c.change(*state);

    EXPECT_EQ(state->rows(), c.expectedRows);
    EXPECT_EQ(signalsSeen, c.expectedSignals);
}

// Row 0 stays equal, so only positions 1 and 2 may be named. One change lies inside the app and
// the other in the row's own status, which shows that both parts count when rows are compared.
QList<AppRow> secondAndThirdChanged()
{
    QList<AppRow> rows = threeRows();
    rows[1].app.version = QStringLiteral("2.0");
    rows[2].status = Staleness::stale;
    return rows;
}

// Gives the same ids and values in other places. Positions no longer match up then, so the table
// expects rowsChanged alone and no list of updated rows.
QList<AppRow> reversed(QList<AppRow> rows)
{
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// Four entries, of which two change a row. b repeats the sizes its row already has and "gone"
// belongs to no row, which leaves a and c, hence "sizes 0,2" in the table.
const QHash<QString, AppSizes> measured{{QStringLiteral("a"), AppSizes{10, std::nullopt}},
                                        {QStringLiteral("b"), AppSizes{2, 2}},
                                        {QStringLiteral("c"), AppSizes{30, 30}},
                                        {QStringLiteral("gone"), AppSizes{99, 99}}};

// Three results are possible. The same ids in the same order with new values give an update that
// names positions, then rowsChanged; another order or another number of rows gives rowsChanged
// alone; and equal content gives no signal at all, even when it arrives as a separate list.
INSTANTIATE_TEST_SUITE_P(
    Changes, RowChange,
    ::testing::Values(
        RowChangeCase{"same apps with two rows changed",
                      [](AppState &s) { internals(s).setRows(secondAndThirdChanged()); }, secondAndThirdChanged(),
                      {"values 1,2", "rowsChanged"}},
        RowChangeCase{"same apps and values in a list of its own",
                      [](AppState &s) { internals(s).setRows(threeRows()); }, threeRows(), {}},
        RowChangeCase{"the same apps in another order", [](AppState &s) { internals(s).setRows(reversed(threeRows())); },
                      reversed(threeRows()), {"rowsChanged"}},
        RowChangeCase{"one app more",
                      [](AppState &s) { internals(s).setRows(threeRows() << sizedRow(QStringLiteral("d"), AppSizes{})); },
                      threeRows() << sizedRow(QStringLiteral("d"), AppSizes{}), {"rowsChanged"}},
        RowChangeCase{"no rows", [](AppState &s) { internals(s).setRows({}); }, {}, {"rowsChanged"}},
        // A part the measurement left out is unknown now: it replaces both.
        RowChangeCase{"sizes of known, unchanged and unknown apps", [](AppState &s) { internals(s).updateRowSizes(measured); },
                      withSizes(threeRows(), measured), {"sizes 0,2", "rowsChanged"}},
        RowChangeCase{"sizes the rows already have",
                      [](AppState &s) { internals(s).updateRowSizes({{QStringLiteral("b"), AppSizes{2, 2}}}); }, threeRows(),
                      {}},
        RowChangeCase{"sizes of no app", [](AppState &s) { internals(s).updateRowSizes({}); }, threeRows(), {}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(AppStateTest, AnEqualSettingsAssignmentStillSavesAndRebuildsTheLookup)
{
    makeState();
    state->setAppSettings(otherSettings());
    // With the stored record gone, finding it again below can only come from the equal assignment.
    // Otherwise the record left by the first assignment would satisfy the check.
    defaults->remove(AppSettings::settingsKey);
    defaults->sync();
    // The lookups are compared by identity. Equal settings lead to equal configurations, so
    // comparing the contents could not tell a rebuilt lookup from the old one.
    const auto lookupBefore = internals(*state).lookup();

    state->setAppSettings(state->appSettings());

    QSettings reread(defaults->fileName(), QSettings::IniFormat);
    EXPECT_EQ(AppSettings::load(reread), otherSettings()) << "the record is written back";
    EXPECT_NE(internals(*state).lookup(), lookupBefore);
    EXPECT_EQ(internals(*state).refreshGeneration(), 0) << "no device is selected";
}

TEST_F(AppStateTest, UpdateDeleteProgressSignalsEveryEditButNoneWithoutProgress)
{
    makeState();
    QSignalSpy spy(state.get(), &AppState::deleteProgressChanged);

    // There is no progress yet, so the edit is dropped: no signal, and no progress object comes
    // into being for it to work on.
    internals(*state).updateDeleteProgress([](DeleteProgress &progress) { progress.done = 1; });
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(state->deleteProgress(), std::nullopt);

    internals(*state).setDeleteProgress(DeleteProgress{2, 0, std::nullopt});
    internals(*state).updateDeleteProgress(
        [](DeleteProgress &progress) { progress.current = QStringLiteral("Alpha"); });
    // An edit that changes nothing still signals, unlike the plain setter given an equal value.
    // The three signals are the set, the name and this empty edit.
    internals(*state).updateDeleteProgress([](DeleteProgress &) {});
    EXPECT_EQ(spy.count(), 3);
    // done is still 0, so the edit made before there was any progress was not kept for later.
    EXPECT_EQ(state->deleteProgress(), (DeleteProgress{2, 0, QStringLiteral("Alpha")}));
}

// ---- Construction ------------------------------------------------------------

QCoro::Task<ProcessRunner::Result> emptyToolRun()
{
    // The counting lambda stays an ordinary function that returns this task. Its counter therefore
    // goes up at the call itself, whether or not the task is ever awaited.
    co_return ProcessRunner::Result{};
}

TEST_F(AppStateTest, ConstructionLoadsSettingsBuildsTheLookupAndTouchesNoDevice)
{
    AppSettings stored;
    stored.storefront = QStringLiteral("de");
    stored.fallbackStorefronts = {QStringLiteral("at"), QStringLiteral("ch")};
    // Has to be in the store before the state is built, because the constructor is what reads it.
    stored.save(*defaults);
    // Shared ownership lets the copy of the lambda inside the registry and the check at the end of
    // the test use the same counter.
    auto toolRuns = std::make_shared<int>(0);
    SimulatorTools tools;
    tools.run = [toolRuns](QString, QStringList, std::optional<QByteArray>) {
        ++*toolRuns;
        return emptyToolRun();
    };
    AppStateOptions injected = options(deviceA);
    injected.registry = std::make_unique<DeviceRegistry>(MobileDeviceLoadResult{QStringLiteral("no framework")},
                                                         tools, 1ms);
    // Taken now because the options are moved into the state below, which leaves their own
    // registry pointer empty.
    DeviceRegistry *registry = injected.registry.get();
    QSignalSpy polls(registry, &DeviceRegistry::pollTaskChanged);

    state = std::make_unique<AppState>(std::move(injected));
    // Lets anything the constructor might have posted run first, so the zero counts below cover
    // deferred work as well as what happened inside the constructor.
    flushQueuedEvents();

    EXPECT_EQ(state->appSettings(), stored);
    ASSERT_NE(internals(*state).lookup(), nullptr);
    // The storefront and its fallbacks have to come from the stored settings, in the stored order.
    // A lookup built before the settings were loaded would show other values here.
    EXPECT_EQ(internals(*state).lookup()->config(),
              (AppStoreLookup::Config{QStringLiteral("de"), {QStringLiteral("at"), QStringLiteral("ch")}, 100, 30}));
    EXPECT_EQ(state->effectiveStorefront(), QStringLiteral("de"));
    EXPECT_EQ(state->cache()->filePath(), paths.cacheFolder + QStringLiteral("/lookup.json"));
    EXPECT_TRUE(QFileInfo(paths.cacheFolder).isDir());
    EXPECT_EQ(state->registry(), registry);
    // The state becomes the QObject parent of the injected registry and so deletes it along with
    // itself. The raw pointer in this test is good only while the state lives.
    EXPECT_EQ(registry->parent(), state.get());
    EXPECT_TRUE(polls.isEmpty()) << "the registry is not started";
    EXPECT_EQ(*toolRuns, 0);
    EXPECT_TRUE(deviceA->calls().isEmpty());
    EXPECT_TRUE(http->urls.isEmpty());
    EXPECT_EQ(internals(*state).refreshGeneration(), 0);
    EXPECT_EQ(state->selectedDeviceID(), std::nullopt);
    EXPECT_EQ(state->tab(), AppTab::all());
}

TEST_F(AppStateTest, EmptyOptionsTakeTheDefaultClientRegistryAndClock)
{
    // Only the paths and the settings store are filled in. Client, registry, clock, test provider
    // and history folder are left unset, so the state has to cope with each of them missing.
    AppStateOptions bare;
    bare.paths = paths;
    bare.settingsStore = defaults;
    // Read before construction, so a clock that follows real time can only return this moment or a
    // later one.
    const QDateTime before = QDateTime::currentDateTimeUtc();

    AppState defaulted(std::move(bare));

    // The cast gives null both for a missing client and for one of another type, so this single
    // check covers the two.
    EXPECT_NE(dynamic_cast<URLSessionHTTPClient *>(internals(defaulted).httpClient().get()), nullptr);
    ASSERT_NE(defaulted.registry(), nullptr);
    EXPECT_EQ(defaulted.registry()->parent(), &defaulted);
    EXPECT_GE(defaulted.now(), before);
    EXPECT_EQ(internals(defaulted).testProvider(), nullptr);
    EXPECT_EQ(internals(defaulted).historyDirectory(), std::nullopt);
}

// ---- Devices and providers ---------------------------------------------------

SimulatorDevice bootedSimulator(const QString &udid)
{
    return SimulatorDevice{udid, QStringLiteral("iPhone 15"), QStringLiteral("iOS 17.2"), QStringLiteral("Booted"),
                           QUrl::fromLocalFile(QStringLiteral("/sim/") + udid)};
}

TEST_F(AppStateTest, TestProvidersReplaceTheRegistryListAndAreReturnedAsTheyAre)
{
    makeState();
    // Puts a device into the registry that must stay out of the list while test providers are set,
    // yet can still be reached by its id.
    state->registry()->setSimulators({bootedSimulator(QStringLiteral("SIM"))});
    // Has the same id as deviceA on purpose, to see what a duplicate does to the list and to the
    // search by id.
    auto extra = std::make_shared<FakeDeviceProvider>(usbDevice(QStringLiteral("A"), QStringLiteral("Shadow")));
    internals(*state).setExtraTestProviders({deviceB, extra});

    QStringList ids;
    for (const DeviceDescriptor &device : state->devices())
        ids.append(device.id);
    // Duplicates are not merged: the test provider comes first, then the extra ones in the order
    // given. The simulator is absent because the providers replace the registry's list instead of
    // adding to it.
    EXPECT_EQ(ids, (QStringList{"A", "B", "A"}));
    EXPECT_EQ(internals(*state).provider(QStringLiteral("A")), deviceA) << "the test provider comes first";
    EXPECT_EQ(internals(*state).provider(QStringLiteral("B")), deviceB);
    EXPECT_NE(internals(*state).provider(QStringLiteral("SIM")), nullptr) << "an unknown id still goes to the registry";
    EXPECT_EQ(internals(*state).provider(QStringLiteral("nothing")), nullptr);
}

TEST_F(AppStateTest, WithoutATestProviderTheRegistryListsAndServesTheDevices)
{
    // Passing null leaves the state without a test provider, so both the list and the search by id
    // fall to the registry.
    makeState(nullptr);
    QSignalSpy devicesChanged(state.get(), &AppState::devicesChanged);
    state->registry()->setSimulators({bootedSimulator(QStringLiteral("SIM"))});

    EXPECT_EQ(devicesChanged.count(), 1) << "forwarded from the registry";
    ASSERT_EQ(state->devices().size(), 1);
    EXPECT_EQ(state->devices().first().id, QStringLiteral("SIM"));
    EXPECT_NE(internals(*state).provider(QStringLiteral("SIM")), nullptr);
    EXPECT_EQ(internals(*state).provider(QStringLiteral("nothing")), nullptr);
}

// ---- The Trust handler ---------------------------------------------------------

TEST_F(AppStateTest, TrustHandlerSetsThePromptOnTheMainThreadInCallOrder)
{
    makeState();
    QList<std::optional<QString>> seen;
    bool offMainThread = false;
    QObject::connect(state.get(), &AppState::trustPromptChanged, state.get(), [&] {
        // Sticky on purpose: once one call has arrived on another thread, later calls on the main
        // thread cannot hide it.
        offMainThread |= QThread::currentThread() != qApp->thread();
        seen.append(state->trustPrompt());
    });
    const DeviceStatusHandler handler = internals(*state).trustHandler();

    std::thread device([handler] {
        handler(QStringLiteral("Tap Trust on your iPhone\u2026"));
        handler(std::nullopt);
    });
    // After the join both calls have certainly been made, but the main thread has handled no
    // events since. An entry in the list now would mean that the handler had set the prompt
    // directly.
    device.join();
    EXPECT_TRUE(seen.isEmpty()) << "nothing is set from the calling thread";

    ASSERT_TRUE(spinUntil([&] { return seen.size() == 2; }));
    // The order matters to the user: if the two calls swapped places, the prompt would stay up
    // after the device had withdrawn it.
    EXPECT_EQ(seen, (QList<std::optional<QString>>{QStringLiteral("Tap Trust on your iPhone\u2026"), std::nullopt}));
    EXPECT_FALSE(offMainThread);
}

TEST_F(AppStateTest, TrustHandlerCallsAfterTheStateIsGoneDoNothing)
{
    makeState();
    const DeviceStatusHandler handler = internals(*state).trustHandler();
    // This call is made while the state lives but is still queued when the state is destroyed. The
    // one from the thread below comes when the state is already gone, so both ways of being late
    // are covered.
    handler(QStringLiteral("posted before the state goes"));
    state.reset();

    std::thread device([handler] { handler(QStringLiteral("after")); });
    device.join();
    // Gives a call left in the queue its chance to run. It must not reach into the destroyed
    // state.
    flushQueuedEvents();
    SUCCEED() << "no crash";
}

// ---- Refresh start ---------------------------------------------------------------

TEST_F(AppStateTest, RefreshReturnsAtOnceAndTheRunStartsFromTheEventLoop)
{
    makeState();
    // Selecting a device starts a refresh of its own. It has to finish before the counts are
    // taken, or it would mix with the one under test.
    state->setSelectedDeviceID(QStringLiteral("A"));
    settle();
    const QStringList callsBefore = deviceA->calls();
    const qint64 generation = internals(*state).refreshGeneration();

    state->refresh(RefreshMode::full);

    // The generation and the ticket change inside refresh() itself, so a caller can tell at once
    // which run is current. Loading and the in-flight count wait until the run really starts.
    EXPECT_EQ(internals(*state).refreshGeneration(), generation + 1);
    ASSERT_NE(internals(*state).refreshTask(), nullptr);
    EXPECT_EQ(internals(*state).refreshTask()->generation, generation + 1);
    EXPECT_FALSE(internals(*state).refreshTask()->token.isCancelled());
    EXPECT_EQ(internals(*state).inFlightRefreshes(), 0);
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(deviceA->calls(), callsBefore) << "no device call inside refresh()";

    // Read before events are let through, so the difference of one is the run posted above and
    // nothing earlier.
    const int started = runsStarted();
    settle();
    EXPECT_EQ(runsStarted(), started + 1);
    EXPECT_FALSE(state->isLoading());
}

TEST_F(AppStateTest, ANewRefreshCancelsTheTokenOfThePreviousOne)
{
    makeState();
    state->refresh(RefreshMode::incremental);
    // Kept because the second refresh() puts its own ticket in place of this one, and the
    // cancelled token has to be read afterwards.
    const auto first = internals(*state).refreshTask();
    state->refresh(RefreshMode::incremental);
    const auto second = internals(*state).refreshTask();

    EXPECT_TRUE(first->token.isCancelled());
    EXPECT_FALSE(second->token.isCancelled());
    // A fresh state stands at generation 0, so the two calls get 1 and 2. Cancelling a run does
    // not give its number back.
    EXPECT_EQ(first->generation, 1);
    EXPECT_EQ(second->generation, 2);
    settle();
}

TEST_F(AppStateTest, ARunWithoutADeviceClearsTheRowsUnlessItWasSuperseded)
{
    makeState();
    internals(*state).setRows({rowOf(appA1)});
    internals(*state).setTrustPrompt(QStringLiteral("Tap Trust on your iPhone\u2026"));
    internals(*state).setBanner(Banner::failure(QStringLiteral("kept")));
    // What the first run left behind when it ended.
    std::optional<QList<AppRow>> rowsAfterFirstRun;
    // Takes the rows at the first fall of isLoading only. The test for an empty optional keeps the
    // end of the second run from overwriting them.
    QObject::connect(state.get(), &AppState::isLoadingChanged, state.get(), [&] {
        if (!state->isLoading() && !rowsAfterFirstRun)
            rowsAfterFirstRun = state->rows();
    });

    // Neither call runs anything before settle(), so the first run is already superseded when it
    // starts. It still switches loading on and off, which is how its end is seen.
    state->refresh(RefreshMode::incremental);
    state->refresh(RefreshMode::incremental);
    settle();

    ASSERT_TRUE(rowsAfterFirstRun.has_value());
    EXPECT_EQ(rowIDs(*rowsAfterFirstRun), QStringList{appA1.bundleID}) << "the superseded run leaves the rows";
    EXPECT_TRUE(state->rows().isEmpty()) << "the current run empties them";
    // A run without a device clears the trust prompt along with the rows but leaves the banner
    // alone, so a failure message is not wiped out by it.
    EXPECT_EQ(state->trustPrompt(), std::nullopt);
    EXPECT_EQ(state->banner(), QStringLiteral("kept"));
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(state->progressMessage(), std::nullopt);
}

TEST_F(AppStateTest, ARunPostedToADeletedStateNeverRuns)
{
    makeState();
    state->setSelectedDeviceID(QStringLiteral("A"));
    state->refresh(RefreshMode::full);
    // The runs asked for by the selection and by refresh() are still queued here. Destroying the
    // state has to drop them both before they reach the device.
    state.reset();

    flushQueuedEvents();
    EXPECT_TRUE(deviceA->calls().isEmpty());
}

// Two runs in flight, each held at its read: the first superseded by the
// second. Loading lasts until the last of them ends, whichever that is. The
// current run's read fails once let through, so that its end shows in the
// banner and leaves nothing to write.
struct OverlapCase {
    std::string name;
    // True opens the current run's gate first, false the superseded run's.
    bool currentEndsFirst;
};

void PrintTo(const OverlapCase &c, std::ostream *os)
{
    *os << c.name;
}

class OverlappingRuns : public AppStateTest, public ::testing::WithParamInterface<OverlapCase>
{
};

TEST_P(OverlappingRuns, LoadingEndsOnlyWithTheLastRun)
{
    using Op = FakeDeviceProvider::Op;
    Gate superseded;
    Gate current;
    // Holds and failures are used up in the order of the reads. The first read, from the run that
    // gets superseded, meets the first gate; the second meets the other.
    deviceA->hold(Op::apps, &superseded);
    deviceA->hold(Op::apps, &current);
    // The null entry stands for the first read and lets it succeed. Without it the error below
    // would hit the superseded run instead of the current one.
    deviceA->failNext(Op::apps, nullptr);
    deviceA->failNext(Op::apps, std::make_exception_ptr(MobileDeviceError(0xe8000016, "kAMDDeviceLocked", "")));
    makeState();
    QList<bool> loading;
    QObject::connect(state.get(), &AppState::isLoadingChanged, state.get(),
                     [&] { loading.append(state->isLoading()); });

    state->setSelectedDeviceID(QStringLiteral("A"));
    // The first run has to be waiting at its gate before the second is asked for. Otherwise it
    // could be cancelled before it reads, and the current run would take the wrong gate.
    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() == 1; }));
    state->refresh(RefreshMode::incremental);
    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() == 2; }));

    const bool currentFirst = GetParam().currentEndsFirst;
    (currentFirst ? current : superseded).open();
    // The two ends show in different ways. The current run fails and sets the banner, while a
    // superseded run leaves no mark on the state, so only the drop from two waiting reads to one
    // gives it away.
    if (currentFirst)
        ASSERT_TRUE(spinUntil([this] { return state->banner().has_value(); })) << "the current run's end";
    else
        ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() == 1; })) << "the superseded run's end";
    EXPECT_TRUE(state->isLoading());
    // The message stays up as long as loading does, even when the run that has just ended was the
    // current one.
    EXPECT_EQ(state->progressMessage(), QStringLiteral("Reading apps from Anna's iPhone\u2026"));

    (currentFirst ? superseded : current).open();
    settle();
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(state->progressMessage(), std::nullopt);
    EXPECT_EQ(loading, (QList<bool>{true, false})) << "on once, off once";
}

INSTANTIATE_TEST_SUITE_P(Orders, OverlappingRuns,
                         ::testing::Values(OverlapCase{"superseded run ends first", false},
                                           OverlapCase{"current run ends first", true}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

} // namespace
