// AppState: the refresh run, from the device read to the device-connected
// event.
//
// Several runs can be suspended at once; only the one whose generation is
// still current may change the state after a wait. Each wait is followed by
// the same two tests: the state may have been destroyed (tests do that), and
// a newer refresh, a disconnect or a delete may have superseded the run.

#include "app_state.h"

#include "app_store_lookup.h"
#include "app_store_lookup_failed.h"
#include "local_history_store.h"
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

QCoro::Task<void> AppState::performRefresh(qint64 generation, RefreshMode mode, CancellationToken token)
{
    const QPointer<AppState> self(this);
    setInFlightRefreshes(m_inFlightRefreshes + 1);
    setIsLoading(true);

    const std::optional<QString> deviceID = m_selectedDeviceID;
    const std::shared_ptr<DeviceProvider> deviceProvider = deviceID ? provider(*deviceID) : nullptr;
    if (!deviceProvider) {
        // A superseded run leaves the rows to the newer one.
        if (isCurrent(generation)) {
            setRows({});
            setTrustPrompt(std::nullopt);
        }
        co_return;
    }

    // No currency test before the read: a run superseded before it started
    // still reads, and its text is replaced by the newer run's.
    if (TelemetrySink *sink = telemetrySink())
        sink->breadcrumb(Breadcrumb::refreshStarted);
    if (isCurrent(generation))
        setBanner(std::nullopt);
    setProgressMessage(QStringLiteral("Reading apps from ") + deviceProvider->descriptor().name + u'\u2026');

    // What earlier runs saved lands before this one reads, so the files on
    // disk never lag behind a newer read.
    const QFuture<void> saved = stateFilesWritten();
    co_await saved;
    if (!self)
        co_return;

    QList<InstalledApp> apps;
    std::exception_ptr readError;
    try {
        QCoro::Task<QList<InstalledApp>> reading = deviceProvider->apps(true);
        apps = co_await std::move(reading);
    } catch (...) {
        readError = std::current_exception();
    }
    if (!self)
        co_return;
    if (readError) {
        // The table keeps what it showed; only the banner says what failed.
        if (isCurrent(generation)) {
            setBanner(userFacingMessage(readError));
            setTrustPrompt(std::nullopt);
            reportReadFailure(readError);
        }
        co_return;
    }
    if (!isCurrent(generation))
        co_return;

    // Rebuilds the lookup client when the country changes, so the store pass
    // below already asks the device's own storefront.
    setDeviceStorefront(Storefronts::detect(apps));
    const QDateTime now = m_now();

    const std::shared_ptr<LocalHistoryStore> store = historyStore(*deviceID);
    QCoro::Task<QHash<QString, HistoryEntry>> recording = store->record(apps, now);
    const QHash<QString, HistoryEntry> history = co_await std::move(recording);
    if (!self || !isCurrent(generation))
        co_return;

    // Rows are built with the thresholds of the moment, never a copy from
    // before a wait: the user may change them while the run is suspended.
    QSet<QString> installedIDs;
    for (const InstalledApp &app : std::as_const(apps))
        installedIDs.insert(app.bundleID);
    const QHash<QString, AppSizes> startSizes = m_measuredSizes;

    // The previous statuses keep the table steady until the store answers.
    QHash<QString, StoreStatus> statuses;
    if (m_settings.checkAppStore) {
        for (const AppRow &row : std::as_const(m_rows)) {
            if (installedIDs.contains(row.app.bundleID))
                statuses.insert(row.app.bundleID, row.store);
        }
    }
    setRows(AppRow::makeRows(apps, statuses, history, startSizes, now, m_settings.thresholds));

    if (m_settings.checkAppStore) {
        setProgressMessage(QStringLiteral("Checking the App Store\u2026"));
        QHash<QString, InstalledApp> installed;
        QStringList candidates;
        for (const InstalledApp &app : std::as_const(apps)) {
            installed.insert(app.bundleID, app);
            if (app.isStoreCandidate())
                candidates.append(app.bundleID);
        }
        // The rows just set are painted first: with a warm cache the lookup
        // answers without suspending, and they would otherwise wait for it,
        // and for all that follows.
        co_await afterQueuedEvents();
        if (!self)
            co_return;
        // The client of this moment: the storefront just detected may have
        // replaced the one that was current when the run started.
        const std::shared_ptr<AppStoreLookup> client = m_lookup;
        QCoro::Task<QHash<QString, StoreStatus>> lookingUp =
            client->statuses(candidates, mode == RefreshMode::full, installed, token);
        statuses = co_await std::move(lookingUp);
        if (!self || !isCurrent(generation))
            co_return;

        setRows(AppRow::makeRows(apps, statuses, history, startSizes, now, m_settings.thresholds));
        const qint64 unanswered = std::count(statuses.cbegin(), statuses.cend(), StoreStatus::notChecked());
        if (unanswered > 0) {
            TelemetrySink *sink = telemetrySink();
            if (sink)
                sink->recordError(AppStoreLookupFailed(unanswered), ErrorContext::appStoreLookup);
            AppLog::report(AppLog::Level::warning, LogMessage::appStoreLookupsFailed, sink);
        }
    }

    QStringList sizeIDs;
    for (const InstalledApp &app : std::as_const(apps)) {
        if (mode == RefreshMode::full || !startSizes.contains(app.bundleID))
            sizeIDs.append(app.bundleID);
    }
    const qint64 total = sizeIDs.size();

    // The rows already hold the sizes known at the start, and each chunk
    // below gives its rows their new ones in place: a size changes no order
    // and no class, and thousands of rows built again per chunk would stall
    // the window.
    if (total == 0) {
        setMeasuredSizes(onlyInstalled(startSizes, installedIDs));
        // Without a date there is nothing measured worth writing down.
        if (m_sizesMeasuredAt)
            saveMeasuredSizes(*deviceID);
    } else {
        QHash<QString, AppSizes> accumulated = startSizes;
        qint64 done = 0;
        // One request at a time: the device answers size requests one by one anyway.
        for (qsizetype offset = 0; offset < sizeIDs.size(); offset += sizeChunk) {
            const QStringList chunk = sizeIDs.mid(offset, sizeChunk);
            setProgressMessage(measuringText(done, total));
            QHash<QString, AppSizes> measured;
            try {
                QCoro::Task<QHash<QString, AppSizes>> measuring = deviceProvider->sizes(chunk);
                measured = co_await std::move(measuring);
            } catch (...) {
                // A failed chunk only leaves its apps with their earlier sizes.
            }
            if (!self || !isCurrent(generation))
                co_return;
            accumulated.insert(measured);
            done += chunk.size();
            setMeasuredSizes(onlyInstalled(accumulated, installedIDs));
            updateRowSizes(measured);
        }
        if (mode == RefreshMode::full || !m_sizesMeasuredAt)
            setSizesMeasuredAt(now);
        setMeasuredSizes(onlyInstalled(accumulated, installedIDs));
        saveMeasuredSizes(*deviceID);
    }

    setLastRefresh(now);
    setTrustPrompt(std::nullopt);

    // Remembered before the sink is asked: a device first read while sharing
    // is off is not reported later in the same run of the program.
    if (m_reportedDevices.contains(*deviceID))
        co_return;
    QSet<QString> reported = m_reportedDevices;
    reported.insert(*deviceID);
    setReportedDevices(std::move(reported));

    const QList<DeviceDescriptor> listed = devices();
    const auto descriptor = std::find_if(listed.cbegin(), listed.cend(), [this](const DeviceDescriptor &device) {
        return device.id == m_selectedDeviceID;
    });
    if (descriptor == listed.cend())
        co_return;
    TelemetrySink *sink = telemetrySink();
    if (!sink)
        co_return;
    sink->breadcrumb(Breadcrumb::deviceConnected);
    sink->capture(TelemetryEvent::deviceConnected(DeviceSummary{
        descriptor->kind,
        descriptor->model,
        descriptor->osVersion,
        rowCount(AppTab::all()),
        rowCount(AppTab::status(Staleness::abandoned)),
        rowCount(AppTab::status(Staleness::stale)),
        rowCount(AppTab::status(Staleness::notOnStore)),
        rowCount(AppTab::status(Staleness::updateAvailable)),
        rowCount(AppTab::status(Staleness::offloaded)),
    }));
}

std::shared_ptr<LocalHistoryStore> AppState::historyStore(const QString &deviceID) const
{
    const QString file = m_historyDirectory ? LocalHistoryStore::filePathIn(*m_historyDirectory, deviceID)
                                            : LocalHistoryStore::defaultFilePath(deviceID, m_paths);
    return std::make_shared<LocalHistoryStore>(file, LocalHistoryStore::Loading::onFirstRecord);
}

void AppState::reportReadFailure(const std::exception_ptr &error)
{
    TelemetrySink *sink = telemetrySink();
    recordError(sink, error, ErrorContext::deviceRead);
    AppLog::report(AppLog::Level::warning, LogMessage::deviceReadFailed, sink);
}

void AppState::saveMeasuredSizes(const QString &deviceID)
{
    if (!m_sizesMeasuredAt)
        return;
    // Encoded and written on the file writer, in order after earlier saves;
    // the run waits for it only at its end. A failure is dropped there: the
    // sizes in memory stand, and the next finished size pass writes again.
    writeStateFile([cache = MeasuredSizesCache{*m_sizesMeasuredAt, m_measuredSizes},
                                      folder = measuredSizesFolder(), deviceID] { cache.save(folder, deviceID); });
}

} // namespace brindlecap
