/*
 * Binds the device framework at run time and serves the calls made through it. shared runs load
 * once with the built-in path and turns a thrown MobileDeviceUnavailable into the text half of its
 * result, so callers test a variant instead of catching. load fills the function pointers through
 * bind, which throws at the first name it cannot find, so a MobileDevice that reaches a caller has
 * its pointers set. friendlyMessage needs no binding, while copyStringValue works through the
 * bound copyValue.
 */
#include "mobile_device.h"

#include "md_values.h"
#include "mobile_device_error.h"
#include "platform_paths.h"

#include <QFile>

#include <dlfcn.h>

namespace brindlecap {

namespace {

// dlerror hands over the pending message and clears it, so this must run right after the failed
// call and only once for it.
QString loaderError()
{
    const char *text = dlerror();
    return text && *text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

template <typename Slot>
void bind(void *library, Slot &slot, const char *name)
{
    // Drops any older pending loader error; the null check below, not dlerror, decides whether the
    // name was found.
    dlerror();
    void *symbol = dlsym(library, name);
    if (!symbol)
        throw MobileDeviceUnavailable(QStringLiteral("MobileDevice.framework is missing ") + QLatin1String(name));
    slot = reinterpret_cast<Slot>(symbol);
}

} // namespace

std::shared_ptr<const MobileDevice> MobileDevice::load(const QString &path)
{
    // RTLD_NOW resolves every symbol at once. The handle is deliberately
    // never closed: unloading a framework that may have started threads of
    // its own is not safe.
    void *library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW);
    if (!library)
        throw MobileDeviceUnavailable(QStringLiteral("MobileDevice.framework could not be loaded: ") + loaderError());

    // make_shared cannot reach the private constructor, hence the plain new. If a bind below
    // throws, the half-filled object is freed on the way out.
    std::shared_ptr<MobileDevice> md(new MobileDevice);
    bind(library, md->subscribeWithOptions, "AMDeviceNotificationSubscribeWithOptions");
    bind(library, md->unsubscribe, "AMDeviceNotificationUnsubscribe");
    bind(library, md->connect, "AMDeviceConnect");
    bind(library, md->disconnect, "AMDeviceDisconnect");
    bind(library, md->isPaired, "AMDeviceIsPaired");
    bind(library, md->pair, "AMDevicePair");
    bind(library, md->validatePairing, "AMDeviceValidatePairing");
    bind(library, md->startSession, "AMDeviceStartSession");
    bind(library, md->stopSession, "AMDeviceStopSession");
    bind(library, md->retain, "AMDeviceRetain");
    bind(library, md->release, "AMDeviceRelease");
    bind(library, md->interfaceType, "AMDeviceGetInterfaceType");
    bind(library, md->copyIdentifier, "AMDeviceCopyDeviceIdentifier");
    bind(library, md->copyValue, "AMDeviceCopyValue");
    bind(library, md->lookupApplications, "AMDeviceLookupApplications");
    bind(library, md->secureUninstall, "AMDeviceSecureUninstallApplication");
    bind(library, md->errorStringFn, "AMDErrorString");
    bind(library, md->copyErrorText, "AMDCopyErrorText");
    bind(library, md->setLogLevel, "AMDSetLogLevel");
    bind(library, md->secureStartService, "AMDeviceSecureStartService");
    bind(library, md->sendMessage, "AMDServiceConnectionSendMessage");
    bind(library, md->receiveMessage, "AMDServiceConnectionReceiveMessage");
    bind(library, md->invalidateConnection, "AMDServiceConnectionInvalidate");
    bind(library, md->connectionSocket, "AMDServiceConnectionGetSocket");
    return md;
}

const MobileDeviceLoadResult &MobileDevice::shared()
{
    // The static makes concurrent first callers wait for one load. The exception has to be caught
    // inside the initialiser: if it escaped, the static would stay unset and the next call would
    // load again.
    static const MobileDeviceLoadResult result = []() -> MobileDeviceLoadResult {
        try {
            return load(builtInPlatformPaths().mobileDeviceFramework);
        } catch (const MobileDeviceUnavailable &unavailable) {
            return unavailable.reason;
        }
    }();
    return result;
}

std::optional<QString> MobileDevice::friendlyMessage(quint32 code)
{
    // Codes share a message where the user has the same thing to do. A code outside the list gives
    // nullopt, and MobileDeviceError::userMessage then falls back to the framework's own text.
    switch (code) {
    case 0xe800000b:
    case 0xe800006b:
    case 0xe8000084:
        return QStringLiteral("The iPhone was disconnected. Reconnect it and refresh.");
    case 0xe800001c:
    case 0xe8000025:
    case 0xe800005c:
        return QStringLiteral("Tap Trust on your iPhone when it asks whether to trust this computer, then refresh.");
    case 0xe8000083:
    case 0xe800009a:
    case 0xe800009b:
        return QStringLiteral("A management profile on the iPhone prohibits this.");
    case 0xe8000016:
    case 0xe800001a:
    case 0xe80000e2:
        return QStringLiteral("Unlock your iPhone and try again.");
    case 0xe8000082:
        return QStringLiteral("Pairing only works over USB. Connect the iPhone with a cable.");
    case 0xe8000095:
        return QStringLiteral("You tapped Don't Trust on the iPhone. Reconnect the cable to try again.");
    case 0xe8000096:
        return QStringLiteral("Waiting for you to tap Trust on your iPhone\u2026");
    case 0xe8000098:
        return QStringLiteral("iOS does not allow removing this app.");
    case 0xe8000081:
        return QStringLiteral("Unlock your iPhone once after restarting it, then try again.");
    default:
        return std::nullopt;
    }
}

std::optional<QString> MobileDevice::copyStringValue(md_device_ref device, const QString &key) const
{
    const OwnedValue keyValue(valueFromPlist(key));
    const OwnedValue value(copyValue(device, nullptr, keyValue.get()));
    // The kind is tested before the conversion because a QVariant holding the number 17 would also
    // yield the text "17" from toString, and such a value must read as nothing.
    if (bc_kind(value.get()) != BC_STRING)
        return std::nullopt;
    return plistFromValue(value.get()).toString();
}

} // namespace brindlecap
