#pragma once

#include "cancellation.h"
#include "device_descriptor.h"
#include "device_provider.h"
#include "mobile_device.h"
#include "simulator_device.h"
#include "simulator_tools.h"
#include "usb_device_watcher.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace brindlecap {

// Every device the program can work on: USB devices as the watcher lists
// them, then the booted simulators, which a poll reads from the simulator
// tool. Main thread only. Whoever reads devices() follows devicesChanged().
class DeviceRegistry : public QObject
{
    Q_OBJECT

public:
    explicit DeviceRegistry(MobileDeviceLoadResult load = MobileDevice::shared(), SimulatorTools tools = {},
                            std::chrono::milliseconds pollInterval = std::chrono::seconds(5),
                            QObject *parent = nullptr);
    // Ends the simulator poll at its next turn of the event loop instead of
    // leaving it asleep until its next cycle.
    ~DeviceRegistry() override;

    // Null when the framework did not load; the reason says why.
    USBDeviceWatcher *usb() const { return m_usb; }
    std::optional<QString> usbUnavailableReason() const { return m_usbUnavailableReason; }

    QList<SimulatorDevice> simulators() const { return m_simulators; }
    // An equal list is not stored and notifies nobody.
    void setSimulators(QList<SimulatorDevice> simulators);

    // USB devices by name, then identifier (code-point order), followed by
    // the simulators in the tool's order.
    QList<DeviceDescriptor> devices() const;

    // The simulator with that UDID, else the USB device, else null. A USB
    // provider holds a reference of its own on the device and ignores
    // status messages until its holder installs a handler.
    std::shared_ptr<DeviceProvider> provider(const QString &id) const;

    // Starts USB watching (once) and replaces the simulator poll, whose
    // first cycle runs at once.
    void start();

signals:
    void simulatorsChanged();
    void devicesChanged();
    void pollTaskChanged(); // start() replaced the poll

private:
    std::shared_ptr<const MobileDevice> m_md;
    USBDeviceWatcher *m_usb = nullptr;
    std::optional<QString> m_usbUnavailableReason;
    SimulatorTools m_tools;
    std::chrono::milliseconds m_pollInterval;
    QList<SimulatorDevice> m_simulators;
    // The current poll's token. A poll holds the registry weakly, so a
    // deleted registry's poll ends at its next check without being told.
    std::optional<CancellationToken> m_poll;
};

} // namespace brindlecap
