/*
 * Checks what AppState keeps, drops and reloads when the selected device changes, vanishes or
 * comes back. Leaving a device that has rows stores them with its sizes, storefront and times in a
 * snapshot under the device's id; selecting a device restores its snapshot or starts from empty,
 * with sizes read from disk if a file for it decodes, and then starts a refresh. Most assertions
 * come right after the call and before settle(), which lets the started run finish and may change
 * the same values. The refresh generation rises by one for a refresh and by one for a disconnect,
 * so differences in it show what was started or superseded.
 */
#include "app_state_fixture.h"
#include "case_name.h"
#include "test_files.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace brindlecap;
using namespace brindlecap::test;
using namespace std::chrono_literals;

namespace {

// ---- Selecting a device ----------------------------------------------------------

class Selection : public AppStateTest
{
protected:
    void SetUp() override
    {
        makeState();
        // Device B has to be listed before a test can switch to it.
        internals(*state).setExtraTestProviders({deviceB});
        showDeviceA();
        internals(*state).setMeasuredSizes({{appA1.bundleID, AppSizes{100, 20}}});
        internals(*state).setDeviceStorefront(QStringLiteral("de"));
        internals(*state).setLastRefresh(utc(2024, 6, 1, 11));
        internals(*state).setSizesMeasuredAt(utc(2024, 5, 30));
        // Taken after the setters above, so that it holds exactly what leaving device A has to
        // store.
        aSnapshot = DeviceSnapshot{state->rows(), internals(*state).measuredSizes(), QStringLiteral("de"),
                                   utc(2024, 6, 1, 11), utc(2024, 5, 30)};
        // The selection, the banner and the trust prompt are not part of a snapshot. They are set
        // here so that the tests can see them dropped, or kept when nothing changes.
        state->setSelection({appA1.bundleID});
        internals(*state).setBanner(Banner::failure(QStringLiteral("The device is locked.")));
        internals(*state).setTrustPrompt(QStringLiteral("Tap Trust on your iPhone\u2026"));
    }

