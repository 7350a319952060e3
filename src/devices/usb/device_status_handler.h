#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace brindlecap {

// Told about the Trust prompt: its text when pairing starts, nothing once
// pairing has ended, however it ended. Called on the device thread, so a
// handler that touches user-interface state hops to the main thread itself
// and never blocks. An empty function ignores both.
using DeviceStatusHandler = std::function<void(std::optional<QString>)>;

} // namespace brindlecap
