/*
 * Runs whole refreshes of the app state against a fake device and a fake HTTP client, and checks
 * what each leaves in the rows, the files, the telemetry and the log. A run reads the apps, saves
 * the history, asks the App Store, measures sizes in chunks and saves them. Many tests stop a run
 * at one of these steps with a Gate, change something while it waits, and then open the gate. The
 * moved clock and placeholder values show which run wrote a value. Answers, failures and holds
 * must be queued before the run reaches the step they are meant for.
 */
#include "case_name.h"
#include "local_history_store.h"
#include "lookup_cache.h"
#include "mobile_device_error.h"
#include "process_runner.h"
#include "refresh_fixture.h"
#include "state_file_writer.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace brindlecap;
using namespace brindlecap::test;
using namespace std::chrono_literals;

namespace {

using Op = FakeDeviceProvider::Op;

const QString annasPhone = QStringLiteral("Anna's iPhone");

// Keyed by bundle ID, so comparisons do not depend on the order of the rows.
QHash<QString, StoreStatus> storesOf(const QList<AppRow> &rows)
{
    QHash<QString, StoreStatus> stores;
    for (const AppRow &row : rows)
        stores.insert(row.app.bundleID, row.store);
    return stores;
}

QHash<QString, Staleness> classesOf(const QList<AppRow> &rows)
{
    QHash<QString, Staleness> classes;
    for (const AppRow &row : rows)
        classes.insert(row.app.bundleID, row.status);
    return classes;
}

// "com.example.app000" … in the order a device would list them.
QList<InstalledApp> numberedApps(int count)
{
    QList<InstalledApp> apps;
    // Three digits keep the order by name equal to the order by number up to 1000 apps: "app002"
    // comes before "app010", which "app2" would not.
    for (int i = 0; i < count; ++i)
        apps.append(removableApp(QStringLiteral("com.example.app%1").arg(i, 3, 10, QLatin1Char('0'))));
    return apps;
}

QStringList idsOf(const QList<InstalledApp> &apps)
{
    QStringList ids;
    for (const InstalledApp &app : apps)
        ids.append(app.bundleID);
    return ids;
}

// Gives every app its own static size by its place in the list: 2000 for the first, 3000 for the
// second and so on. Expected values must therefore come from the same apps in the same order.
QHash<QString, AppSizes> sizesFor(const QList<InstalledApp> &apps)
{
    QHash<QString, AppSizes> sizes;
    qint64 bytes = 1000;
    for (const InstalledApp &app : apps)
        sizes.insert(app.bundleID, AppSizes{bytes += 1000, 7});
    return sizes;
}

// The calls starting with `prefix`, in the order they were made. "sizes" finds every size request,
// whatever apps it names.
QStringList callsOf(const FakeDeviceProvider &device, const QString &prefix)
{
    QStringList matching;
    for (const QString &call : device.calls()) {
        if (call.startsWith(prefix))
            matching.append(call);
    }
    return matching;
}

// ---- One whole run -------------------------------------------------------------

TEST_F(RefreshTest, ARunReadsRecordsLooksUpMeasuresSavesAndReports)
{
    const QDateTime recent = clock.addMonths(-1);
    const InstalledApp upToDate = storeApp(QStringLiteral("com.example.ok"), QStringLiteral("Ok"), "1.0");
    const InstalledApp outdated = storeApp(QStringLiteral("com.example.update"), QStringLiteral("Update"), "1.0");
    const InstalledApp stale = storeApp(QStringLiteral("com.example.stale"), QStringLiteral("Stale"), "1.0");
    const InstalledApp abandoned = storeApp(QStringLiteral("com.example.abandoned"), QStringLiteral("Abandoned"), "1.0");
    const InstalledApp gone = storeApp(QStringLiteral("com.example.gone"), QStringLiteral("Gone"), "1.0");
    InstalledApp offloaded = storeApp(QStringLiteral("com.example.offloaded"), QStringLiteral("Offloaded"), "1.0");
    offloaded.isOffloaded = true;
    InstalledApp system = storeApp(QStringLiteral("com.apple.mobilesafari"), QStringLiteral("Safari"), "17.4");
    system.type = AppType::system;
    const QList<InstalledApp> apps{upToDate, outdated, stale, abandoned, gone, offloaded, system};
    // Just two of the seven apps get sizes, so that the rows also show what happens to an app the
    // device gives no size for: its sizes stay empty.
    const QHash<QString, AppSizes> sizes{{upToDate.bundleID, AppSizes{5000, 100}}, {system.bundleID, AppSizes{9000, 1}}};
    // An identifier that would name a sub-folder if it reached a path as it is.
    auto device = std::make_shared<FakeDeviceProvider>(usbDevice(QStringLiteral("usb/1")));
    device->setApps(apps);
    device->setSizes(sizes);
    // The app `gone` has no item, which makes the run ask a second storefront for it. The system
    // app has none either, but it is not looked up at all.
    const QByteArray answer = storeAnswer({storeItem(upToDate.bundleID, "1.0", recent),
                                           storeItem(outdated.bundleID, "2.0", recent),
                                           storeItem(stale.bundleID, "1.0", clock.addMonths(-13)),
                                           storeItem(abandoned.bundleID, "1.0", clock.addMonths(-30)),
                                           storeItem(offloaded.bundleID, "1.0", recent)});
    http->enqueue(200, answer);
    makeState(device);

    state->setSelectedDeviceID(QStringLiteral("usb/1"));
    // Set after the run was asked for and before it gets going, so the prompt found empty below
    // was cleared by the run.
    internals(*state).setTrustPrompt(QStringLiteral("Tap Trust on your iPhone\u2026"));
    settle();

    // With a matching version, a release 13 months old is stale and one 30 months old abandoned.
    // Version 2.0 against an installed 1.0 is an available update. The offloaded app has a recent
    // listing with its own version, so being offloaded decides its class.
    EXPECT_EQ(classesOf(state->rows()), (QHash<QString, Staleness>{{upToDate.bundleID, Staleness::ok},
                                                                   {outdated.bundleID, Staleness::updateAvailable},
                                                                   {stale.bundleID, Staleness::stale},
                                                                   {abandoned.bundleID, Staleness::abandoned},
                                                                   {gone.bundleID, Staleness::notOnStore},
                                                                   {offloaded.bundleID, Staleness::offloaded},
                                                                   {system.bundleID, Staleness::ok}}));
    EXPECT_EQ(storesOf(state->rows()).value(system.bundleID), StoreStatus::notChecked()) << "no candidate";
    EXPECT_EQ(http->urls.size(), 2) << "the primary storefront, then the fallback for the one not found";
    EXPECT_EQ(state->lastRefresh(), clock);
    EXPECT_EQ(state->sizesMeasuredAt(), clock);
    EXPECT_EQ(internals(*state).measuredSizes(), sizes);
    for (const AppRow &row : state->rows()) {
        const auto measured = sizes.constFind(row.app.bundleID);
        EXPECT_EQ(row.app.sizes, measured == sizes.cend() ? std::nullopt : std::optional<AppSizes>(*measured))
            << row.app.bundleID.toStdString();
    }
    // The slash of "usb/1" becomes an underscore in the file name. The history has an entry for
    // each of the seven apps, the system app included.
    EXPECT_EQ(fileObject(paths.dataFolder + QStringLiteral("/history-usb_1.json")).size(), apps.size());
    EXPECT_EQ(MeasuredSizesCache::read(paths.cacheFolder, QStringLiteral("usb/1")), (MeasuredSizesCache{clock, sizes}));
    EXPECT_FALSE(QFile::exists(paths.cacheFolder + QStringLiteral("/usb"))) << "no sub-folder from the identifier";
    EXPECT_EQ(state->trustPrompt(), std::nullopt);
    EXPECT_EQ(state->banner(), std::nullopt);
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(texts,
              (QStringList{readingText(annasPhone), checkingText, QStringLiteral("Measuring sizes\u2026"), noText}));
    EXPECT_EQ(sent(QStringLiteral("breadcrumb")),
              (QStringList{QStringLiteral("breadcrumb refresh started"), QStringLiteral("breadcrumb device connected")}));
    EXPECT_EQ(sent(QStringLiteral("capture")),
              QStringList{deviceConnectedLine(device->descriptor(), 6, 1, 1, 1, 1, 1)})
        << "one of each class; the system app is not counted";
    EXPECT_TRUE(sent(QStringLiteral("recordError")).isEmpty());
    EXPECT_TRUE(log.entries().isEmpty());

    // A full run shows the fresh read with the previous statuses while the
    // App Store is asked again.
    const QHash<QString, StoreStatus> previous = storesOf(state->rows());
    // Holds the store's answer, which keeps the second run between its read and the end of its
    // lookup while the rows are inspected.
    Gate answered;
    http->enqueue(200, answer, &answered);
    clock = clock.addDays(1);
    state->refresh(RefreshMode::full);
    ASSERT_TRUE(spinUntil([this] { return http->waiting == 1; }));

    EXPECT_EQ(storesOf(state->rows()), previous);
    for (const AppRow &row : state->rows())
        EXPECT_EQ(row.history->lastSeen, clock) << "the fresh read: " << row.app.bundleID.toStdString();
    EXPECT_EQ(state->progressMessage(), checkingText);
    // Still the first run's time, one day back: the fresh rows are shown before the refresh counts
    // as done.
    EXPECT_EQ(state->lastRefresh(), clock.addDays(-1));

    answered.open();
    settle();
    EXPECT_EQ(state->lastRefresh(), clock);
    EXPECT_EQ(state->sizesMeasuredAt(), clock) << "a full run stamps the sizes again";
    EXPECT_EQ(sent(QStringLiteral("capture")).size(), 1) << "a device is reported once";
}

TEST_F(RefreshTest, ARunSupersededBeforeItStartsStillReadsTheDevice)
{
    makeState();
    turnChecksOff();

    // Both runs are asked for without returning to the event loop in between, so the second
    // replaces the first before that one has started.
    state->setSelectedDeviceID(QStringLiteral("A"));
    state->refresh(RefreshMode::incremental);
    settle();

    EXPECT_EQ(callsOf(*deviceA, QStringLiteral("apps")), (QStringList{"apps(true)", "apps(true)"}));
    EXPECT_EQ(callsOf(*deviceA, QStringLiteral("sizes")).size(), 1) << "only the current run measures";
    EXPECT_EQ(sent(QStringLiteral("breadcrumb")).count(QStringLiteral("breadcrumb refresh started")), 2);
}

// ---- Superseded runs ----------------------------------------------------------------

enum class HeldAt { read, lookup, sizes };

// Also names the test cases. Without a default label the compiler can warn when a new value is
// missing here; the return at the end covers values outside the enum.
std::string waitName(HeldAt wait)
{
    switch (wait) {
    case HeldAt::read: return "read";
    case HeldAt::lookup: return "lookup";
    case HeldAt::sizes: return "sizes";
    }
    return {};
}

void PrintTo(HeldAt wait, std::ostream *os)
{
    *os << waitName(wait);
}

struct SupersedeCase {
    std::string name;
    // The step at which the first run is held.
    HeldAt wait;
    // Every device call of both runs.
    QStringList calls;
    // Whether the first run's lookup left a listing in the cache.
    bool listingCached;
};

// Failures name the row, not its bytes.
void PrintTo(const SupersedeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Superseded : public RefreshTest, public ::testing::WithParamInterface<SupersedeCase>
{
};

// The first run is held at one step while a second run goes through completely. The state is then
// filled with placeholders and the first run let go, so any value it still wrote would replace one
// of them. What it did before its wait, such as a listing put into the lookup cache, stays.
TEST_P(Superseded, TheFirstRunKeepsWhatItDidAndChangesNothingAfterItsWait)
{
    const SupersedeCase &c = GetParam();
    Gate gate;
    makeState();
    const QHash<QString, AppSizes> sizes = sizesFor({appA1, appA2});
    deviceA->setSizes(sizes);
    switch (c.wait) {
    case HeldAt::read: deviceA->hold(Op::apps, &gate); break;
    case HeldAt::lookup:
        // The first storefront answers; the fallback for the other app waits.
        http->enqueue(200, storeAnswer({storeItem(appA1.bundleID, "1.0")}));
        http->enqueue(200, FakeHTTPClient::emptyResults(), &gate);
        break;
    case HeldAt::sizes: deviceA->hold(Op::sizes, &gate); break;
    }
    QList<bool> loading;
    QObject::connect(state.get(), &AppState::isLoadingChanged, state.get(),
                     [&] { loading.append(state->isLoading()); });

    state->setSelectedDeviceID(QStringLiteral("A"));
    // Counts waiting device and HTTP calls together, so the same condition serves for all three
    // steps.
    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() + http->waiting == 1; }));
    // An hour later, so that the time checked below can only be the second run's.
    clock = clock.addSecs(3600);
    state->refresh(RefreshMode::incremental);
    // Every run asked for has started and one is left in flight. As the first is still held by the
    // gate, the second must have finished.
    ASSERT_TRUE(spinUntil(
        [this] { return runsStarted() == refreshesAsked() && internals(*state).inFlightRefreshes() == 1; }));

    EXPECT_EQ(rowIDs(state->rows()), (QStringList{appA1.bundleID, appA2.bundleID})) << "the second run's rows";
    EXPECT_EQ(state->lastRefresh(), clock);
    EXPECT_EQ(internals(*state).measuredSizes(), sizes);
    EXPECT_TRUE(state->isLoading()) << "the first run is still in flight";

    // Placeholders that anything the first run still wrote would replace.
    const QDateTime placeholderDate = utc(2000, 1, 1);
    internals(*state).setRows({});
    internals(*state).setMeasuredSizes({});
    internals(*state).setLastRefresh(placeholderDate);
    internals(*state).setSizesMeasuredAt(placeholderDate);
    internals(*state).setBanner(QStringLiteral("placeholder"));
    gate.open();
    // Waits for the first run to end, as the checks below would pass for the wrong reason if it
    // were still waiting.
    ASSERT_TRUE(spinUntil([this] { return internals(*state).inFlightRefreshes() == 0; }));

    EXPECT_TRUE(state->rows().isEmpty());
    EXPECT_TRUE(internals(*state).measuredSizes().isEmpty());
    EXPECT_EQ(state->lastRefresh(), placeholderDate);
    EXPECT_EQ(state->sizesMeasuredAt(), placeholderDate);
    EXPECT_EQ(state->banner(), QStringLiteral("placeholder"));
    // One change to true and one to false: the state stays loading across both runs and does not
    // flicker when the second ends before the first.
    EXPECT_EQ(loading, (QList<bool>{true, false}));
    EXPECT_EQ(state->progressMessage(), std::nullopt);
    EXPECT_EQ(deviceA->calls(), c.calls);
    EXPECT_EQ(texts.first(), readingText(annasPhone));
    const std::optional<CachedLookup> cached = state->cache()->entry(QStringLiteral("us"), appA1.bundleID);
    // False both without an entry and with an entry that has no listing, so just a listing that
    // was found counts.
    EXPECT_EQ(cached && cached->listing, c.listingCached);
}

