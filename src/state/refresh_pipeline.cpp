// AppState: the refresh run.

#include "app_state.h"

namespace brindlecap {

QCoro::Task<void> AppState::performRefresh(qint64 generation, RefreshMode mode, CancellationToken token)
{
    Q_UNUSED(mode);
    Q_UNUSED(token);
    setInFlightRefreshes(m_inFlightRefreshes + 1);
    setIsLoading(true);

    const std::optional<QString> deviceID = m_selectedDeviceID;
    const std::shared_ptr<DeviceProvider> deviceProvider = deviceID ? provider(*deviceID) : nullptr;
    if (!deviceProvider) {
        // A superseded run leaves the rows to the newer one.
        if (generation == m_refreshGeneration) {
            setRows({});
            setTrustPrompt(std::nullopt);
        }
        co_return;
    }
    // Reading the device, the store pass and the sizes follow here.
    co_return;
}

} // namespace brindlecap
