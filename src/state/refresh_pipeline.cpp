// The refresh run, from the device read to the device-connected event, in
// its steps: read, look up, measure, report. See refresh_controller.h for
// the tests that follow every wait.

#include "refresh_controller.h"

#include "app_state.h"
#include "app_store_lookup.h"
#include "app_store_lookup_failed.h"
#include "local_history_store.h"
#include "off_main_thread.h"
#include "queued_events.h"
#include "state_file_writer.h"
#include "storefronts.h"
#include "telemetry_sink.h"
#include "user_facing_message.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

#include <algorithm>

namespace brindlecap {

namespace {

constexpr qsizetype sizeChunk = 25;

QHash<QString, AppSizes> onlyInstalled(QHash<QString, AppSizes> sizes, const QSet<QString> &installedIDs)
{
    sizes.removeIf([&installedIDs](const QHash<QString, AppSizes>::iterator &entry) {
        return !installedIDs.contains(entry.key());
    });
    return sizes;
}

QString measuringText(qint64 done, qint64 total)
{
    if (total <= sizeChunk)
        return QStringLiteral("Measuring sizes\u2026");
    return QStringLiteral("Measuring sizes\u2026 %1 of %2").arg(done).arg(total);
}

} // namespace

// What one run has gathered so far; each step adds to it. Held by shared
// pointer, so that a step suspended in a wait keeps it alive.
struct RefreshRun {
    qint64 generation = 0;
    RefreshMode mode = RefreshMode::incremental;
    CancellationToken token;
    QString deviceID;
    std::shared_ptr<DeviceProvider> provider;
    QList<InstalledApp> apps;
    QSet<QString> installedIDs;
    QDateTime now;
    QHash<QString, HistoryEntry> history;
    QHash<QString, StoreStatus> statuses;
    // The sizes known when the run read the apps, then each measured chunk
    // on top.
    QHash<QString, AppSizes> sizes;
};

QCoro::Task<void> RefreshController::perform(qint64 generation, RefreshMode mode, CancellationToken token)
{
    ++m_inFlight;
    if (!m_trimHold)
        m_trimHold.emplace();
    m_state.setIsLoading(true);

    auto run = std::make_shared<RefreshRun>();
    run->generation = generation;
    run->mode = mode;
    run->token = std::move(token);

    // Each step has tested the state after its last wait and hands back at
    // once, so a step that says go on leaves a state that is still there.
    QCoro::Task<bool> reading = read(run);
    const bool wasRead = co_await std::move(reading);
    if (!wasRead)
        co_return;
    QCoro::Task<bool> lookingUp = lookUp(run);
    const bool wasLookedUp = co_await std::move(lookingUp);
    if (!wasLookedUp)
        co_return;
    QCoro::Task<bool> measuring = measure(run);
    const bool wasMeasured = co_await std::move(measuring);
    if (!wasMeasured)
        co_return;

    m_state.setLastRefresh(run->now);
    m_state.setTrustPrompt(std::nullopt);
    report(*run);
}

// Thousands of rows take longer to build than a frame lasts, so they are
// built on another thread from shared copies of the run's values. Rows are
// shown with the thresholds of the moment, never a copy from before a wait:
// the user may change them while the rows are being built.
QCoro::Task<bool> RefreshController::publishRows(std::shared_ptr<RefreshRun> run)
{
    const QPointer<AppState> self(&m_state);
    const StalenessThresholds thresholds = m_state.m_settings.thresholds;
    QCoro::Task<QList<AppRow>> building = computeOffMainThread(
        [apps = run->apps, statuses = run->statuses, history = run->history, sizes = run->sizes, now = run->now,
         thresholds] { return AppRow::makeRows(apps, statuses, history, sizes, now, thresholds); });
    QList<AppRow> rows = co_await std::move(building);
    if (!self || !isCurrent(run->generation))
        co_return false;
    if (!(m_state.m_settings.thresholds == thresholds)) {
        const QDateTime now = run->now;
        for (AppRow &row : rows)
            row.status = AppRow::classify(row.app, row.store, now, m_state.m_settings.thresholds);
    }
    m_state.setRows(std::move(rows));
    co_return true;
}

// Reads the selected device's apps, records their versions and shows them
// with the statuses and sizes known so far.
QCoro::Task<bool> RefreshController::read(std::shared_ptr<RefreshRun> run)
{
    AppState &state = m_state;
    const QPointer<AppState> self(&state);

    const std::optional<QString> deviceID = state.selectedDeviceID();
    run->provider = deviceID ? state.provider(*deviceID) : nullptr;
    if (!run->provider) {
        // A superseded run leaves the rows to the newer one.
        if (isCurrent(run->generation)) {
            state.setRows({});
            state.setTrustPrompt(std::nullopt);
        }
        co_return false;
    }
    run->deviceID = *deviceID;

    // No currency test before the read: a run superseded before it started
    // still reads, and its text is replaced by the newer run's.
    if (TelemetrySink *sink = state.telemetrySink())
        sink->breadcrumb(Breadcrumb::refreshStarted);
    if (isCurrent(run->generation))
        state.setBanner(std::nullopt);
    state.setProgressMessage(QStringLiteral("Reading apps from ") + run->provider->descriptor().name + u'\u2026');

    // What earlier runs saved lands before this one reads, so the files on
    // disk never lag behind a newer read.
    const QFuture<void> saved = stateFilesWritten();
    co_await saved;
    if (!self)
        co_return false;

    std::exception_ptr readError;
    try {
        QCoro::Task<QList<InstalledApp>> reading = run->provider->apps(true);
        run->apps = co_await std::move(reading);
    } catch (...) {
        readError = std::current_exception();
    }
    if (!self)
        co_return false;
    if (readError) {
        // The table keeps what it showed; only the banner says what failed.
        if (isCurrent(run->generation)) {
            state.setBanner(userFacingMessage(readError));
            state.setTrustPrompt(std::nullopt);
            reportReadFailure(readError);
        }
        co_return false;
    }
    if (!isCurrent(run->generation))
        co_return false;

    // Rebuilds the lookup client when the country changes, so the store pass
    // below already asks the device's own storefront.
    state.setDeviceStorefront(Storefronts::detect(run->apps));
    run->now = state.now();

    // The rows wait for the entries only, not for the file to be written:
    // the run waits for that at its end.
    const std::shared_ptr<LocalHistoryStore> store = historyStore(run->deviceID);
    QCoro::Task<QHash<QString, HistoryEntry>> recording =
        store->record(run->apps, run->now, LocalHistoryStore::Answer::beforeSave);
    run->history = co_await std::move(recording);
    if (!self || !isCurrent(run->generation))
        co_return false;

    run->sizes = state.m_measuredSizes;
    // The previous statuses keep the table steady until the store answers.
    struct Seeded {
        QSet<QString> installedIDs;
        QHash<QString, StoreStatus> statuses;
    };
    QCoro::Task<Seeded> seeding = computeOffMainThread(
        [apps = run->apps, previous = state.m_settings.checkAppStore ? state.rows() : QList<AppRow>()] {
            Seeded seeded;
            seeded.installedIDs.reserve(apps.size());
            for (const InstalledApp &app : apps)
                seeded.installedIDs.insert(app.bundleID);
            for (const AppRow &row : previous) {
                if (seeded.installedIDs.contains(row.app.bundleID))
                    seeded.statuses.insert(row.app.bundleID, row.store);
            }
            return seeded;
        });
    Seeded seeded = co_await std::move(seeding);
    if (!self || !isCurrent(run->generation))
        co_return false;
    run->installedIDs = std::move(seeded.installedIDs);
    run->statuses = std::move(seeded.statuses);
    QCoro::Task<bool> publishing = publishRows(run);
    co_return co_await std::move(publishing);
}

// Asks the App Store for the candidates' statuses, when the settings say so.
QCoro::Task<bool> RefreshController::lookUp(std::shared_ptr<RefreshRun> run)
{
    AppState &state = m_state;
    const QPointer<AppState> self(&state);
    if (!state.m_settings.checkAppStore)
        co_return true;

    state.setProgressMessage(QStringLiteral("Checking the App Store\u2026"));
    // Built on another thread, which also lets the rows just set be painted
    // before the lookup and all that follows.
    struct Asked {
        QHash<QString, InstalledApp> installed;
        QStringList candidates;
    };
    QCoro::Task<Asked> asking = computeOffMainThread([apps = run->apps] {
        Asked asked;
        asked.installed.reserve(apps.size());
        for (const InstalledApp &app : apps) {
            asked.installed.insert(app.bundleID, app);
            if (app.isStoreCandidate())
                asked.candidates.append(app.bundleID);
        }
        return asked;
    });
    Asked asked = co_await std::move(asking);
    if (!self)
        co_return false;
    co_await afterQueuedEvents();
    if (!self)
        co_return false;
    QHash<QString, InstalledApp> installed = std::move(asked.installed);
    QStringList candidates = std::move(asked.candidates);
    // The client of this moment: the storefront just detected may have
    // replaced the one that was current when the run started.
    const std::shared_ptr<AppStoreLookup> client = state.m_lookup;
    QCoro::Task<QHash<QString, StoreStatus>> lookingUp =
        client->statuses(candidates, run->mode == RefreshMode::full, installed, run->token);
    run->statuses = co_await std::move(lookingUp);
    if (!self || !isCurrent(run->generation))
        co_return false;

    QCoro::Task<bool> publishing = publishRows(run);
    const bool published = co_await std::move(publishing);
    if (!published)
        co_return false;
    const qint64 unanswered = std::count(run->statuses.cbegin(), run->statuses.cend(), StoreStatus::notChecked());
    if (unanswered > 0) {
        TelemetrySink *sink = state.telemetrySink();
        if (sink)
            sink->recordError(AppStoreLookupFailed(unanswered), ErrorContext::appStoreLookup);
        AppLog::report(AppLog::Level::warning, LogMessage::appStoreLookupsFailed, sink);
    }
    co_return true;
}

// Measures the sizes a full run asks for, or those not known yet, a chunk at
// a time, and saves them.
QCoro::Task<bool> RefreshController::measure(std::shared_ptr<RefreshRun> run)
{
    AppState &state = m_state;
    const QPointer<AppState> self(&state);

    QStringList sizeIDs;
    for (const InstalledApp &app : std::as_const(run->apps)) {
        if (run->mode == RefreshMode::full || !run->sizes.contains(app.bundleID))
            sizeIDs.append(app.bundleID);
    }
    const qint64 total = sizeIDs.size();

    // The rows already hold the sizes known at the start, and each chunk
    // below gives its rows their new ones in place: a size changes no order
    // and no class, and thousands of rows built again per chunk would stall
    // the window.
    if (total == 0) {
        state.setMeasuredSizes(onlyInstalled(run->sizes, run->installedIDs));
        // Without a date there is nothing measured worth writing down.
        if (state.sizesMeasuredAt())
            saveMeasuredSizes(run->deviceID);
        co_return true;
    }

    qint64 done = 0;
    // One request at a time: the device answers size requests one by one anyway.
    for (qsizetype offset = 0; offset < sizeIDs.size(); offset += sizeChunk) {
        const QStringList chunk = sizeIDs.mid(offset, sizeChunk);
        state.setProgressMessage(measuringText(done, total));
        QHash<QString, AppSizes> measured;
        try {
            QCoro::Task<QHash<QString, AppSizes>> measuring = run->provider->sizes(chunk);
            measured = co_await std::move(measuring);
        } catch (...) {
            // A failed chunk only leaves its apps with their earlier sizes.
        }
        if (!self || !isCurrent(run->generation))
            co_return false;
        run->sizes.insert(measured);
        done += chunk.size();
        state.setMeasuredSizes(onlyInstalled(run->sizes, run->installedIDs));
        state.updateRowSizes(measured);
    }
    if (run->mode == RefreshMode::full || !state.sizesMeasuredAt())
        state.setSizesMeasuredAt(run->now);
    state.setMeasuredSizes(onlyInstalled(run->sizes, run->installedIDs));
    saveMeasuredSizes(run->deviceID);
    co_return true;
}

// Sends the device-connected event the first time this run of the program
// completes a read of the device.
void RefreshController::report(const RefreshRun &run)
{
    // Remembered before the sink is asked: a device first read while sharing
    // is off is not reported later in the same run of the program.
    if (m_reportedDevices.contains(run.deviceID))
        return;
    m_reportedDevices.insert(run.deviceID);

    const QList<DeviceDescriptor> listed = m_state.devices();
    const std::optional<QString> selected = m_state.selectedDeviceID();
    const auto descriptor = std::find_if(listed.cbegin(), listed.cend(),
                                         [&selected](const DeviceDescriptor &device) { return device.id == selected; });
    if (descriptor == listed.cend())
        return;
    TelemetrySink *sink = m_state.telemetrySink();
    if (!sink)
        return;
    sink->breadcrumb(Breadcrumb::deviceConnected);
    sink->capture(TelemetryEvent::deviceConnected(DeviceSummary{
        descriptor->kind,
        descriptor->model,
        descriptor->osVersion,
        m_state.rowCount(AppTab::all()),
        m_state.rowCount(AppTab::status(Staleness::abandoned)),
        m_state.rowCount(AppTab::status(Staleness::stale)),
        m_state.rowCount(AppTab::status(Staleness::notOnStore)),
        m_state.rowCount(AppTab::status(Staleness::updateAvailable)),
        m_state.rowCount(AppTab::status(Staleness::offloaded)),
    }));
}

std::shared_ptr<LocalHistoryStore> RefreshController::historyStore(const QString &deviceID) const
{
    const QString file = m_state.m_historyDirectory
                             ? LocalHistoryStore::filePathIn(*m_state.m_historyDirectory, deviceID)
                             : LocalHistoryStore::defaultFilePath(deviceID, m_state.m_paths);
    return std::make_shared<LocalHistoryStore>(file, LocalHistoryStore::Loading::onFirstRecord);
}

void RefreshController::reportReadFailure(const std::exception_ptr &error)
{
    TelemetrySink *sink = m_state.telemetrySink();
    recordError(sink, error, ErrorContext::deviceRead);
    AppLog::report(AppLog::Level::warning, LogMessage::deviceReadFailed, sink);
}

void RefreshController::saveMeasuredSizes(const QString &deviceID)
{
    const std::optional<QDateTime> measuredAt = m_state.sizesMeasuredAt();
    if (!measuredAt)
        return;
    // Encoded and written on the file writer, in order after earlier saves;
    // the run waits for it only at its end. A failure is dropped there: the
    // sizes in memory stand, and the next finished size pass writes again.
    writeStateFile([cache = MeasuredSizesCache{*measuredAt, m_state.m_measuredSizes},
                    folder = m_state.measuredSizesFolder(), deviceID] { cache.save(folder, deviceID); });
}

} // namespace brindlecap