const QString bothSizes = QStringLiteral("sizes(com.example.alpha,com.example.beta)");

// Held at the read or the lookup, the first run never gets to the sizes, so they are asked for
// once. Held at the sizes, it has asked but has no answer yet, so the second run asks for the same
// two apps again. In the lookup case the first storefront had answered before the wait, hence the
// cached listing.
INSTANTIATE_TEST_SUITE_P(
    Waits, Superseded,
    ::testing::Values(
        SupersedeCase{"read", HeldAt::read, {"apps(true)", "apps(true)", bothSizes}, false},
        SupersedeCase{"lookup", HeldAt::lookup, {"apps(true)", "apps(true)", bothSizes}, true},
        SupersedeCase{"size chunk", HeldAt::sizes, {"apps(true)", bothSizes, "apps(true)", bothSizes}, false}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(RefreshTest, ARunSupersededAtTheHistoryKeepsTheSavedHistoryOnly)
{
    // A purchase storefront makes the read announce a new device storefront,
    // the one moment between the read and the history where a newer refresh
    // can start.
    InstalledApp purchased = appA1;
    // The purchase data names a storefront, which the read takes over as the device's own and
    // announces.
    purchased.iTunes = ITunesInfo{};
    purchased.iTunes->storefrontCountry = QStringLiteral("de");
    deviceA->setApps({purchased, appA2});
    Gate second;
    // Holds are used up in order, one for each read. The null gate lets the first read pass, and
    // the next hold stops the second.
    deviceA->hold(Op::apps, nullptr);
    deviceA->hold(Op::apps, &second);
    makeState();
    state->setSelectedDeviceID(QStringLiteral("A"));
    bool superseded = false;
    QObject::connect(state.get(), &AppState::deviceStorefrontChanged, state.get(), [&] {
        // The flag is set before refresh() is called, so a further announcement cannot start a
        // third run.
        if (!std::exchange(superseded, true))
            state->refresh(RefreshMode::incremental);
    });

    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() == 1; })) << "the second run at its read";

    // The second run is still at its read, so this file can only be the first run's work. That run
    // stops right after it: no rows, no refresh time, no lookup and no size request.
    const QJsonObject history = fileObject(paths.dataFolder + QStringLiteral("/history-A.json"));
    EXPECT_EQ(history.keys(), (QStringList{appA1.bundleID, appA2.bundleID}));
    EXPECT_EQ(state->deviceStorefront(), QStringLiteral("de"));
    EXPECT_TRUE(state->rows().isEmpty());
    EXPECT_EQ(state->lastRefresh(), std::nullopt);
    EXPECT_TRUE(http->urls.isEmpty());
    EXPECT_EQ(deviceA->calls(), (QStringList{"apps(true)", "apps(true)"}));
    EXPECT_TRUE(state->isLoading());

    // With its read released, the second run goes on to the rows and the lookup that the first one
    // left out.
    second.open();
    settle();
    EXPECT_EQ(rowIDs(state->rows()), (QStringList{appA1.bundleID, appA2.bundleID}));
    EXPECT_EQ(state->lastRefresh(), clock);
    EXPECT_TRUE(http->urls.first().query().contains(QStringLiteral("country=de"))) << "the detected storefront";
}

