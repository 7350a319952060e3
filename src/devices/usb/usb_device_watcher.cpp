#include "usb_device_watcher.h"

#include "device_queue.h"
#include "md_values.h"
#include "mobile_device.h"
#include "mobile_device_error.h"

#include <QCoreApplication>
#include <QThread>
#include <QVariantMap>

#include <vector>

namespace brindlecap {

namespace {

constexpr quint32 attached = 1;
constexpr quint32 detached = 2;
constexpr int32_t usbInterface = 1;

// What the framework is handed as the callback's context. The framework is
// never told to stop calling, so this outlives any watcher: it is never
// freed, and a notification for a destroyed watcher finds a null pointer.
struct WatcherContext {
    QPointer<USBDeviceWatcher> watcher;
    std::shared_ptr<const MobileDevice> md;
};

// Every context handed out, held for the rest of the process so that each
// stays reachable: kept on purpose, not lost (a leak checker tells the two
// apart). Touched on the main thread only.
std::vector<WatcherContext *> &contextsHandedOut()
{
    static auto *const contexts = new std::vector<WatcherContext *>;
    return *contexts;
}

struct Identity {
    QString name;
    QString version;
    QString productType;
};

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString osVersionText(const Identity &identity)
{
    if (identity.version.isEmpty())
        return {};
    const QString platform = identity.productType.startsWith(QLatin1String("iPad")) ? QStringLiteral("iPadOS")
                                                                                   : QStringLiteral("iOS");
    return platform + QLatin1Char(' ') + identity.version;
}

} // namespace

USBDeviceWatcher::USBDeviceWatcher(std::shared_ptr<const MobileDevice> md, QObject *parent)
    : QObject(parent)
    , m_md(std::move(md))
{
}

USBDeviceWatcher::~USBDeviceWatcher()
{
    // The entries' references belong to the watcher; providers and a running
    // identification hold references of their own.
    for (const Entry &entry : std::as_const(m_entries))
        m_md->release(entry.ref.raw);
}

void USBDeviceWatcher::start()
{
    if (m_subscription)
        return;
    m_md->setLogLevel(5);
    const OwnedValue options(valueFromPlist(
        QVariantMap{{QStringLiteral("NotificationOptionSearchForPairedDevicesViaDirectConnectionsOnly"), true}}));
    // Not freed after a failed attempt either: whether the framework kept the
    // pointer on its way to failing is not ours to know.
    auto *context = new WatcherContext{this, m_md};
    contextsHandedOut().push_back(context);
    md_subscription_ref handle = nullptr;
    const quint32 status = m_md->subscribeWithOptions(&USBDeviceWatcher::notificationCallback, 0, 0, context,
                                                      &handle, options.get());
    if (status == 0)
        m_subscription = handle;
    else
        setLastError(MobileDeviceError::fromStatus(status, *m_md).description());
}

void USBDeviceWatcher::notificationCallback(const md_notification *info, void *context)
{
    if (!info || !context)
        return;
    auto *ctx = static_cast<WatcherContext *>(context);
    const md_device_ref device = info->device;
    const quint32 kind = info->message;
    if (onMainThread()) {
        if (ctx->watcher)
            ctx->watcher->handle(kind, device);
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!device || !app)
        return;
    // The framework may let go of the handle once this callback returns; the
    // extra reference keeps it valid until the main thread has handled it.
    // The block goes to the application, not the watcher, so that the
    // release still runs when the watcher is gone by then.
    ctx->md->retain(device);
    QMetaObject::invokeMethod(
        app,
        [ctx, kind, device] {
            if (ctx->watcher)
                ctx->watcher->handle(kind, device);
            ctx->md->release(device);
        },
        Qt::QueuedConnection);
}

void USBDeviceWatcher::handle(quint32 kind, md_device_ref device)
{
    if (!device)
        return;
    if (kind == attached)
        deviceAttached(device);
    else if (kind == detached)
        deviceDetached(device);
}

std::optional<QString> USBDeviceWatcher::copyUDID(md_device_ref device) const
{
    const OwnedValue identifier(m_md->copyIdentifier(device));
    if (!identifier)
        return std::nullopt;
    // An identifier of another kind reads as empty and so is never listed.
    return bc_kind(identifier.get()) == BC_STRING ? plistFromValue(identifier.get()).toString() : QString();
}

void USBDeviceWatcher::deviceAttached(md_device_ref device)
{
    if (m_md->interfaceType(device) != usbInterface)
        return;
    const std::optional<QString> udid = copyUDID(device);
    if (!udid || udid->isEmpty() || m_entries.contains(*udid))
        return;

    m_md->retain(device);
    const DeviceRef ref{device};
    m_entries.insert(*udid, Entry{ref, DeviceDescriptor{*udid, QStringLiteral("Device"), DeviceKind::usb, {}, {}},
                                  false});
    emit entriesChanged();

    // Taken here rather than when identification starts: a detach handled
    // in between would otherwise leave identification a handle nobody holds.
    m_md->retain(device);
    identify(QPointer<USBDeviceWatcher>(this), m_md, *udid, ref);
}

void USBDeviceWatcher::deviceDetached(md_device_ref device)
{
    const std::optional<QString> udid = copyUDID(device);
    if (!udid)
        return;
    const auto found = m_entries.constFind(*udid);
    if (found == m_entries.cend())
        return;
    // The entry's own handle: a re-attached device may come with a new one.
    const DeviceRef ref = found->ref;
    m_entries.erase(found);
    m_md->release(ref.raw);
    emit entriesChanged();
}

QCoro::Task<void> USBDeviceWatcher::identify(QPointer<USBDeviceWatcher> watcher, std::shared_ptr<const MobileDevice> md,
                                             QString udid, DeviceRef device)
{
    std::optional<Identity> identity;
    try {
        auto body = [md, device] {
            const quint32 status = md->connect(device.raw);
            if (status != 0)
                throw MobileDeviceError::fromStatus(status, *md);
            Identity read{md->copyStringValue(device.raw, QStringLiteral("DeviceName")).value_or(QStringLiteral("Device")),
                          md->copyStringValue(device.raw, QStringLiteral("ProductVersion")).value_or(QString()),
                          md->copyStringValue(device.raw, QStringLiteral("ProductType")).value_or(QString())};
            md->disconnect(device.raw);
            return read;
        };
        identity = co_await MobileDevice::queue().run(std::move(body));
    } catch (...) {
        // A device that cannot be read stays listed under its placeholder.
    }

    if (watcher) {
        const auto found = watcher->m_entries.find(udid);
        if (found != watcher->m_entries.end()) {
            if (identity) {
                found->descriptor.name = identity->name;
                found->descriptor.osVersion = osVersionText(*identity);
                found->descriptor.model = identity->productType;
            }
            found->identified = true;
            emit watcher->entriesChanged();
        }
    }
    md->release(device.raw);
}

void USBDeviceWatcher::setLastError(const QString &text)
{
    if (m_lastError == text)
        return;
    m_lastError = text;
    emit lastErrorChanged();
}

} // namespace brindlecap
