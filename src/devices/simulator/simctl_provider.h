#pragma once

#include "device_provider.h"
#include "simulator_device.h"
#include "simulator_tools.h"

namespace brindlecap {

// The provider of one booted simulator: every call lists the apps anew
// through the simulator tool; nothing is cached.
class SimctlProvider : public DeviceProvider
{
public:
    explicit SimctlProvider(SimulatorDevice device, SimulatorTools tools = {});

    static DeviceDescriptor descriptorFor(const SimulatorDevice &device);

    DeviceDescriptor descriptor() const override { return m_descriptor; }
    QCoro::Task<QList<InstalledApp>> apps(bool includeSystem) override;
    QCoro::Task<QHash<QString, AppSizes>> sizes(QStringList bundleIDs) override;
    QCoro::Task<void> deleteApp(QString bundleID) override;

private:
    SimulatorDevice m_device;
    DeviceDescriptor m_descriptor;
    SimulatorTools m_tools;
};

} // namespace brindlecap
