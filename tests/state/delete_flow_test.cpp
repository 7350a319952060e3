/*
 * Drives AppState::deleteApps() against fake devices and compares its outcomes, the rows and sizes
 * it leaves, its progress and what it reports. DeleteFlow puts four apps on screen and then clears
 * the recordings, so that only the flow's own effects are seen. The flow supersedes a running
 * refresh, handles the apps one after another and finally asks for a new refresh, which tests hold
 * at its read while they look. To change something midway, a test holds the first uninstall, waits
 * until the flow is stuck there, acts, opens the gate and collects the outcomes.
 */
#include "case_name.h"
#include "mobile_device_error.h"
#include "process_runner.h"
#include "refresh_fixture.h"
#include "run_task.h"

#include <gtest/gtest.h>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

using Op = FakeDeviceProvider::Op;
using Outcomes = QList<DeleteOutcome>;
using Progress = QList<std::optional<DeleteProgress>>;

const QString notRemovable = QStringLiteral("iOS does not allow removing this app.");
const QString unknownID = QStringLiteral("com.example.unknown");

// Has to match the text the fake device records for an uninstall, since the tests compare whole
// lists of such calls.
QString deleteCall(const QString &bundleID)
{
    return QStringLiteral("deleteApp(%1)").arg(bundleID);
}

// Goes through the event factory and Call::line(), so a test states only its three counts, for
// example 5 requested, 2 succeeded, 3 failed.
QString appsDeletedLine(qint64 requested, qint64 succeeded, qint64 failed)
{
    const TelemetryEvent event = TelemetryEvent::appsDeleted(requested, succeeded, failed);
    return RecordingTelemetrySink::Call{QStringLiteral("capture"), event.name(), event.properties(), true}.line();
}

// Device A with four apps on screen, their sizes measured, and the App Store
// checks off.
class DeleteFlow : public RefreshTest
{
protected:
    void SetUp() override
    {
        // Apps and sizes must be in place before the selection, because selecting the device is
        // what reads them.
        deviceA->setApps({ok, fixed, locked, tool});
        deviceA->setSizes(sizes);
        makeState();
        turnChecksOff();
        select(QStringLiteral("A"));
        // The rows come out in alphabetical order, not in the order given to the device. A failed
        // assertion here keeps the test body from running on a wrong starting point.
        ASSERT_EQ(rowIDs(state->rows()), (QStringList{fixed.bundleID, locked.bundleID, ok.bundleID, tool.bundleID}));
        ASSERT_EQ(internals(*state).measuredSizes(), sizes);
        // Drops what the first refresh recorded, so the tests can compare complete lists.
        sink->clear();
        progress.clear();
    }

    // Holds the refresh that follows a delete at its read, so that what the
    // flow itself left can be seen.
    void holdNextRead(FakeDeviceProvider &device) { device.hold(Op::apps, &nextRead); }

    QStringList keys(const QHash<QString, AppSizes> &map) const
    {
        // QHash returns its keys in no fixed order, so they are sorted to be comparable with a
        // written list.
        QStringList list = map.keys();
        list.sort();
        return list;
    }

    // A test that holds a read here has to open the gate before it calls settle(), or the refresh
    // being waited for cannot end.
    Gate nextRead;
    InstalledApp ok = removableApp(QStringLiteral("com.example.ok"), QStringLiteral("Ok"));
    // The one app of the four that may not be removed; the refusal cases build on it.
    InstalledApp fixed = removableApp(QStringLiteral("com.example.fixed"), QStringLiteral("Fixed"), false);
    InstalledApp locked = removableApp(QStringLiteral("com.example.locked"), QStringLiteral("Locked"));
    InstalledApp tool = removableApp(QStringLiteral("com.example.tool"), QStringLiteral("Tool"));
    // Uses the ids of the apps above. Members are initialised in the order they are declared, so
    // this has to stay below them.
    QHash<QString, AppSizes> sizes{{ok.bundleID, AppSizes{1, 1}},
                                   {fixed.bundleID, AppSizes{2, 2}},
                                   {locked.bundleID, AppSizes{3, 3}},
                                   {tool.bundleID, AppSizes{4, 4}}};
};

