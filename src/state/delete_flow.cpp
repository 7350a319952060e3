// AppState: uninstalling apps from the selected device.

#include "app_state.h"

#include "telemetry_sink.h"
#include "user_facing_message.h"

#include <QPointer>

#include <algorithm>

namespace brindlecap {

namespace {

const QString notRemovableText = QStringLiteral("iOS does not allow removing this app.");

std::optional<AppRow> firstRow(const QList<AppRow> &rows, const QString &bundleID)
{
    const auto found =
        std::find_if(rows.cbegin(), rows.cend(), [&bundleID](const AppRow &row) { return row.app.bundleID == bundleID; });
    if (found == rows.cend())
        return std::nullopt;
    return *found;
}

} // namespace

QCoro::Task<QList<DeleteOutcome>> AppState::deleteApps(QStringList bundleIDs)
{
    const QPointer<AppState> self(this);
    if (m_refreshTask)
        m_refreshTask->token.cancel();
    setRefreshGeneration(m_refreshGeneration + 1);

    const std::optional<QString> deviceID = m_selectedDeviceID;
    // Held for the whole loop, so every identifier goes to the device the
    // user confirmed, wherever the selection moves meanwhile.
    const std::shared_ptr<DeviceProvider> deviceProvider = deviceID ? provider(*deviceID) : nullptr;
    if (!deviceProvider) {
        setBanner(kDisconnectedBanner);
        co_return QList<DeleteOutcome>{};
    }

    if (TelemetrySink *sink = telemetrySink())
        sink->breadcrumb(Breadcrumb::deleteStarted);
    setDeleteProgress(DeleteProgress{bundleIDs.size(), 0, std::nullopt});

    // Once the selection has moved, the rows on screen belong to another
    // device: this device's apps are then still named and refused from the
    // rows it had when the user confirmed.
    const QList<AppRow> startingRows = m_rows;
    QList<DeleteOutcome> outcomes;
    for (const QString &bundleID : std::as_const(bundleIDs)) {
        const bool sameDevice = m_selectedDeviceID == deviceID;
        const std::optional<AppRow> row = firstRow(sameDevice ? m_rows : startingRows, bundleID);
        const QString name = row ? row->app.displayName : bundleID;
        updateDeleteProgress([&name](DeleteProgress &progress) { progress.current = name; });

        if (row && !row->app.isRemovable) {
            outcomes.append(DeleteOutcome{bundleID, name, notRemovableText});
        } else {
            std::exception_ptr failure;
            try {
                QCoro::Task<void> removing = deviceProvider->deleteApp(bundleID);
                co_await std::move(removing);
            } catch (...) {
                failure = std::current_exception();
            }
            outcomes.append(DeleteOutcome{bundleID, name,
                                          failure ? std::optional(userFacingMessage(failure)) : std::nullopt});
            if (!self)
                co_return outcomes;

            if (failure) {
                recordError(telemetrySink(), failure, ErrorContext::deleteApp);
            } else if (m_selectedDeviceID == deviceID) {
                QList<AppRow> remaining = m_rows;
                remaining.removeIf([&bundleID](const AppRow &kept) { return kept.app.bundleID == bundleID; });
                setRows(std::move(remaining));
                QHash<QString, AppSizes> sizes = m_measuredSizes;
                sizes.remove(bundleID);
                setMeasuredSizes(std::move(sizes));
            }
        }
        updateDeleteProgress([](DeleteProgress &progress) { progress.done += 1; });
    }

    setDeleteProgress(std::nullopt);
    setSelection({});
    // Posted: its first step runs after the outcomes are back with the caller.
    refresh(RefreshMode::incremental);

    const qint64 failed = std::count_if(outcomes.cbegin(), outcomes.cend(),
                                        [](const DeleteOutcome &outcome) { return outcome.error.has_value(); });
    TelemetrySink *sink = telemetrySink();
    if (sink)
        sink->capture(TelemetryEvent::appsDeleted(bundleIDs.size(), outcomes.size() - failed, failed));
    if (failed > 0)
        AppLog::report(AppLog::Level::error, LogMessage::deletesFailed, sink);
    co_return outcomes;
}

} // namespace brindlecap