    DeviceSnapshot aSnapshot;
};

TEST_F(Selection, LeavingADeviceSnapshotsItAndStartsTheNextFromEmpty)
{
    // Only the difference is checked later, so the test does not depend on how many runs the setup
    // has caused.
    const qint64 generation = internals(*state).refreshGeneration();

    state->setSelectedDeviceID(QStringLiteral("B"));

    EXPECT_EQ(internals(*state).snapshots().value(QStringLiteral("A")), aSnapshot);
    EXPECT_TRUE(state->selection().isEmpty());
    EXPECT_EQ(state->banner(), std::nullopt);
    EXPECT_EQ(state->trustPrompt(), std::nullopt);
    EXPECT_TRUE(state->rows().isEmpty());
    EXPECT_TRUE(internals(*state).measuredSizes().isEmpty());
    EXPECT_EQ(state->deviceStorefront(), std::nullopt);
    EXPECT_EQ(state->lastRefresh(), std::nullopt);
    EXPECT_EQ(state->sizesMeasuredAt(), std::nullopt);
    EXPECT_EQ(internals(*state).refreshGeneration(), generation + 1);
    // Lets the run started for device B end before the fixture is taken down.
    settle();
}

TEST_F(Selection, ComingBackShowsTheSnapshotAtOnceThenRefreshesIncrementally)
{
    state->setSelectedDeviceID(QStringLiteral("B"));
    settle();
    // Device B needs rows of its own here, because leaving a device with empty rows stores no
    // snapshot and the check on "B" below would find nothing.
    internals(*state).setRows({rowOf(appB1)});
    // Read after B's own refresh has settled, so the difference counts only what returning to A
    // asks for.
    const int asked = refreshesAsked();
    const auto lookupBefore = internals(*state).lookup();

    state->setSelectedDeviceID(QStringLiteral("A"));

    EXPECT_EQ(state->rows(), aSnapshot.rows) << "before any run";
    EXPECT_EQ(internals(*state).measuredSizes(), aSnapshot.sizes);
    EXPECT_EQ(state->deviceStorefront(), QStringLiteral("de"));
    EXPECT_NE(internals(*state).lookup(), lookupBefore) << "the restored storefront rebuilds the lookup";
    EXPECT_EQ(state->lastRefresh(), aSnapshot.lastRefresh);
    EXPECT_EQ(state->sizesMeasuredAt(), aSnapshot.sizesMeasuredAt);
    EXPECT_EQ(refreshesAsked(), asked + 1);
    EXPECT_EQ(internals(*state).snapshots().value(QStringLiteral("A")), aSnapshot) << "the snapshot stays";
    EXPECT_EQ(rowIDs(internals(*state).snapshots().value(QStringLiteral("B")).rows), QStringList{appB1.bundleID});
    settle();
    // Counted again once everything has run, which would reveal a second refresh that was only
    // queued at the first count.
    EXPECT_EQ(refreshesAsked(), asked + 1) << "exactly one refresh";
}

TEST_F(Selection, SelectingTheSameDeviceAgainChangesNothing)
{
    ASSERT_TRUE(internals(*state).snapshots().isEmpty()) << "A was never left, so a snapshot would be new";
    const qint64 generation = internals(*state).refreshGeneration();

    state->setSelectedDeviceID(QStringLiteral("A"));

    EXPECT_TRUE(internals(*state).snapshots().isEmpty()) << "no snapshot";
    EXPECT_EQ(state->selection(), QSet<QString>{appA1.bundleID});
    EXPECT_EQ(state->banner(), QStringLiteral("The device is locked."));
    EXPECT_EQ(internals(*state).refreshGeneration(), generation);
}

TEST_F(Selection, LeavingADeviceWithEmptyRowsKeepsItsOlderSnapshot)
{
    state->setSelectedDeviceID(QStringLiteral("B"));
    settle();
    state->setSelectedDeviceID(QStringLiteral("A"));
    settle();
    // Emptied by hand after A's snapshot exists. Leaving A now must not replace that snapshot with
    // an empty one.
    internals(*state).setRows({});

    state->setSelectedDeviceID(QStringLiteral("B"));

    EXPECT_EQ(internals(*state).snapshots().value(QStringLiteral("A")), aSnapshot);
    settle();
}

TEST_F(Selection, NoDeviceClearsTheRowsAndStartsARunThatEndsAtOnce)
{
    const QStringList callsBefore = deviceA->calls();
    QList<bool> loading;
    // The lambda writes to a local list, so the run has to end, through settle() below, before the
    // test returns.
    QObject::connect(state.get(), &AppState::isLoadingChanged, state.get(),
                     [&] { loading.append(state->isLoading()); });

    state->setSelectedDeviceID(std::nullopt);

    EXPECT_TRUE(state->rows().isEmpty());
    EXPECT_TRUE(internals(*state).measuredSizes().isEmpty());
    EXPECT_EQ(state->sizesMeasuredAt(), std::nullopt);
    EXPECT_EQ(internals(*state).snapshots().value(QStringLiteral("A")), aSnapshot);
    settle();
    // One change to true and one back to false: a run does start without a device, but it ends
    // without a call to either provider.
    EXPECT_EQ(loading, (QList<bool>{true, false}));
    EXPECT_EQ(deviceA->calls(), callsBefore);
    EXPECT_TRUE(deviceB->calls().isEmpty());
}

// ---- Measured sizes from disk --------------------------------------------------------

struct SizesCase {
    std::string name;
    // Goes into the file name with the slash replaced: "usb/1" reads sizes-usb_1.json.
    QString deviceID;
    // When true, the options name a history directory and the file is expected there instead of in
    // the cache folder.
    bool inHistoryDirectory;
    // Where the test writes the file, relative to the folder; empty: none.
    QString fileName;
    QByteArray bytes;
    bool loads;
};

// Failures name the row, not its bytes.
void PrintTo(const SizesCase &c, std::ostream *os)
{
    *os << c.name;
}

// The second size is left empty so that a missing value also has to survive the trip through the
// file.
const MeasuredSizesCache storedSizes{QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc()),
                                     {{QStringLiteral("com.example.alpha"), AppSizes{4096, std::nullopt}}}};

QByteArray storedBytes()
{
    // Encoded by the app's own toJson, so these bytes follow the format that the loader reads.
    return QJsonDocument(toJson(storedSizes)).toJson(QJsonDocument::Compact);
}

class SizesOnSelection : public AppStateTest, public ::testing::WithParamInterface<SizesCase>
{
};