TEST_F(DeleteFlow, AMixedRunHandlesEveryAppInOrderAndReportsTheFailures)
{
    // Two kinds of failure with different messages: the locked device turns into advice to the
    // user, while a failed tool run shows its command, exit code and output without the trailing
    // line break.
    deviceA->failDelete(locked.bundleID, std::make_exception_ptr(MobileDeviceError(0xe8000016, "kAMDDeviceLockedError",
                                                                                   "The device is locked.")));
    deviceA->failDelete(tool.bundleID, std::make_exception_ptr(ProcessRunner::Failure(
                                           QStringLiteral("/usr/bin/xcrun simctl uninstall S com.example.tool"), 1,
                                           "No such app\n")));
    holdNextRead(*deviceA);
    // Only two of the five requested ids are selected, one that will be deleted and one that will
    // be refused. The selection is emptied all the same.
    state->setSelection({ok.bundleID, fixed.bundleID});

    const Outcomes outcomes =
        runTask(state->deleteApps({ok.bundleID, fixed.bundleID, locked.bundleID, tool.bundleID, unknownID}));

    // One outcome per requested id, in the order of the request. An id without a row has no name
    // to show, so the id itself takes its place.
    EXPECT_EQ(outcomes,
              (Outcomes{{ok.bundleID, "Ok", std::nullopt},
                        {fixed.bundleID, "Fixed", notRemovable},
                        {locked.bundleID, "Locked", "Unlock your iPhone and try again."},
                        {tool.bundleID, "Tool",
                         "/usr/bin/xcrun simctl uninstall S com.example.tool failed (1): No such app"},
                        {unknownID, unknownID, std::nullopt}}));
    EXPECT_EQ(deviceA->deleteCalls(), (QStringList{deleteCall(ok.bundleID), deleteCall(locked.bundleID),
                                                  deleteCall(tool.bundleID), deleteCall(unknownID)}))
        << "the refused app is not sent; the unknown one is";
    // Only the uninstalled app leaves the rows and sizes. The refused one and the two that failed
    // are still on the device and stay listed.
    EXPECT_EQ(rowIDs(state->rows()), (QStringList{fixed.bundleID, locked.bundleID, tool.bundleID}));
    EXPECT_EQ(keys(internals(*state).measuredSizes()), (QStringList{fixed.bundleID, locked.bundleID, tool.bundleID}));
    EXPECT_TRUE(state->selection().isEmpty());
    EXPECT_EQ(state->banner(), std::nullopt) << "failures are told through the outcomes";
    // Each app takes two steps: its name appears with the old count, then the count rises while
    // the name stays. A refused or failed app counts as done too, so five apps always end at 5
    // before the progress is taken away.
    EXPECT_EQ(progress, (Progress{DeleteProgress{5, 0, std::nullopt}, DeleteProgress{5, 0, "Ok"},
                                  DeleteProgress{5, 1, "Ok"}, DeleteProgress{5, 1, "Fixed"},
                                  DeleteProgress{5, 2, "Fixed"}, DeleteProgress{5, 2, "Locked"},
                                  DeleteProgress{5, 3, "Locked"}, DeleteProgress{5, 3, "Tool"},
                                  DeleteProgress{5, 4, "Tool"}, DeleteProgress{5, 4, unknownID},
                                  DeleteProgress{5, 5, unknownID}, std::nullopt}));
    EXPECT_EQ(log.entries(), (LogLines{{AppLog::Level::error, QStringLiteral("Some deletes failed")}}));

    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() == 1; })) << "an incremental refresh follows";
    // Three apps failed but only two errors are recorded, since a refusal is no error of the
    // device. The counts add up as 2 succeeded, ok and the unknown id, plus 3 failed.
    EXPECT_EQ(sink->sentLines(),
              (QStringList{QStringLiteral("breadcrumb delete started"),
                           QStringLiteral(R"(recordError delete: MobileDeviceError 1 {"context":"delete"})"),
                           QStringLiteral(R"(recordError delete: Failure 1 {"context":"delete"})"),
                           appsDeletedLine(5, 2, 3), QStringLiteral(R"(log Some deletes failed {"level":"error"})"),
                           QStringLiteral("breadcrumb refresh started")}));
    nextRead.open();
    settle();
}