TEST_F(RefreshTest, ANewerRefreshCancelsTheTokenOfTheRunningLookup)
{
    Gate gate;
    http->enqueue(200, FakeHTTPClient::emptyResults(), &gate);
    makeState();
    state->setSelectedDeviceID(QStringLiteral("A"));
    ASSERT_TRUE(spinUntil([this] { return http->waiting == 1; }));
    ASSERT_EQ(http->tokens.size(), 1);
    EXPECT_FALSE(http->tokens.first().isCancelled());

    // Cancelled within the call: the token is checked next without returning to the event loop.
    state->refresh(RefreshMode::incremental);

    EXPECT_TRUE(http->tokens.first().isCancelled());
    gate.open();
    settle();
}

// ---- Size chunks ----------------------------------------------------------------------

struct ChunkCase {
    std::string name;
    int apps;
    // The number of apps in each size request, in order.
    QList<int> chunks;
    // The texts between the reading text and the cleared one.
    QStringList texts;
};

// Failures name the row, not its bytes.
void PrintTo(const ChunkCase &c, std::ostream *os)
{
    *os << c.name;
}

class SizeChunks : public RefreshTest, public ::testing::WithParamInterface<ChunkCase>
{
};

TEST_P(SizeChunks, AsksInConsecutiveSlicesOfTwentyFiveAndCountsTheText)
{
    const ChunkCase &c = GetParam();
    const QList<InstalledApp> apps = numberedApps(c.apps);
    deviceA->setApps(apps);
    deviceA->setSizes(sizesFor(apps));
    makeState();
    // With the checks off there is no lookup text, so the expected list holds just reading and
    // measuring.
    turnChecksOff();

    select(QStringLiteral("A"));

    QStringList expectedCalls{"apps(true)"};
    qsizetype offset = 0;
    for (int chunk : c.chunks) {
        // Takes the next slice of the IDs. For 60 apps these are app000 to app024, app025 to
        // app049 and app050 to app059.
        expectedCalls.append(QStringLiteral("sizes(%1)").arg(idsOf(apps).mid(offset, chunk).join(u',')));
        offset += chunk;
    }
    EXPECT_EQ(deviceA->calls(), expectedCalls);
    QStringList expectedTexts{readingText(annasPhone)};
    expectedTexts.append(c.texts);
    expectedTexts.append(noText);
    EXPECT_EQ(texts, expectedTexts);
    EXPECT_EQ(internals(*state).measuredSizes(), sizesFor(apps));
}