TEST_P(SizesOnSelection, LoadsTheDevicesFileOrStartsEmpty)
{
    const SizesCase &c = GetParam();
    const QString historyFolder = dir.filePath(QStringLiteral("history"));
    // Built here instead of through makeState, because the history directory has to be in the
    // options before the state is constructed.
    AppStateOptions injected = options(deviceA);
    if (c.inHistoryDirectory)
        injected.historyDirectory = historyFolder;
    state = std::make_unique<AppState>(std::move(injected));
    watch(*state);
    const QString folder = c.inHistoryDirectory ? historyFolder : paths.cacheFolder;
    // The file must be in place before the device is selected, since selecting is what reads it.
    if (!c.fileName.isEmpty()) {
        ASSERT_TRUE(ensureFolder(folder));
        writeBytes(folder + u'/' + c.fileName, c.bytes);
    }
    // Leftovers from an imagined earlier device. Without them, "starts empty" would also pass if
    // selecting a device cleared nothing.
    internals(*state).setMeasuredSizes({{QStringLiteral("stale"), AppSizes{1, 1}}});
    internals(*state).setSizesMeasuredAt(utc(2020, 1, 1));

    state->setSelectedDeviceID(c.deviceID);

    // Checked before settle(), while the values still come from the selection itself and not from
    // the refresh it started.
    if (c.loads) {
        EXPECT_EQ(internals(*state).measuredSizes(), storedSizes.sizes);
        EXPECT_EQ(state->sizesMeasuredAt(), storedSizes.measuredAt);
    } else {
        EXPECT_TRUE(internals(*state).measuredSizes().isEmpty());
        EXPECT_EQ(state->sizesMeasuredAt(), std::nullopt);
    }
    settle();
}