TEST_F(DeleteFlow, WhenEveryUninstallSucceedsTheRowsAndSizesGoBeforeTheReturn)
{
    holdNextRead(*deviceA);

    const Outcomes outcomes = runTask(state->deleteApps({ok.bundleID, locked.bundleID}));

    EXPECT_EQ(outcomes, (Outcomes{{ok.bundleID, "Ok", std::nullopt}, {locked.bundleID, "Locked", std::nullopt}}));
    // The refresh is still held at its read, so these rows can only be the work of the flow
    // itself.
    EXPECT_EQ(rowIDs(state->rows()), (QStringList{fixed.bundleID, tool.bundleID}));
    EXPECT_EQ(keys(internals(*state).measuredSizes()), (QStringList{fixed.bundleID, tool.bundleID}));
    EXPECT_EQ(sent(QStringLiteral("capture")), QStringList{appsDeletedLine(2, 2, 0)});
    EXPECT_TRUE(log.entries().isEmpty());
    nextRead.open();
    settle();
}

TEST_F(DeleteFlow, ASingleRefusalCountsAsAFailure)
{
    holdNextRead(*deviceA);

    // The refused app comes first, to show that a refusal does not keep the next one from being
    // uninstalled.
    const Outcomes outcomes = runTask(state->deleteApps({fixed.bundleID, ok.bundleID}));

    EXPECT_EQ(outcomes, (Outcomes{{fixed.bundleID, "Fixed", notRemovable}, {ok.bundleID, "Ok", std::nullopt}}));
    EXPECT_EQ(rowIDs(state->rows()), (QStringList{fixed.bundleID, locked.bundleID, tool.bundleID}));
    EXPECT_TRUE(sent(QStringLiteral("recordError")).isEmpty()) << "a refusal is not reported";
    // The refusal counts as one of the failures here although no error was recorded for it, so the
    // two numbers can differ.
    EXPECT_EQ(sent(QStringLiteral("capture")), QStringList{appsDeletedLine(2, 1, 1)});
    EXPECT_EQ(log.entries(), (LogLines{{AppLog::Level::error, QStringLiteral("Some deletes failed")}}));
    nextRead.open();
    settle();
}

TEST_F(DeleteFlow, AnEmptyRequestStillClearsTheSelectionRefreshesAndReports)
{
    state->setSelection({ok.bundleID});
    const int asked = refreshesAsked();

    const Outcomes outcomes = runTask(state->deleteApps({}));

    EXPECT_TRUE(outcomes.isEmpty());
    // Progress still appears and goes away again, with a total of 0 and no step in between.
    EXPECT_EQ(progress, (Progress{DeleteProgress{0, 0, std::nullopt}, std::nullopt}));
    EXPECT_TRUE(state->selection().isEmpty());
    EXPECT_EQ(refreshesAsked(), asked + 1);
    EXPECT_EQ(sent(QStringLiteral("capture")), QStringList{appsDeletedLine(0, 0, 0)});
    settle();
}

