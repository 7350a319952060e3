/*
 * Looks the selected id up in the state's device list on every call, so an id missing from the
 * list gives none, just like no selection.
 */
#include "selected_device.h"

#include "app_state.h"

namespace brindlecap {

std::optional<DeviceDescriptor> selectedDevice(const AppState &state)
{
    const std::optional<QString> id = state.selectedDeviceID();
    if (!id)
        return std::nullopt;
    const QList<DeviceDescriptor> devices = state.devices();
    for (const DeviceDescriptor &device : devices) {
        if (device.id == *id)
            return device;
    }
    return std::nullopt;
}

std::optional<bool> selectedDeviceIsIPad(const AppState &state)
{
    const std::optional<DeviceDescriptor> device = selectedDevice(state);
    // None stays distinct from false, which means another device.
    if (!device)
        return std::nullopt;
    return isIPad(*device);
}

} // namespace brindlecap
