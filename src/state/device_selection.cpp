// AppState: choosing a device, its snapshots and measured sizes, and what
// happens when the device list changes.

#include "app_state.h"

#include "refresh_controller.h"

namespace brindlecap {

void AppState::saveSnapshot(const QString &deviceID)
{
    // Empty rows (after a failed read, say) would hide what the device
    // showed before; the older snapshot is worth more.
    if (m_rows.isEmpty())
        return;
    m_snapshots.insert(deviceID,
                       DeviceSnapshot{m_rows, m_measuredSizes, m_deviceStorefront, m_lastRefresh, m_sizesMeasuredAt});
}

void AppState::selectedDeviceDidChange(const std::optional<QString> &old)
{
    const std::optional<QString> current = m_selectedDeviceID;
    if (old == current)
        return;
    if (old)
        saveSnapshot(*old);
    setSelection({});
    setBanner(std::nullopt);
    setTrustPrompt(std::nullopt);

    const auto snapshot = current ? m_snapshots.constFind(*current) : m_snapshots.cend();
    if (snapshot != m_snapshots.cend()) {
        const DeviceSnapshot restored = *snapshot;
        setRows(restored.rows);
        setMeasuredSizes(restored.sizes);
        setDeviceStorefront(restored.storefront);
        setLastRefresh(restored.lastRefresh);
        setSizesMeasuredAt(restored.sizesMeasuredAt);
    } else {
        setRows({});
        setLastRefresh(std::nullopt);
        setDeviceStorefront(std::nullopt);
        const std::optional<MeasuredSizesCache> loaded = current ? loadMeasuredSizes(*current) : std::nullopt;
        if (loaded) {
            setMeasuredSizes(loaded->sizes);
            setSizesMeasuredAt(loaded->measuredAt);
        } else {
            setMeasuredSizes({});
            setSizesMeasuredAt(std::nullopt);
        }
    }
    // Also with no device: that run ends at once and leaves the rows empty.
    refresh(RefreshMode::incremental);
}

QString AppState::measuredSizesFolder() const
{
    const QString folder = m_historyDirectory ? *m_historyDirectory : m_paths.cacheFolder;
    // A folder that cannot be made simply holds no file.
    ensureFolder(folder);
    return folder;
}

std::optional<MeasuredSizesCache> AppState::loadMeasuredSizes(const QString &deviceID) const
{
    return MeasuredSizesCache::read(measuredSizesFolder(), deviceID);
}

void AppState::deviceDisconnected()
{
    m_refresh->supersede();
    if (m_selectedDeviceID)
        saveSnapshot(*m_selectedDeviceID);
    setRows({});
    setSelection({});
    setTrustPrompt(std::nullopt);
    setBanner(Banner::disconnected());
}

void AppState::handleDeviceListChange(const QList<DeviceDescriptor> &newList)
{
    const auto listed = [&newList](const QString &id) {
        return std::any_of(newList.cbegin(), newList.cend(),
                           [&id](const DeviceDescriptor &device) { return device.id == id; });
    };
    if (m_selectedDeviceID && !listed(*m_selectedDeviceID))
        deviceDisconnected();
    else if (m_banner && m_banner->kind == Banner::Kind::disconnected)
        refresh(RefreshMode::incremental);
    reconcileSelection();
}

void AppState::reconcileSelection()
{
    const QList<DeviceDescriptor> list = devices();
    if (m_selectedDeviceID) {
        for (const DeviceDescriptor &device : list) {
            if (device.id == *m_selectedDeviceID)
                return;
        }
    }
    for (const DeviceDescriptor &device : list) {
        if (device.kind == DeviceKind::usb) {
            setSelectedDeviceID(device.id);
            return;
        }
    }
    // A vanished USB device stays selected while only simulators are listed,
    // so that it is shown again when it comes back.
    if (!m_selectedDeviceID)
        setSelectedDeviceID(list.isEmpty() ? std::nullopt : std::optional<QString>(list.first().id));
}

} // namespace brindlecap
