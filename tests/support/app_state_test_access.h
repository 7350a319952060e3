#pragma once

#include "app_state.h"
#include "refresh_controller.h"

namespace brindlecap::test {

// The one way tests reach past AppState's public face: the values only its
// runs write, the seams injected for tests, and the refresh bookkeeping.
class AppStateTestAccess
{
public:
    explicit AppStateTestAccess(AppState &state)
        : m_state(state)
    {
    }

    // Values the views read, written as a run writes them, with their signals.
    void setRows(QList<AppRow> value) { m_state.setRows(std::move(value)); }
    void updateRowSizes(const QHash<QString, AppSizes> &sizes) { m_state.updateRowSizes(sizes); }
    void setIsLoading(bool value) { m_state.setIsLoading(value); }
    void setProgressMessage(std::optional<QString> value) { m_state.setProgressMessage(std::move(value)); }
    void setBanner(std::optional<Banner> value) { m_state.setBanner(std::move(value)); }
    void setSizesMeasuredAt(std::optional<QDateTime> value) { m_state.setSizesMeasuredAt(std::move(value)); }
    void setLastRefresh(std::optional<QDateTime> value) { m_state.setLastRefresh(std::move(value)); }
    void setDeleteProgress(std::optional<DeleteProgress> value) { m_state.setDeleteProgress(std::move(value)); }
    void updateDeleteProgress(const std::function<void(DeleteProgress &)> &edit) { m_state.updateDeleteProgress(edit); }
    void setTrustPrompt(std::optional<QString> value) { m_state.setTrustPrompt(std::move(value)); }
    void setDeviceStorefront(std::optional<QString> value) { m_state.setDeviceStorefront(std::move(value)); }

    // State the views never read.
    QHash<QString, AppSizes> measuredSizes() const { return m_state.m_measuredSizes; }
    void setMeasuredSizes(QHash<QString, AppSizes> value) { m_state.setMeasuredSizes(std::move(value)); }
    QHash<QString, DeviceSnapshot> snapshots() const { return m_state.m_snapshots; }
    std::shared_ptr<AppStoreLookup> lookup() const { return m_state.m_lookup; }
    bool launchRecorded() const { return m_state.m_launchRecorded; }

    // Seams: what construction took, and what tests inject afterwards.
    std::shared_ptr<HTTPClient> httpClient() const { return m_state.m_httpClient; }
    std::optional<QString> historyDirectory() const { return m_state.m_historyDirectory; }
    std::shared_ptr<DeviceProvider> testProvider() const { return m_state.m_testProvider; }
    QList<std::shared_ptr<DeviceProvider>> extraTestProviders() const { return m_state.m_extraTestProviders; }
    // Signals devicesChanged on every assignment, as a device list would.
    void setExtraTestProviders(QList<std::shared_ptr<DeviceProvider>> value)
    {
        m_state.setExtraTestProviders(std::move(value));
    }
    std::shared_ptr<TelemetrySink> telemetryOverride() const { return m_state.m_telemetryOverride; }
    void setTelemetryOverride(std::shared_ptr<TelemetrySink> value) { m_state.m_telemetryOverride = std::move(value); }

    // Devices, and what a device list change sets off.
    std::shared_ptr<DeviceProvider> provider(const QString &id) { return m_state.provider(id); }
    DeviceStatusHandler trustHandler() { return m_state.trustHandler(); }
    void deviceDisconnected() { m_state.deviceDisconnected(); }

    // Refresh bookkeeping.
    qint64 refreshGeneration() const { return m_state.m_refresh->generation(); }
    std::shared_ptr<RefreshTicket> refreshTask() const { return m_state.m_refresh->ticket(); }
    qint64 inFlightRefreshes() const { return m_state.m_refresh->inFlight(); }
    QSet<QString> reportedDevices() const { return m_state.m_refresh->reportedDevices(); }
    // refresh() calls so far, and the runs that have begun; a posted run
    // begins on a later turn of the event loop.
    qint64 refreshesAsked() const { return m_state.m_refresh->runsAsked(); }
    qint64 runsStarted() const { return m_state.m_refresh->runsBegun(); }

private:
    AppState &m_state;
};

inline AppStateTestAccess internals(AppState &state)
{
    return AppStateTestAccess(state);
}

} // namespace brindlecap::test
