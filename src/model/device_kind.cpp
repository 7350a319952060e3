/*
 * Maps DeviceKind to its text and back.
 */
#include "device_kind.h"

namespace brindlecap {

QString deviceKindText(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::usb: return QStringLiteral("usb");
    case DeviceKind::simulator: return QStringLiteral("simulator");
    }
    Q_UNREACHABLE();
}

std::optional<DeviceKind> deviceKindFromText(const QString &text)
{
    // A new kind must join this list too, or its text could be written but not read back.
    for (DeviceKind kind : {DeviceKind::usb, DeviceKind::simulator}) {
        if (text == deviceKindText(kind))
            return kind;
    }
    return std::nullopt;
}

} // namespace brindlecap