TEST_F(DeleteFlow, ARefreshInFlightIsSupersededAndTheNewOneShowsTheDeletion)
{
    Gate held;
    // The one gate is taken by the refresh started below. The refresh the flow asks for later
    // finds no gate and reads straight through.
    deviceA->hold(Op::apps, &held);
    state->refresh(RefreshMode::full);
    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() == 1; }));
    // Kept because the flow's own refresh replaces the current ticket, and this one's token is
    // checked afterwards.
    const auto ticket = internals(*state).refreshTask();

    runTask(state->deleteApps({ok.bundleID}));

    EXPECT_TRUE(ticket->token.isCancelled());
    // Every refresh asked for has started and just one is in flight, the held one. So the flow's
    // own refresh has already finished.
    ASSERT_TRUE(spinUntil(
        [this] { return runsStarted() == refreshesAsked() && internals(*state).inFlightRefreshes() == 1; }));
    EXPECT_EQ(rowIDs(state->rows()), (QStringList{fixed.bundleID, locked.bundleID, tool.bundleID}))
        << "the flow's own refresh read the device after the delete";
    // Emptied by hand, so that any row written by the late run would show.
    internals(*state).setRows({});
    held.open();
    settle();
    EXPECT_TRUE(state->rows().isEmpty()) << "the superseded run changed nothing";
}

// The device the delete was confirmed on and the one selected when it runs.
struct NoDeviceCase {
    std::string name;
    // Passed to deleteApps() as the device the user agreed to. It may differ from the selected
    // one, and then nothing may be sent to either.
    std::optional<QString> confirmedOn;
    std::optional<QString> selected;
    // What the banner must hold afterwards; unset means that it has to stay empty.
    std::optional<QString> banner;
};

// Failures name the row, not its bytes.
void PrintTo(const NoDeviceCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeleteWithoutDevice : public DeleteFlow, public ::testing::WithParamInterface<NoDeviceCase>
{
};

TEST_P(DeleteWithoutDevice, ReturnsNothingAndSendsNothing)
{
    const NoDeviceCase &c = GetParam();
    state->setSelectedDeviceID(c.selected);
    // A changed selection can set off work of its own. It has to end before the recordings are
    // cleared and the counts taken, or it would be charged to the delete.
    settle();
    ASSERT_EQ(state->banner(), std::nullopt);
    sink->clear();
    progress.clear();
    const int asked = refreshesAsked();
    // The generation and the number of refreshes are watched separately: the flow raises the
    // generation by one to supersede a running refresh even though it gives up without asking for
    // a new one.
    const qint64 generation = internals(*state).refreshGeneration();

    const Outcomes outcomes = runTask(state->deleteApps({ok.bundleID}, c.confirmedOn));

    EXPECT_TRUE(outcomes.isEmpty());
    EXPECT_EQ(state->banner(), c.banner);
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_TRUE(sink->calls().isEmpty());
    EXPECT_EQ(refreshesAsked(), asked) << "no refresh";
    EXPECT_EQ(internals(*state).refreshGeneration(), generation + 1) << "but a running one is superseded";
    EXPECT_TRUE(deviceA->deleteCalls().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteWithoutDevice,
    ::testing::Values(NoDeviceCase{"nothing selected", std::nullopt, std::nullopt, kDisconnectedBanner},
                      NoDeviceCase{"selected device gone", QStringLiteral("gone"), QStringLiteral("gone"),
                                   kDisconnectedBanner},
                      // The device on screen is still there: no banner over it.
                      NoDeviceCase{"confirmed device gone, another shown", QStringLiteral("gone"),
                                   QStringLiteral("A"), std::nullopt}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// ---- The device changes while the flow waits --------------------------------------------

TEST_F(DeleteFlow, ADisconnectMidwayStopsNothingAndTheLaterNamesAreIdentifiers)
{
    Gate first;
    deviceA->hold(Op::deleteApp, &first);
    // The task is kept instead of being waited for, so the test can act while the flow is stopped
    // at the first uninstall.
    QCoro::Task<Outcomes> deleting = state->deleteApps({ok.bundleID, locked.bundleID});
    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() == 1; }));

    internals(*state).deviceDisconnected();
    first.open();
    const Outcomes outcomes = runTask(std::move(deleting));

    // Each name is looked up when the app's turn comes. The first was found before the disconnect;
    // by the second turn the rows are gone, so the id stands in, but the uninstall is still sent
    // to the device the flow began with.
    EXPECT_EQ(outcomes,
              (Outcomes{{ok.bundleID, "Ok", std::nullopt}, {locked.bundleID, locked.bundleID, std::nullopt}}));
    EXPECT_EQ(deviceA->deleteCalls(), (QStringList{deleteCall(ok.bundleID), deleteCall(locked.bundleID)}));
    settle();
}

// The rows change while the first of two apps uninstalls; the second may
// not be removed, by the rows the user confirmed or by the rows shown now.
struct RowsChangeCase {
    std::string name;
    // Also picks the second app: one the confirmed rows allow to be removed, or one they do not.
    bool removableWhenConfirmed;
    std::function<void(AppState &, const InstalledApp &)> change;
    // The name expected in the second outcome. It is the app's own name while a row for it is
    // shown and the id once the rows are gone.
    QString laterName;
};

void PrintTo(const RowsChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeleteWhileRowsChange : public DeleteFlow, public ::testing::WithParamInterface<RowsChangeCase>
{
};

TEST_P(DeleteWhileRowsChange, AnAppThatMayNotBeRemovedIsNeverSent)
{
    const RowsChangeCase &c = GetParam();
    // Picked by what the rows said at the start, before the change below. flipRemovable() then
    // turns that answer around.
    const InstalledApp &second = c.removableWhenConfirmed ? locked : fixed;
    Gate first;
    deviceA->hold(Op::deleteApp, &first);
    QCoro::Task<Outcomes> deleting = state->deleteApps({ok.bundleID, second.bundleID});
    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() == 1; }));

    c.change(*state, second);
    first.open();
    const Outcomes outcomes = runTask(std::move(deleting));

    // Either set of rows is enough to refuse. The app is sent only if both the rows at the start
    // and the rows shown now allow it, so a change midway can withdraw permission but never grant
    // it.
    EXPECT_EQ(outcomes, (Outcomes{{ok.bundleID, "Ok", std::nullopt}, {second.bundleID, c.laterName, notRemovable}}));
    EXPECT_EQ(deviceA->deleteCalls(), QStringList{deleteCall(ok.bundleID)});
    settle();
}

