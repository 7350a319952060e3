#pragma once

#include "device_descriptor.h"

#include <optional>

namespace brindlecap {

class AppState;

// The entry of the device list whose id is the selected one.
std::optional<DeviceDescriptor> selectedDevice(const AppState &state);

// None while no listed device is selected; else whether it is an iPad.
std::optional<bool> selectedDeviceIsIPad(const AppState &state);

} // namespace brindlecap
