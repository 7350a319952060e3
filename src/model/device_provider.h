#pragma once

#include "app_sizes.h"
#include "device_descriptor.h"
#include "installed_app.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace brindlecap {

// One device's apps, whatever serves the device. Held as
// std::shared_ptr<DeviceProvider>: callers keep the pointer until a task
// ends, and implementations copy what they use before their first co_await,
// since a suspended operation must not depend on its caller's frame.
// Failures are thrown as Error subclasses.
class DeviceProvider
{
public:
    virtual ~DeviceProvider() = default;

    // The device as it was when the provider was made; a later rename is
    // not reflected.
    virtual DeviceDescriptor descriptor() const = 0;

    // The apps admitApps() lets through, in the back-end's order, each
    // placed on the Home Screen when the device's layout could be read.
    // Fails only when the app list itself cannot be had.
    virtual QCoro::Task<QList<InstalledApp>> apps(bool includeSystem) = 0;

    // Sizes of the requested apps; apps that are not installed or whose
    // sizes are unknown have no entry.
    virtual QCoro::Task<QHash<QString, AppSizes>> sizes(QStringList bundleIDs) = 0;

    // Uninstalls one app; returns once the device reports it done.
    virtual QCoro::Task<void> deleteApp(QString bundleID) = 0;
};

// The apps a provider returns, in their order: neither hidden nor App
// Clips, never of type `other`, and system apps only when asked for. Both
// back-ends filter through here so that they cannot drift apart.
QList<InstalledApp> admitApps(QList<InstalledApp> apps, bool includeSystem);

} // namespace brindlecap