// The shown rows say the opposite of what was confirmed.
void flipRemovable(AppState &state, const InstalledApp &app)
{
    InstalledApp flipped = app;
    // Id and name stay the same, so the flow still finds the row and only the answer about removal
    // differs. The new list holds this row alone.
    flipped.isRemovable = !app.isRemovable;
    internals(state).setRows({rowOf(flipped)});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteWhileRowsChange,
    ::testing::Values(
        RowsChangeCase{"the device is disconnected", false,
                       [](AppState &state, const InstalledApp &) { internals(state).deviceDisconnected(); },
                       QStringLiteral("com.example.fixed")},
        RowsChangeCase{"the rows now call it removable", false, flipRemovable, QStringLiteral("Fixed")},
        RowsChangeCase{"the rows now call it not removable", true, flipRemovable, QStringLiteral("Locked")}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// The second app of a two-app delete, asked for after the selection moved
// from A to B while A was uninstalling the first.
struct MovedSelectionCase {
    std::string name;
    QString bundleID;
    DeleteOutcome expected;
    // Whether the second uninstall reaches A. B must receive none in any of the cases.
    bool sentToA;
};

void PrintTo(const MovedSelectionCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeleteAfterSwitch : public DeleteFlow, public ::testing::WithParamInterface<MovedSelectionCase>
{
};

TEST_P(DeleteAfterSwitch, NamesAndRefusesFromTheStartingDevicesRowsAndLeavesTheNewOnesAlone)
{
    const MovedSelectionCase &c = GetParam();
    // B lists the same apps with other names and the opposite removability.
    deviceB->setApps({removableApp(locked.bundleID, QStringLiteral("Locked on B"), false),
                      removableApp(fixed.bundleID, QStringLiteral("Fixed on B")), ok});
    // The values differ from those on A, so sizes mixed up between the devices would show. One of
    // B's apps is left without a size.
    deviceB->setSizes({{locked.bundleID, AppSizes{30, 30}}, {ok.bundleID, AppSizes{10, 10}}});
    internals(*state).setExtraTestProviders({deviceB});
    Gate first;
    deviceA->hold(Op::deleteApp, &first);
    QCoro::Task<Outcomes> deleting = state->deleteApps({ok.bundleID, c.bundleID});
    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() == 1; }));

    select(QStringLiteral("B"));
    // Taken once B is on screen. B lists the app that A is just uninstalling, so a flow that
    // removed rows by id alone would take B's row away as well.
    const QList<AppRow> rowsOfB = state->rows();
    const QHash<QString, AppSizes> sizesOfB = internals(*state).measuredSizes();
    ASSERT_EQ(rowsOfB.size(), 3);
    // The refresh after the delete reads the device now selected, which is B. Holding it keeps a
    // fresh read from covering up a change the flow made to B's rows.
    holdNextRead(*deviceB);
    first.open();
    const Outcomes outcomes = runTask(std::move(deleting));

    EXPECT_EQ(outcomes, (Outcomes{{ok.bundleID, "Ok", std::nullopt}, c.expected}));
    // The first app goes to A in every case, since its uninstall was already under way when the
    // selection moved.
    QStringList expectedCalls{deleteCall(ok.bundleID)};
    if (c.sentToA)
        expectedCalls.append(deleteCall(c.bundleID));
    EXPECT_EQ(deviceA->deleteCalls(), expectedCalls);
    EXPECT_TRUE(deviceB->deleteCalls().isEmpty());
    EXPECT_EQ(state->rows(), rowsOfB);
    EXPECT_EQ(internals(*state).measuredSizes(), sizesOfB);
    nextRead.open();
    settle();
}