// The undecodable file stops in the middle of its JSON and is treated like a missing one. The last
// case selects B while only sizes-A.json exists, so sizes must not cross from one device to
// another.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizesOnSelection,
    ::testing::Values(SizesCase{"file in the cache folder", "A", false, "sizes-A.json", storedBytes(), true},
                      SizesCase{"slash in the id", "usb/1", false, "sizes-usb_1.json", storedBytes(), true},
                      SizesCase{"history directory", "A", true, "sizes-A.json", storedBytes(), true},
                      SizesCase{"no file", "A", false, "", {}, false},
                      SizesCase{"undecodable file", "A", false, "sizes-A.json", "{\"sizes\":", false},
                      SizesCase{"another device's file", "B", false, "sizes-A.json", storedBytes(), false}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// ---- A device that goes away ---------------------------------------------------------

TEST_F(AppStateTest, DisconnectSupersedesTheRunAndKeepsWhatTheDeviceShowedAside)
{
    makeState();
    showDeviceA();
    // Not settled, so that a run is still under way when the device disappears.
    state->refresh(RefreshMode::incremental);
    const auto ticket = internals(*state).refreshTask();
    internals(*state).setMeasuredSizes({{appA1.bundleID, AppSizes{1, 2}}});
    internals(*state).setDeviceStorefront(QStringLiteral("fr"));
    internals(*state).setLastRefresh(utc(2024, 6, 1, 11));
    internals(*state).setIsLoading(true);
    internals(*state).setProgressMessage(QStringLiteral("Measuring sizes\u2026"));
    state->setSelection({appA1.bundleID});
    internals(*state).setTrustPrompt(QStringLiteral("Tap Trust on your iPhone\u2026"));
    // Copied beforehand, because the disconnect empties the rows and the snapshot has to equal
    // what was shown.
    const QList<AppRow> shown = state->rows();
    const qint64 generation = internals(*state).refreshGeneration();

    internals(*state).deviceDisconnected();

    // The running refresh is cancelled and the generation moves on, which marks its results as
    // outdated. No new run starts, so refreshTask still returns the cancelled ticket.
    EXPECT_TRUE(ticket->token.isCancelled());
    EXPECT_EQ(internals(*state).refreshTask(), ticket) << "the ticket stays";
    EXPECT_EQ(internals(*state).refreshGeneration(), generation + 1);
    EXPECT_EQ(internals(*state).snapshots().value(QStringLiteral("A")).rows, shown);
    EXPECT_TRUE(state->rows().isEmpty());
    EXPECT_TRUE(state->selection().isEmpty());
    EXPECT_EQ(state->trustPrompt(), std::nullopt);
    EXPECT_EQ(state->banner(), kDisconnectedBanner);
    // Left for the device's return.
    EXPECT_EQ(state->selectedDeviceID(), QStringLiteral("A"));
    EXPECT_EQ(state->lastRefresh(), utc(2024, 6, 1, 11));
    EXPECT_EQ(internals(*state).measuredSizes().size(), 1);
    EXPECT_EQ(state->deviceStorefront(), QStringLiteral("fr"));
    EXPECT_TRUE(state->isLoading());
    EXPECT_EQ(state->progressMessage(), QStringLiteral("Measuring sizes\u2026"));
    // The flag was raised by hand above and the disconnect leaves it on, so the test lowers it
    // itself.
    internals(*state).setIsLoading(false);
    settle();
}

// ---- Device-list changes ---------------------------------------------------------------

struct ListChangeCase {
    std::string name;
    // Without a value the test selects nothing and plants no rows.
    std::optional<QString> selected;
    std::optional<Banner> banner;
    // USB devices listed after the simulator "SIM", before and after the change.
    QStringList before;
    // May repeat ids from the list before; those devices count as still connected.
    QStringList after;
    // The window hands over an empty list.
    bool emptyList = false;

    // Requires a selected device, whose id the test uses to look up the stored rows.
    bool disconnects = false;
    int refreshes = 0;
    // The id of the selected device after the change, not the selected apps.
    std::optional<QString> selection;
    // Read before the started refresh settles, so a banner that is expected here may still go away
    // later.
    std::optional<QString> bannerAfter;
};

// Failures name the row, not its bytes.
void PrintTo(const ListChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeviceListChange : public AppStateTest, public ::testing::WithParamInterface<ListChangeCase>
{
protected:
    // Makes new provider objects on every call. A device listed before and after the change is
    // therefore the same only by its id.
    QList<std::shared_ptr<DeviceProvider>> usbDevices(const QStringList &ids)
    {
        QList<std::shared_ptr<DeviceProvider>> list;
        for (const QString &id : ids)
            list.append(std::make_shared<FakeDeviceProvider>(usbDevice(id)));
        return list;
    }
};

TEST_P(DeviceListChange, DisconnectsRefreshesAndReconciles)
{
    const ListChangeCase &c = GetParam();
    // A booted simulator, listed throughout.
    makeState(std::make_shared<FakeDeviceProvider>(simulatorDevice(QStringLiteral("SIM"))));
    internals(*state).setExtraTestProviders(usbDevices(c.before));
    if (c.selected) {
        state->setSelectedDeviceID(c.selected);
        settle();
        // Planted after the run has settled, so that a disconnect has rows to set aside.
        internals(*state).setRows({rowOf(appA1)});
    }
    // Set after the device is selected, because changing the device clears the banner.
    internals(*state).setBanner(c.banner);
    const qint64 generation = internals(*state).refreshGeneration();
    const int asked = refreshesAsked();

    internals(*state).setExtraTestProviders(usbDevices(c.after));
    state->handleDeviceListChange(c.emptyList ? QList<DeviceDescriptor>{} : state->devices());

    EXPECT_EQ(refreshesAsked() - asked, c.refreshes);
    // A disconnect raises the generation without asking for a refresh. When A vanishes and B takes
    // over, the difference is 2: one for the disconnect and one for B's refresh.
    EXPECT_EQ(internals(*state).refreshGeneration() - generation, c.refreshes + (c.disconnects ? 1 : 0));
    EXPECT_EQ(state->selectedDeviceID(), c.selection);
    EXPECT_EQ(state->banner(), c.bannerAfter);
    if (c.disconnects) {
        EXPECT_EQ(rowIDs(internals(*state).snapshots().value(*c.selected).rows), QStringList{appA1.bundleID})
            << "the vanished device's rows are kept aside";
    }
    settle();
}

// A vanished USB device gives way to another USB device, but not to a simulator: with only "SIM"
// left, "A" stays selected under the disconnect banner. With nothing selected, the simulator is
// taken. In the last case the providers still list "A", yet the empty list handed over is what
// counts, so it is a disconnect.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceListChange,
    ::testing::Values(
        ListChangeCase{"selected USB device vanishes, simulator stays", "A", std::nullopt, {"A"}, {}, false, true, 0,
                       "A", kDisconnectedBanner},
        ListChangeCase{"selected USB device vanishes, another USB device listed", "A", std::nullopt, {"A", "B"}, {"B"},
                       false, true, 1, "B", std::nullopt},
        ListChangeCase{"nothing selected, only simulators", std::nullopt, std::nullopt, {}, {}, false, false, 1, "SIM",
                       std::nullopt},
        ListChangeCase{"disconnected device is back", "A", Banner::disconnected(), {}, {"A"}, false, false, 1, "A",
                       kDisconnectedBanner},
        // The kind decides, not the words: a failure that reads the same waits for the user.
        ListChangeCase{"failure worded as a disconnect", "A", Banner::failure(kDisconnectedBanner), {}, {"A"}, false,
                       false, 0, "A", kDisconnectedBanner},
        ListChangeCase{"unrelated device, another banner", "A", Banner::failure("The device is locked."), {"A"},
                       {"A", "B"}, false, false, 0, "A", "The device is locked."},
        ListChangeCase{"selected simulator stays when a USB device comes", "SIM", std::nullopt, {}, {"A"}, false, false,
                       0, "SIM", std::nullopt},
        ListChangeCase{"empty list with a selection", "A", std::nullopt, {"A"}, {"A"}, true, true, 0, "A",
                       kDisconnectedBanner}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

} // namespace
