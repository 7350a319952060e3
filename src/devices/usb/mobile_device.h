#pragma once

#include "mobile_device_abi.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <variant>

namespace brindlecap {

class DeviceQueue;
class MobileDevice;

// The process-wide outcome of binding the framework: the binding, or the
// reason USB devices are unavailable.
using MobileDeviceLoadResult = std::variant<std::shared_ptr<const MobileDevice>, QString>;

// The device framework, opened at run time, with one entry point per member
// in look-up order. Immutable once loaded, so it is shared freely.
class MobileDevice
{
public:
    // Opens the library and binds the 24 entry points. Throws
    // MobileDeviceUnavailable naming the first entry point it lacks. The
    // library is never closed, also when binding fails.
    static std::shared_ptr<const MobileDevice> load(const QString &path);

    // Loads the built-in framework path once per process and keeps the
    // outcome; a failure is never retried.
    static const MobileDeviceLoadResult &shared();

    // The one serial queue for all blocking device work.
    static DeviceQueue &queue();

    // The user-facing message for well-known status codes.
    static std::optional<QString> friendlyMessage(quint32 code);

    // A device value that is a string; any other kind or none gives nothing.
    std::optional<QString> copyStringValue(md_device_ref device, const QString &key) const;

    decltype(&AMDeviceNotificationSubscribeWithOptions) subscribeWithOptions = nullptr;
    decltype(&AMDeviceNotificationUnsubscribe) unsubscribe = nullptr;
    decltype(&AMDeviceConnect) connect = nullptr;
    decltype(&AMDeviceDisconnect) disconnect = nullptr;
    decltype(&AMDeviceIsPaired) isPaired = nullptr;
    decltype(&AMDevicePair) pair = nullptr;
    decltype(&AMDeviceValidatePairing) validatePairing = nullptr;
    decltype(&AMDeviceStartSession) startSession = nullptr;
    decltype(&AMDeviceStopSession) stopSession = nullptr;
    decltype(&AMDeviceRetain) retain = nullptr;
    decltype(&AMDeviceRelease) release = nullptr;
    decltype(&AMDeviceGetInterfaceType) interfaceType = nullptr;
    decltype(&AMDeviceCopyDeviceIdentifier) copyIdentifier = nullptr;
    decltype(&AMDeviceCopyValue) copyValue = nullptr;
    decltype(&AMDeviceLookupApplications) lookupApplications = nullptr;
    decltype(&AMDeviceSecureUninstallApplication) secureUninstall = nullptr;
    decltype(&AMDErrorString) errorStringFn = nullptr;
    decltype(&AMDCopyErrorText) copyErrorText = nullptr;
    decltype(&AMDSetLogLevel) setLogLevel = nullptr;
    decltype(&AMDeviceSecureStartService) secureStartService = nullptr;
    decltype(&AMDServiceConnectionSendMessage) sendMessage = nullptr;
    decltype(&AMDServiceConnectionReceiveMessage) receiveMessage = nullptr;
    decltype(&AMDServiceConnectionInvalidate) invalidateConnection = nullptr;
    decltype(&AMDServiceConnectionGetSocket) connectionSocket = nullptr;

private:
    MobileDevice() = default;
};

} // namespace brindlecap