// Names and removability have to come from A's rows: "Locked" and not "Locked on B", and sent
// although B calls it unremovable. An app missing from B is still known from A, while one on
// neither device goes by its id and is sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteAfterSwitch,
    ::testing::Values(
        MovedSelectionCase{"unremovable on A, removable on B",
                           QStringLiteral("com.example.fixed"),
                           {QStringLiteral("com.example.fixed"), QStringLiteral("Fixed"),
                            QStringLiteral("iOS does not allow removing this app.")},
                           false},
        MovedSelectionCase{"removable on A, unremovable on B",
                           QStringLiteral("com.example.locked"),
                           {QStringLiteral("com.example.locked"), QStringLiteral("Locked"), std::nullopt},
                           true},
        MovedSelectionCase{"removable on A, absent from B",
                           QStringLiteral("com.example.tool"),
                           {QStringLiteral("com.example.tool"), QStringLiteral("Tool"), std::nullopt},
                           true},
        MovedSelectionCase{"on neither device",
                           QStringLiteral("com.example.unknown"),
                           {QStringLiteral("com.example.unknown"), QStringLiteral("com.example.unknown"), std::nullopt},
                           true}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(DeleteFlow, AFlowWaitingWhenTheStateGoesAwayReturnsWhatItHas)
{
    Gate first;
    deviceA->hold(Op::deleteApp, &first);
    QCoro::Task<Outcomes> deleting = state->deleteApps({ok.bundleID, locked.bundleID});
    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() == 1; }));

    // The flow is suspended at the first uninstall and outlives the state, so when it resumes it
    // must not touch the state again.
    state.reset();
    first.open();
    const Outcomes outcomes = runTask(std::move(deleting));

    // The uninstall already sent is still reported. The second app gets neither a call nor an
    // outcome, so the list is shorter than the request and a caller cannot count on one entry per
    // id here.
    EXPECT_EQ(outcomes, (Outcomes{{ok.bundleID, "Ok", std::nullopt}}));
    EXPECT_EQ(deviceA->deleteCalls(), QStringList{deleteCall(ok.bundleID)});
}

} // namespace