// Up to 25 apps fit one request and the text has no numbers. From 26 on it gives how many apps
// were done before the request starts, so it begins at 0 and never reaches the total.
INSTANTIATE_TEST_SUITE_P(Counts, SizeChunks,
                         ::testing::Values(ChunkCase{"twenty-five", 25, {25}, {"Measuring sizes\u2026"}},
                                           ChunkCase{"twenty-six",
                                                     26,
                                                     {25, 1},
                                                     {"Measuring sizes\u2026 0 of 26", "Measuring sizes\u2026 25 of 26"}},
                                           ChunkCase{"sixty",
                                                     60,
                                                     {25, 25, 10},
                                                     {"Measuring sizes\u2026 0 of 60", "Measuring sizes\u2026 25 of 60",
                                                      "Measuring sizes\u2026 50 of 60"}}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

// A chunk measures a few apps of thousands: only their rows change, in
// place, and the rows end as if built with every size.
TEST_F(RefreshTest, EachChunkGivesOnlyItsOwnRowsTheirSizesInPlace)
{
    // Thirty apps make one chunk of 25 and one of 5.
    const QList<InstalledApp> apps = numberedApps(30);
    QHash<QString, AppSizes> sizes = sizesFor(apps);
    // The device answers the first chunk without one of its apps.
    sizes.remove(apps[3].bundleID);
    deviceA->setApps(apps);
    deviceA->setSizes(sizes);
    makeState();
    turnChecksOff();
    QList<QSet<QString>> updated;
    QObject::connect(state.get(), &AppState::rowsUpdated, [&](const QList<qsizetype> &positions, RowUpdate update) {
        EXPECT_EQ(update, RowUpdate::sizes);
        QSet<QString> ids;
        // Positions are turned into IDs while the signal is handled, when they fit the rows as
        // they are.
        for (const qsizetype position : positions)
            ids.insert(state->rows().at(position).id());
        updated.append(ids);
    });

    select(QStringLiteral("A"));

    QSet<QString> firstChunk;
    for (const InstalledApp &app : apps.mid(0, 25))
        firstChunk.insert(app.bundleID);
    firstChunk.remove(apps[3].bundleID);
    QSet<QString> secondChunk;
    for (const InstalledApp &app : apps.mid(25))
        secondChunk.insert(app.bundleID);
    // Exactly two updates, the first with 24 apps: the one without an answer is not announced as
    // changed.
    EXPECT_EQ(updated, (QList<QSet<QString>>{firstChunk, secondChunk}));
    ASSERT_EQ(rowIDs(state->rows()), idsOf(apps));
    for (const AppRow &row : state->rows())
        EXPECT_EQ(row.app.sizes, sizes.contains(row.id()) ? std::optional(sizes.value(row.id())) : std::nullopt)
            << row.id().toStdString();
}

// ---- Modes and the sizes file -------------------------------------------------------------

struct AllMeasuredCase {
    std::string name;
    // When the kept sizes were measured, or empty when that is not known.
    std::optional<QDateTime> measuredAt;
};

// Failures name the row, not its bytes.
void PrintTo(const AllMeasuredCase &c, std::ostream *os)
{
    *os << c.name;
}

class AllMeasured : public RefreshTest, public ::testing::WithParamInterface<AllMeasuredCase>
{
};

TEST_P(AllMeasured, AnIncrementalRunMeasuresNothingAndWritesOnlyADatedFile)
{
    const AllMeasuredCase &c = GetParam();
    const QHash<QString, AppSizes> sizes = sizesFor({appA1, appA2});
    deviceA->setSizes(sizes);
    makeState();
    select(QStringLiteral("A"));
    const QString sizesFile = paths.cacheFolder + QStringLiteral("/sizes-A.json");
    // Removed after the first run, so a file found at the end must have been written by the
    // second.
    ASSERT_TRUE(QFile::remove(sizesFile));
    QHash<QString, AppSizes> withUninstalled = sizes;
    // The size of an app that is not on the device, which the next run has to drop while it keeps
    // the other two.
    withUninstalled.insert(QStringLiteral("com.example.removed"), AppSizes{1, 1});
    internals(*state).setMeasuredSizes(withUninstalled);
    internals(*state).setSizesMeasuredAt(c.measuredAt);
    texts.clear();
    clock = clock.addDays(1);

    state->refresh(RefreshMode::incremental);
    settle();

    EXPECT_EQ(callsOf(*deviceA, QStringLiteral("sizes")).size(), 1) << "only the first run measured";
    EXPECT_EQ(state->sizesMeasuredAt(), c.measuredAt);
    EXPECT_EQ(internals(*state).measuredSizes(), sizes) << "the uninstalled app's size is dropped";
    EXPECT_EQ(state->lastRefresh(), clock);
    // No measuring text, as every installed app has a size already.
    EXPECT_EQ(texts, (QStringList{readingText(annasPhone), checkingText, noText}));
    // The file stores the sizes together with their date, so without a date nothing is written.
    if (c.measuredAt)
        EXPECT_EQ(MeasuredSizesCache::read(paths.cacheFolder, QStringLiteral("A")),
                  (MeasuredSizesCache{*c.measuredAt, sizes}));
    else
        EXPECT_FALSE(QFile::exists(sizesFile));
}

INSTANTIATE_TEST_SUITE_P(Dates, AllMeasured,
                         ::testing::Values(AllMeasuredCase{"sizes dated", utc(2024, 5, 1)},
                                           AllMeasuredCase{"sizes undated", std::nullopt}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(RefreshTest, AnIncrementalRunMeasuresOnlyNewAppsAndKeepsTheDate)
{
    const InstalledApp added = removableApp(QStringLiteral("com.example.added"), QStringLiteral("Added"));
    const QHash<QString, AppSizes> sizes = sizesFor({appA1, appA2, added});
    // The fake device knows the size of the added app from the start, but the first run does not
    // ask for it because it is not installed yet.
    deviceA->setSizes(sizes);
    makeState();
    turnChecksOff();
    select(QStringLiteral("A"));
    const QDateTime firstMeasured = clock;
    // Put between the two known apps, so that the new one is not simply the last in the list.
    deviceA->setApps({appA1, added, appA2});
    clock = clock.addDays(1);

    state->refresh(RefreshMode::incremental);
    settle();

    EXPECT_EQ(deviceA->calls().last(), QStringLiteral("sizes(com.example.added)"));
    EXPECT_EQ(internals(*state).measuredSizes(), sizes);
    // Measuring just the added app leaves the old date, since the other sizes are still from that
    // day. A full run would set it anew.
    EXPECT_EQ(state->sizesMeasuredAt(), firstMeasured);
    EXPECT_EQ(MeasuredSizesCache::read(paths.cacheFolder, QStringLiteral("A")),
              (MeasuredSizesCache{firstMeasured, sizes}));
}

TEST_F(RefreshTest, AFullRunWhoseChunksAllFailStillStampsAndSavesTheEarlierSizes)
{
    QList<InstalledApp> apps = numberedApps(27);
    deviceA->setApps(apps);
    // Sizes for the first and the last of 27 apps alone. The first is then uninstalled, which
    // leaves one earlier size to keep.
    deviceA->setSizes({{apps[0].bundleID, AppSizes{10, 1}}, {apps[26].bundleID, AppSizes{20, 2}}});
    makeState();
    turnChecksOff();
    select(QStringLiteral("A"));
    apps.removeFirst();
    deviceA->setApps(apps);
    // The 26 apps left are asked for in two chunks, 25 and 1, so two failures make both of them
    // fail.
    deviceA->failNext(Op::sizes, std::make_exception_ptr(MobileDeviceError(0xe8000016, "kAMDDeviceLocked", "")));
    deviceA->failNext(Op::sizes, std::make_exception_ptr(MobileDeviceError(0xe8000016, "kAMDDeviceLocked", "")));
    clock = clock.addDays(1);
    sink->clear();

    state->refresh(RefreshMode::full);
    settle();

    // Two requests from the first run and two from the second: the failure of one chunk does not
    // stop the next.
    EXPECT_EQ(callsOf(*deviceA, QStringLiteral("sizes")).size(), 2 + 2);
    const QHash<QString, AppSizes> kept{{apps.last().bundleID, AppSizes{20, 2}}};
    EXPECT_EQ(internals(*state).measuredSizes(), kept);
    EXPECT_EQ(state->sizesMeasuredAt(), clock);
    EXPECT_EQ(MeasuredSizesCache::read(paths.cacheFolder, QStringLiteral("A")), (MeasuredSizesCache{clock, kept}));
    // A chunk that fails is passed over quietly, without banner, report or log line.
    EXPECT_EQ(state->banner(), std::nullopt);
    EXPECT_TRUE(sent(QStringLiteral("recordError")).isEmpty());
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST_F(RefreshTest, ChunksMeasuredBeforeASupersedeAreNotMeasuredAgain)
{
    const QList<InstalledApp> apps = numberedApps(26);
    deviceA->setApps(apps);
    deviceA->setSizes(sizesFor(apps));
    Gate secondChunk;
    // The null gate lets the first chunk through and the next hold stops the second, so 25 of the
    // 26 apps are measured when the wait begins.
    deviceA->hold(Op::sizes, nullptr);
    deviceA->hold(Op::sizes, &secondChunk);
    makeState();
    turnChecksOff();
    state->setSelectedDeviceID(QStringLiteral("A"));
    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() == 1; }));
    EXPECT_EQ(internals(*state).measuredSizes().size(), 25);
    EXPECT_FALSE(QFile::exists(paths.cacheFolder + QStringLiteral("/sizes-A.json"))) << "saved only after the pass";

    state->refresh(RefreshMode::incremental);
    ASSERT_TRUE(spinUntil(
        [this] { return runsStarted() == refreshesAsked() && internals(*state).inFlightRefreshes() == 1; }));
    // The newer run finds the 25 sizes already kept and asks for the one app still without.
    EXPECT_EQ(deviceA->calls().last(), QStringLiteral("sizes(%1)").arg(apps.last().bundleID));

    secondChunk.open();
    settle();
    EXPECT_EQ(internals(*state).measuredSizes(), sizesFor(apps));
    EXPECT_EQ(MeasuredSizesCache::read(paths.cacheFolder, QStringLiteral("A"))->sizes, sizesFor(apps));
}

// Turning the checks off skips the lookup alone; the sizes are measured as usual.
TEST_F(RefreshTest, WithChecksOffNothingIsAskedAndEveryStatusIsNotChecked)
{
    const QHash<QString, AppSizes> sizes = sizesFor({appA1, appA2});
    deviceA->setSizes(sizes);
    makeState();
    turnChecksOff();
    state->setSelectedDeviceID(QStringLiteral("A"));
    // A status from before must not be carried over when nothing checks it.
    internals(*state).setRows({rowOf(appA1, StoreStatus::available(listing("1.0")))});
    settle();

    EXPECT_TRUE(http->urls.isEmpty());
    EXPECT_FALSE(texts.contains(checkingText));
    EXPECT_EQ(storesOf(state->rows()), (QHash<QString, StoreStatus>{{appA1.bundleID, StoreStatus::notChecked()},
                                                                    {appA2.bundleID, StoreStatus::notChecked()}}));
    EXPECT_EQ(internals(*state).measuredSizes(), sizes);
    EXPECT_TRUE(sent(QStringLiteral("recordError")).isEmpty());
}

TEST_F(RefreshTest, FailedLookupsAreReportedOnceWithTheirCountAndNoBanner)
{
    InstalledApp settingsApp = storeApp(QStringLiteral("com.apple.Preferences"), QStringLiteral("Settings"));
    settingsApp.type = AppType::system;
    // The system app is no candidate for a lookup. It is there to show that an earlier status does
    // not outlive the answer from the store.
    deviceA->setApps({appA1, appA2, settingsApp});
    http->enqueueFailure();
    http->enqueueFailure();
    makeState();
    state->setSelectedDeviceID(QStringLiteral("A"));
    // A non-candidate's earlier status is shown only until the store answers.
    internals(*state).setRows({rowOf(settingsApp, StoreStatus::available(listing("1.0")))});
    settle();

    // A failed lookup leaves the status at not checked. Not found would wrongly call the apps gone
    // from the store.
    EXPECT_EQ(storesOf(state->rows()), (QHash<QString, StoreStatus>{{appA1.bundleID, StoreStatus::notChecked()},
                                                                    {appA2.bundleID, StoreStatus::notChecked()},
                                                                    {settingsApp.bundleID, StoreStatus::notChecked()}}));
    EXPECT_EQ(sent(QStringLiteral("recordError")),
              QStringList{
                  QStringLiteral(R"(recordError app_store_lookup: AppStoreLookupFailed 2 {"context":"app_store_lookup"})")});
    EXPECT_EQ(log.entries(), (LogLines{{AppLog::Level::warning, QStringLiteral("Some App Store lookups failed")}}));
    EXPECT_EQ(state->banner(), std::nullopt);
    EXPECT_EQ(state->lastRefresh(), clock) << "the run goes on";
}

// ---- The device-connected event -----------------------------------------------------------

TEST_F(RefreshTest, EachDeviceIsReportedOnceWithItsOwnSummary)
{
    makeState();
    // Lists the second device too, so that it can be selected.
    internals(*state).setExtraTestProviders({deviceB});
    turnChecksOff();

    select(QStringLiteral("A"));
    // Neither a second run for the same device nor coming back to it later may send the event
    // again.
    state->refresh(RefreshMode::full);
    settle();
    select(QStringLiteral("B"));
    select(QStringLiteral("A"));

    EXPECT_EQ(sent(QStringLiteral("capture")),
              (QStringList{deviceConnectedLine(deviceA->descriptor(), 2), deviceConnectedLine(deviceB->descriptor(), 1)}));
    EXPECT_EQ(internals(*state).reportedDevices(), (QSet<QString>{"A", "B"}));
}

TEST_F(RefreshTest, AFailedReadIsNotCountedAsReported)
{
    // The first read fails and the next one goes through.
    deviceA->failNext(Op::apps, std::make_exception_ptr(MobileDeviceError(0xe8000016, "kAMDDeviceLocked", "")));
    makeState();
    turnChecksOff();

    select(QStringLiteral("A"));
    // The device joins this set only once it was read, so the next good run can still report it.
    EXPECT_TRUE(internals(*state).reportedDevices().isEmpty());
    EXPECT_TRUE(sent(QStringLiteral("capture")).isEmpty());

    state->refresh(RefreshMode::full);
    settle();
    EXPECT_EQ(sent(QStringLiteral("capture")), QStringList{deviceConnectedLine(deviceA->descriptor(), 2)});
}

TEST_F(RefreshTest, ADeviceFirstReadWhileSharingIsOffIsNeverReported)
{
    makeState();
    turnChecksOff();
    // While the sink is off the first run sends nothing but still marks the device as reported.
    // Turning sharing on later therefore does not make up for the event.
    sink->setEnabled(false);

    select(QStringLiteral("A"));
    sink->setEnabled(true);
    state->refresh(RefreshMode::full);
    settle();

    EXPECT_TRUE(sent(QStringLiteral("capture")).isEmpty());
    EXPECT_EQ(internals(*state).reportedDevices(), QSet<QString>{"A"});
}

TEST_F(RefreshTest, ADeviceGoneFromTheListDuringTheRunIsNotReportedButCounted)
{
    Gate measuring;
    // Holds the run at its sizes, after the read, so that the device can leave the list before the
    // event is due.
    deviceB->hold(Op::sizes, &measuring);
    makeState();
    internals(*state).setExtraTestProviders({deviceB});
    turnChecksOff();
    state->setSelectedDeviceID(QStringLiteral("B"));
    ASSERT_TRUE(spinUntil([this] { return deviceB->waiting() == 1; }));

    // With the device gone from the list the run ends without the event, yet the device counts as
    // reported and a later run does not send it either.
    internals(*state).setExtraTestProviders({});
    measuring.open();
    settle();

    EXPECT_EQ(state->lastRefresh(), clock) << "the run itself finished";
    EXPECT_TRUE(sent(QStringLiteral("capture")).isEmpty());
    EXPECT_EQ(internals(*state).reportedDevices(), QSet<QString>{"B"});
}

// ---- A failed read -----------------------------------------------------------------------

struct ReadFailureCase {
    std::string name;
    // Called in the test, so the exception is made there and not while the cases are set up.
    std::function<std::exception_ptr()> error;
    // Whether a newer run replaces the failing one before its error arrives.
    bool superseded;
    // The banner after everything has settled; for a superseded run this is the placeholder, which
    // its error must not replace.
    std::optional<QString> banner;
    QStringList reports;
    LogLines log;
};

// Failures name the row, not its bytes.
void PrintTo(const ReadFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadFailure : public RefreshTest, public ::testing::WithParamInterface<ReadFailureCase>
{
};

// A first good run fills the state, then a read fails. As the current run it shows and reports its
// error and leaves rows, sizes and refresh time alone. If a newer run has replaced it, the error
// is dropped without banner, report or log line.
TEST_P(ReadFailure, ShowsTheMessageKeepsTheRowsAndReportsOnlyWhenCurrent)
{
    const ReadFailureCase &c = GetParam();
    makeState();
    turnChecksOff();
    select(QStringLiteral("A"));
    const QList<AppRow> shown = state->rows();
    const std::optional<QDateTime> refreshed = state->lastRefresh();
    const QHash<QString, AppSizes> sizes = internals(*state).measuredSizes();
    sink->clear();
    clock = clock.addDays(1);
    Gate gate;
    // In the superseded case the failure and the hold meet in the same read: it waits at the gate
    // and fails once that opens.
    deviceA->failNext(Op::apps, c.error());
    if (c.superseded)
        deviceA->hold(Op::apps, &gate);
    internals(*state).setTrustPrompt(QStringLiteral("Tap Trust on your iPhone\u2026"));

    state->refresh(RefreshMode::full);
    if (c.superseded) {
        ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() == 1; }));
        state->refresh(RefreshMode::full);
        // The newer run has finished here and the failing one still waits, so the placeholder set
        // next can only be changed by the late error.
        ASSERT_TRUE(spinUntil(
            [this] { return runsStarted() == refreshesAsked() && internals(*state).inFlightRefreshes() == 1; }));
        internals(*state).setBanner(QStringLiteral("placeholder"));
        gate.open();
    }
    settle();

    EXPECT_EQ(state->banner(), c.banner);
    EXPECT_EQ(sent(QStringLiteral("recordError")), c.reports);
    EXPECT_EQ(log.entries(), c.log);
    // In the superseded case the newer run has moved the refresh time on, so comparing with the
    // earlier values makes sense only for a run that failed alone.
    if (!c.superseded) {
        EXPECT_EQ(state->rows(), shown);
        EXPECT_EQ(state->lastRefresh(), refreshed);
        EXPECT_EQ(internals(*state).measuredSizes(), sizes);
        EXPECT_EQ(state->trustPrompt(), std::nullopt);
    }
}

