/*
 * Lists, measures and removes apps on a connected device. The public operations copy the
 * provider's members into a SessionContext and pass it to a coroutine, which wraps the blocking
 * work in a lambda and awaits it on the shared device queue. There SessionContext::run opens the
 * session around a body, and the body calls the framework through the binding. A non-zero status
 * from a lookup or an uninstall becomes a MobileDeviceError thrown inside the body.
 */
#include "usb_device_provider.h"

#include "device_app_records.h"
#include "device_queue.h"
#include "md_values.h"
#include "mobile_device.h"
#include "mobile_device_error.h"
#include "plist_readers.h"

#include <QVariantList>
#include <QVariantMap>

namespace brindlecap {

namespace {

// Everything one operation uses, copied before its first suspension: the
// provider may be gone by the time the operation resumes.
struct SessionContext {
    // Keeps both the device handle and the framework binding alive for as long as a copy of the
    // context exists.
    std::shared_ptr<RetainedDeviceRef> retained;
    QString noun;
    DeviceStatusHandler statusHandler;
    PairingSleep sleep;

    // Holds up the calling thread for the whole session, so it is called from lambdas given to the
    // device queue. What the body returns is handed back to the caller.
    template <class Body>
    auto run(Body body) const
    {
        return withDeviceSession(retained->md, retained->ref, noun, statusHandler, std::move(body), sleep);
    }
};

QVariantList textList(const QStringList &texts)
{
    QVariantList list;
    list.reserve(texts.size());
    for (const QString &text : texts)
        list.append(text);
    return list;
}

// One application lookup, as a session body. A result that is missing or
// not a dictionary reads as no records.
QVariantMap lookupApplications(DeviceRef device, const MobileDevice &md, const QStringList &attributes,
                               const std::optional<QStringList> &bundleIDs)
{
    QVariantMap options{
        {QStringLiteral("ReturnAttributes"), textList(attributes)},
        {QStringLiteral("ShowPlaceholders"), true},
    };
    // nullopt leaves the filter out, as readApps does. A list that is present but empty would
    // still be sent as a filter, which measureSizes avoids by returning early.
    if (bundleIDs)
        options.insert(QStringLiteral("BundleIDs"), textList(*bundleIDs));
    const OwnedValue optionsValue(valueFromPlist(options));
    bc_ref found = nullptr;
    if (const quint32 status = md.lookupApplications(device.raw, optionsValue.get(), &found))
        throw MobileDeviceError::fromStatus(status, md);
    // Owns the reference the call wrote to found until the records have been converted.
    const OwnedValue result(found);
    return plistDictionary(plistFromValue(result.get())).value_or(QVariantMap());
}

const QStringList &sizeAttributes()
{
    static const QStringList names{QStringLiteral("CFBundleIdentifier"), QStringLiteral("StaticDiskUsage"),
                                   QStringLiteral("DynamicDiskUsage")};
    return names;
}

// The context is taken by value so that it lives in the coroutine frame; a reference would dangle
// once the caller returned.
QCoro::Task<QList<InstalledApp>> readApps(SessionContext context, bool includeSystem)
{
    // The records are mapped on the device thread too: parsing purchase
    // records is work the main thread should not wait for.
    auto readRecords = [context, includeSystem] {
        auto lookup = [md = context.retained->md](DeviceRef device) {
            return lookupApplications(device, *md, DeviceAppRecords::requestedAttributes(), std::nullopt);
        };
        return admitApps(DeviceAppRecords::apps(context.run(std::move(lookup))), includeSystem);
    };
    // The two reads are separate queue jobs with a session each. This one has no catch, so a
    // failure here ends the whole operation, whereas readLayout turns its own into nullopt.
    QList<InstalledApp> apps = co_await MobileDevice::queue().run(std::move(readRecords));

    // Home Screen places are a nicety: whatever stops the second session,
    // a refused or timed-out Trust prompt included, leaves them unset.
    auto readLayout = [context]() -> std::optional<HomeScreenLayout> {
        auto iconState = [md = context.retained->md](DeviceRef device) { return fetchIconState(device, *md); };
        try {
            return context.run(std::move(iconState));
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    const std::optional<HomeScreenLayout> layout = co_await MobileDevice::queue().run(std::move(readLayout));
    if (layout)
        apps = layout->apply(std::move(apps));
    co_return apps;
}

QCoro::Task<QHash<QString, AppSizes>> measureSizes(SessionContext context, QStringList bundleIDs)
{
    // No identifiers means no sizes, answered without opening a session.
    if (bundleIDs.isEmpty())
        co_return QHash<QString, AppSizes>();
    auto measure = [context, bundleIDs] {
        auto lookup = [md = context.retained->md, bundleIDs](DeviceRef device) {
            return lookupApplications(device, *md, sizeAttributes(), bundleIDs);
        };
        return DeviceAppRecords::sizes(context.run(std::move(lookup)));
    };
    co_return co_await MobileDevice::queue().run(std::move(measure));
}

QCoro::Task<void> uninstall(SessionContext context, QString bundleID)
{
    auto remove = [context, bundleID] {
        auto body = [md = context.retained->md, bundleID](DeviceRef device) {
            // Must outlive the call below, which gets only the bare pointer.
            const OwnedValue identifier(valueFromPlist(bundleID));
            if (const quint32 status =
                    md->secureUninstall(nullptr, device.raw, identifier.get(), nullptr, nullptr, nullptr))
                throw MobileDeviceError::fromStatus(status, *md);
        };
        context.run(std::move(body));
    };
    co_await MobileDevice::queue().run(std::move(remove));
}

} // namespace

USBDeviceProvider::USBDeviceProvider(DeviceDescriptor descriptor, std::shared_ptr<RetainedDeviceRef> retained,
                                     DeviceStatusHandler statusHandler, PairingSleep sleep)
    : m_descriptor(std::move(descriptor))
    , m_retained(std::move(retained))
    , m_statusHandler(std::move(statusHandler))
    , m_sleep(std::move(sleep))
{
}

void USBDeviceProvider::setStatusHandler(DeviceStatusHandler statusHandler)
{
    m_statusHandler = std::move(statusHandler);
}

// An ordinary function, not a coroutine: the members are copied before it returns, so the task it
// hands back does not depend on this object, and a later setStatusHandler does not reach it.
QCoro::Task<QList<InstalledApp>> USBDeviceProvider::apps(bool includeSystem)
{
    return readApps(SessionContext{m_retained, deviceNoun(m_descriptor), m_statusHandler, m_sleep}, includeSystem);
}

QCoro::Task<QHash<QString, AppSizes>> USBDeviceProvider::sizes(QStringList bundleIDs)
{
    return measureSizes(SessionContext{m_retained, deviceNoun(m_descriptor), m_statusHandler, m_sleep},
                        std::move(bundleIDs));
}

QCoro::Task<void> USBDeviceProvider::deleteApp(QString bundleID)
{
    return uninstall(SessionContext{m_retained, deviceNoun(m_descriptor), m_statusHandler, m_sleep},
                     std::move(bundleID));
}

} // namespace brindlecap
