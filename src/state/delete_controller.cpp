// Uninstalling apps from the selected device.

#include "delete_controller.h"

#include "app_state.h"
#include "refresh_controller.h"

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

bool isListed(const QList<DeviceDescriptor> &devices, const QString &id)
{
    return std::any_of(devices.cbegin(), devices.cend(), [&id](const DeviceDescriptor &device) { return device.id == id; });
}

} // namespace

DeleteController::DeleteController(AppState &state)
    : m_state(state)
{
}

QCoro::Task<QList<DeleteOutcome>> DeleteController::run(QStringList bundleIDs, std::optional<QString> deviceID)
{
    // The controller goes with the state, so after a wait only these locals
    // may be touched until `self` says the state is still there.
    AppState &state = m_state;
    const QPointer<AppState> self(&state);
    state.m_refresh->supersede();

    // The user confirmed a delete on one device. Once that device has gone,
    // or the window shows another one, nothing is sent anywhere: the
    // selection may by now name a device the user never chose.
    const bool stillShown = deviceID && state.selectedDeviceID() == deviceID && isListed(state.devices(), *deviceID);
    // Held for the whole loop, so every identifier goes to the device the
    // user confirmed, wherever the selection moves meanwhile.
    const std::shared_ptr<DeviceProvider> deviceProvider = stillShown ? state.provider(*deviceID) : nullptr;
    if (!deviceProvider) {
        // The banner speaks of the device on screen: only when that is the
        // one that went away. The caller tells the user of the refusal.
        if (state.selectedDeviceID() == deviceID)
            state.setBanner(kDisconnectedBanner);
        co_return QList<DeleteOutcome>{};
    }

    if (TelemetrySink *sink = state.telemetrySink())
        sink->breadcrumb(Breadcrumb::deleteStarted);
    state.setDeleteProgress(DeleteProgress{bundleIDs.size(), 0, std::nullopt});

    // What the user confirmed. A disconnect empties the rows and a device
    // switch replaces them, but an app that may not be removed stays refused.
    // Once the selection has moved, this device's apps are also named from
    // these rows, as the rows on screen belong to another device. While the
    // device is still shown, its current rows may refuse an app as well: a
    // refresh meanwhile may have found it can no longer be removed.
    const QList<AppRow> startingRows = state.rows();
    QList<DeleteOutcome> outcomes;
    for (const QString &bundleID : std::as_const(bundleIDs)) {
        const bool sameDevice = state.selectedDeviceID() == deviceID;
        const std::optional<AppRow> confirmed = firstRow(startingRows, bundleID);
        const std::optional<AppRow> row = sameDevice ? firstRow(state.rows(), bundleID) : confirmed;
        const QString name = row ? row->app.displayName : bundleID;
        state.updateDeleteProgress([&name](DeleteProgress &progress) { progress.current = name; });

        const bool refused = (confirmed && !confirmed->app.isRemovable) || (row && !row->app.isRemovable);
        if (refused) {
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
                recordError(state.telemetrySink(), failure, ErrorContext::deleteApp);
            } else if (state.selectedDeviceID() == deviceID) {
                QList<AppRow> remaining = state.rows();
                remaining.removeIf([&bundleID](const AppRow &kept) { return kept.app.bundleID == bundleID; });
                state.setRows(std::move(remaining));
                QHash<QString, AppSizes> sizes = state.m_measuredSizes;
                sizes.remove(bundleID);
                state.setMeasuredSizes(std::move(sizes));
            }
        }
        state.updateDeleteProgress([](DeleteProgress &progress) { progress.done += 1; });
    }

    state.setDeleteProgress(std::nullopt);
    state.setSelection({});
    // Posted: its first step runs after the outcomes are back with the caller.
    state.refresh(RefreshMode::incremental);

    const qint64 failed = std::count_if(outcomes.cbegin(), outcomes.cend(),
                                        [](const DeleteOutcome &outcome) { return outcome.error.has_value(); });
    TelemetrySink *sink = state.telemetrySink();
    if (sink)
        sink->capture(TelemetryEvent::appsDeleted(bundleIDs.size(), outcomes.size() - failed, failed));
    if (failed > 0)
        AppLog::report(AppLog::Level::error, LogMessage::deletesFailed, sink);
    co_return outcomes;
}

} // namespace brindlecap