// Its own text, "The device is locked.", differs from the banner expected for it, which shows that
// a known error gets a fixed message instead.
std::exception_ptr lockedError()
{
    return std::make_exception_ptr(MobileDeviceError(0xe8000016, "kAMDDeviceLockedError", "The device is locked."));
}

// The reports hold the error's type, a number and this context, but not the text shown in the
// banner.
const QString deviceReadReport = QStringLiteral(R"({"context":"device_read"})");
const LogLines readFailedLine{{AppLog::Level::warning, QStringLiteral("Reading apps from a device failed")}};

INSTANTIATE_TEST_SUITE_P(
    Errors, ReadFailure,
    ::testing::Values(
        ReadFailureCase{"device error with a fixed message", lockedError, false,
                        QStringLiteral("Unlock your iPhone and try again."),
                        {QStringLiteral("recordError device_read: MobileDeviceError 1 ") + deviceReadReport},
                        readFailedLine},
        ReadFailureCase{"device error without one",
                        [] { return std::make_exception_ptr(MobileDeviceError(0xe8001234, "kAMDOddError", "Odd.")); },
                        false, QStringLiteral("Odd."),
                        {QStringLiteral("recordError device_read: MobileDeviceError 1 ") + deviceReadReport},
                        readFailedLine},
        ReadFailureCase{"tool failure",
                        [] {
                            // The tool's error output ends in a line break, which the banner must
                            // not have: "boom\n" is shown as "boom".
                            return std::make_exception_ptr(
                                ProcessRunner::Failure(QStringLiteral("/usr/bin/xcrun simctl listapps S"), 2, "boom\n"));
                        },
                        false, QStringLiteral("/usr/bin/xcrun simctl listapps S failed (2): boom"),
                        {QStringLiteral("recordError device_read: Failure 1 ") + deviceReadReport}, readFailedLine},
        ReadFailureCase{"superseded run", lockedError, true, QStringLiteral("placeholder"), {}, {}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// ---- No device ---------------------------------------------------------------------------

struct NoDeviceCase {
    std::string name;
    // Empty for a refresh without any selection; otherwise an ID that no listed device has.
    std::optional<QString> selected;
};

// Failures name the row, not its bytes.
void PrintTo(const NoDeviceCase &c, std::ostream *os)
{
    *os << c.name;
}

class NoDevice : public RefreshTest, public ::testing::WithParamInterface<NoDeviceCase>
{
};

// Both ways of having no device end alike: the run empties the rows and clears the trust prompt,
// but leaves the banner, sends no telemetry, logs nothing and calls no device.
TEST_P(NoDevice, EmptiesTheRowsAndTouchesNothingElse)
{
    const NoDeviceCase &c = GetParam();
    makeState();
    if (c.selected)
        state->setSelectedDeviceID(c.selected);
    else
        state->refresh(RefreshMode::incremental);
    // Filled after the run was asked for and before it gets going, so what is empty at the end was
    // emptied by the run.
    internals(*state).setRows({rowOf(appA1)});
    internals(*state).setBanner(QStringLiteral("The device is locked."));
    internals(*state).setTrustPrompt(QStringLiteral("Tap Trust on your iPhone\u2026"));
    sink->clear();

    settle();

    EXPECT_TRUE(state->rows().isEmpty());
    EXPECT_EQ(state->trustPrompt(), std::nullopt);
    EXPECT_EQ(state->banner(), QStringLiteral("The device is locked."));
    EXPECT_TRUE(texts.isEmpty()) << "no progress text";
    EXPECT_TRUE(sink->calls().isEmpty());
    EXPECT_TRUE(log.entries().isEmpty());
    EXPECT_FALSE(state->isLoading());
    EXPECT_TRUE(deviceA->calls().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoDevice,
                         ::testing::Values(NoDeviceCase{"nothing selected", std::nullopt},
                                           NoDeviceCase{"selected device not listed", QStringLiteral("gone")}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

// ---- Teardown ------------------------------------------------------------------------------

class TeardownDuringRun : public RefreshTest, public ::testing::WithParamInterface<HeldAt>
{
};

TEST_P(TeardownDuringRun, ARunWaitingWhenTheStateGoesAwayEndsQuietly)
{
    // Declared outside the state, so it outlives it and can be opened after the state is gone.
    Gate gate;
    switch (GetParam()) {
    case HeldAt::read: deviceA->hold(Op::apps, &gate); break;
    case HeldAt::lookup: http->enqueue(200, FakeHTTPClient::emptyResults(), &gate); break;
    case HeldAt::sizes: deviceA->hold(Op::sizes, &gate); break;
    }
    makeState();
    state->setSelectedDeviceID(QStringLiteral("A"));
    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() + http->waiting == 1; }));

    // Destroyed before the gate opens, so the held call answers a run whose state no longer
    // exists.
    state.reset();
    gate.open();

    EXPECT_TRUE(spinUntil([this] { return deviceA->waiting() + http->waiting == 0; }));
    // Lets work queued by the answer run too before the calls are counted; a run that went on
    // would show up in them or fail here.
    flushQueuedEvents();
    EXPECT_EQ(callsOf(*deviceA, QStringLiteral("apps")).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Waits, TeardownDuringRun, ::testing::Values(HeldAt::read, HeldAt::lookup, HeldAt::sizes),
                         [](const auto &info) { return caseName(waitName(info.param), info.index); });

// ---- Settings changed during a run ---------------------------------------------------------

class ThresholdsChangedDuringRun : public RefreshTest, public ::testing::WithParamInterface<HeldAt>
{
};

TEST_P(ThresholdsChangedDuringRun, TheRowsBuiltAfterTheWaitTakeTheNewThresholds)
{
    // Released eight months ago: current under the usual twelve months, stale under six.
    const InstalledApp app = storeApp(QStringLiteral("com.example.eight"), QStringLiteral("Eight"), "1.0");
    const QByteArray answer = storeAnswer({storeItem(app.bundleID, "1.0", clock.addMonths(-8))});
    deviceA->setApps({app});
    deviceA->setSizes({{app.bundleID, AppSizes{1, 1}}});
    Gate gate;
    // At the lookup, no row has the store's answer yet. At the sizes, the lookup is over and the
    // rows were already classed with the old limit, so they have to be classed again.
    if (GetParam() == HeldAt::lookup) {
        http->enqueue(200, answer, &gate);
    } else {
        http->enqueue(200, answer);
        deviceA->hold(Op::sizes, &gate);
    }
    makeState();
    state->setSelectedDeviceID(QStringLiteral("A"));
    ASSERT_TRUE(spinUntil([this] { return deviceA->waiting() + http->waiting == 1; }));

    // Changed while the run waits. The release is eight months old, so with a limit of six the app
    // turns from current to stale.
    AppSettings settings = state->appSettings();
    settings.thresholds.staleMonths = 6;
    state->setAppSettings(settings);
    gate.open();
    settle();

    ASSERT_EQ(rowIDs(state->rows()), QStringList{app.bundleID});
    EXPECT_EQ(state->rows().first().status, Staleness::stale);
    EXPECT_FALSE(state->isLoading());
}

INSTANTIATE_TEST_SUITE_P(Waits, ThresholdsChangedDuringRun, ::testing::Values(HeldAt::lookup, HeldAt::sizes),
                         [](const auto &info) { return caseName(waitName(info.param), info.index); });

// ---- Files swapped while the state runs ----------------------------------------

enum class SwappedFor { linkToDevice, fifo, linkToFifo, folder };

class StateFileSwapped : public RefreshTest, public ::testing::WithParamInterface<SwappedFor>
{
};

// Uses lstat(), so a link is seen as a link and not as what it points to. Gives 0 when nothing is
// there.
mode_t typeAt(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// The history, the measured sizes and the lookup cache, each swapped after
// the first run for something that is no regular file: the next run's saves
// leave what is there as it is, and the state's two are logged.
TEST_P(StateFileSwapped, IsLeftAsItIsByTheNextSave)
{
    deviceA->setSizes(sizesFor({appA1, appA2}));
    makeState();
    select(QStringLiteral("A"));
    // The three files the first run leaves behind. Removing each one below also proves that it was
    // written.
    const QStringList files{paths.dataFolder + QStringLiteral("/history-A.json"),
                            paths.cacheFolder + QStringLiteral("/sizes-A.json"),
                            paths.cacheFolder + QStringLiteral("/lookup.json")};
    QList<mode_t> types;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArray file = QFile::encodeName(files[i]);
        // The target of the links lies outside the folders the state writes to. The cases without
        // a link never create it.
        const QByteArray node = QFile::encodeName(dir.filePath(QStringLiteral("node%1").arg(i)));
        ASSERT_EQ(::unlink(file.constData()), 0) << file.toStdString();
        switch (GetParam()) {
        case SwappedFor::linkToDevice:
            // The null device's numbers, made here rather than taken from /dev.
            if (::mknod(node.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                GTEST_SKIP() << "device nodes cannot be made here (they need root)";
            ASSERT_EQ(::symlink(node.constData(), file.constData()), 0);
            break;
        case SwappedFor::fifo:
            // Opening a pipe just for writing blocks until someone reads from it, so a save that
            // did so would hang here.
            ASSERT_EQ(::mkfifo(file.constData(), 0600), 0);
            break;
        case SwappedFor::linkToFifo:
            ASSERT_EQ(::mkfifo(node.constData(), 0600), 0);
            ASSERT_EQ(::symlink(node.constData(), file.constData()), 0);
            break;
        case SwappedFor::folder:
            ASSERT_EQ(::mkdir(file.constData(), 0700), 0);
            break;
        }
        types.append(typeAt(files[i]));
        // In the cases without a link this is 0, and it must still be 0 afterwards, so a file
        // newly made at that path would be noticed as well.
        types.append(typeAt(QFile::decodeName(node)));
    }
    clock = clock.addDays(1);

    // A full run measures again even though every app has its size, so the sizes file is due for
    // saving along with the other two.
    state->refresh(RefreshMode::full);
    settle();
    // The run can settle before its files are dealt with. Waiting for the writes first and then
    // delivering the posted events makes sure that the log is complete when it is read.
    stateFilesWritten().waitForFinished();
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(callsOf(*deviceA, QStringLiteral("sizes")).size(), 2) << "the second run measured too";
    QList<mode_t> after;
    for (qsizetype i = 0; i < files.size(); ++i) {
        after.append(typeAt(files[i]));
        after.append(typeAt(dir.filePath(QStringLiteral("node%1").arg(i))));
    }
    // Types are compared for the three paths and their link targets together, so a link replaced
    // by a regular file fails just as a replaced pipe or folder does.
    EXPECT_EQ(after, types);
    const CapturingLogWriter::Entry refused{AppLog::Level::warning, text(LogMessage::stateFileNotRegular)};
    EXPECT_EQ(log.entries().count(refused), 3) << "the history's, the sizes' and the lookup cache's saves";
}

INSTANTIATE_TEST_SUITE_P(Swaps, StateFileSwapped,
                         ::testing::Values(SwappedFor::linkToDevice, SwappedFor::fifo, SwappedFor::linkToFifo,
                                           SwappedFor::folder),
                         [](const auto &info) {
                             switch (info.param) {
                             case SwappedFor::linkToDevice: return std::string("linkToDevice");
                             case SwappedFor::fifo: return std::string("fifo");
                             case SwappedFor::linkToFifo: return std::string("linkToFifo");
                             case SwappedFor::folder: return std::string("folder");
                             }
                             return std::string();
                         });

} // namespace
