#pragma once

#include "device_provider.h"
#include "device_ref.h"
#include "device_session.h"
#include "device_status_handler.h"

#include <memory>

namespace brindlecap {

// The provider of one iPhone or iPad on USB. Every operation opens and
// closes its own device sessions on the device queue; nothing is cached.
// The retained handle keeps the device usable for as long as any holder of
// the provider or of a running operation exists, even after a detach.
class USBDeviceProvider : public DeviceProvider
{
public:
    USBDeviceProvider(DeviceDescriptor descriptor, std::shared_ptr<RetainedDeviceRef> retained,
                      DeviceStatusHandler statusHandler = {}, PairingSleep sleep = realPairingSleep);

    // Applies to operations started afterwards.
    void setStatusHandler(DeviceStatusHandler statusHandler);

    DeviceDescriptor descriptor() const override { return m_descriptor; }
    QCoro::Task<QList<InstalledApp>> apps(bool includeSystem) override;
    QCoro::Task<QHash<QString, AppSizes>> sizes(QStringList bundleIDs) override;
    QCoro::Task<void> deleteApp(QString bundleID) override;

private:
    DeviceDescriptor m_descriptor;
    std::shared_ptr<RetainedDeviceRef> m_retained;
    DeviceStatusHandler m_statusHandler;
    PairingSleep m_sleep;
};

} // namespace brindlecap
