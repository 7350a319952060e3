#pragma once

#include <QString>

#include <optional>

namespace brindlecap {

// Which back-end serves a device.
enum class DeviceKind { usb, simulator };

QString deviceKindText(DeviceKind kind);
// Exactly "usb" or "simulator"; any other spelling ("USB") is not a kind.
std::optional<DeviceKind> deviceKindFromText(const QString &text);

} // namespace brindlecap
