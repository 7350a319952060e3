#include "device_registry.h"

#include "simctl.h"
#include "simctl_provider.h"
#include "text_order.h"
#include "usb_device_provider.h"

#include <QPointer>

#include <algorithm>

namespace brindlecap {

namespace {

// Holds the registry only weakly and checks it after every suspension: a
// registry deleted mid-cycle gets no assignment, and the poll ends.
QCoro::Task<void> pollSimulators(QPointer<DeviceRegistry> registry, CancellationToken token, SimulatorTools tools,
                                 std::chrono::milliseconds interval)
{
    while (!token.isCancelled() && registry) {
        std::optional<QList<SimulatorDevice>> booted;
        try {
            booted = co_await Simctl::bootedDevices(tools);
        } catch (...) {
            // A missing or failing tool leaves the list as it is; the next
            // cycle simply asks again.
        }
        // Assigned even when cancelled meanwhile: the listing is still true.
        if (registry && booted)
            registry->setSimulators(*booted);
        co_await cancellableSleep(token, interval);
    }
}

bool byNameThenID(const DeviceDescriptor &a, const DeviceDescriptor &b)
{
    // Names equal in their composed forms tie, however they were written, so
    // the identifier decides and the order stays strict.
    if (codePointLess(a.name, b.name))
        return true;
    if (codePointLess(b.name, a.name))
        return false;
    return codePointLess(a.id, b.id);
}

} // namespace

DeviceRegistry::DeviceRegistry(MobileDeviceLoadResult load, SimulatorTools tools,
                               std::chrono::milliseconds pollInterval, QObject *parent)
    : QObject(parent)
    , m_tools(std::move(tools))
    , m_pollInterval(pollInterval)
{
    if (auto *md = std::get_if<std::shared_ptr<const MobileDevice>>(&load)) {
        m_md = *md;
        m_usb = new USBDeviceWatcher(m_md, this);
        connect(m_usb, &USBDeviceWatcher::entriesChanged, this, &DeviceRegistry::devicesChanged);
    } else {
        m_usbUnavailableReason = std::get<QString>(load);
    }
}

DeviceRegistry::~DeviceRegistry()
{
    if (m_poll)
        m_poll->cancel();
}

void DeviceRegistry::setSimulators(QList<SimulatorDevice> simulators)
{
    if (simulators == m_simulators)
        return;
    m_simulators = std::move(simulators);
    emit simulatorsChanged();
    emit devicesChanged();
}

QList<DeviceDescriptor> DeviceRegistry::devices() const
{
    QList<DeviceDescriptor> listed;
    if (m_usb) {
        const QHash<QString, USBDeviceWatcher::Entry> entries = m_usb->entries();
        for (const USBDeviceWatcher::Entry &entry : entries)
            listed.append(entry.descriptor);
        std::sort(listed.begin(), listed.end(), byNameThenID);
    }
    for (const SimulatorDevice &simulator : m_simulators)
        listed.append(SimctlProvider::descriptorFor(simulator));
    return listed;
}

std::shared_ptr<DeviceProvider> DeviceRegistry::provider(const QString &id) const
{
    for (const SimulatorDevice &simulator : m_simulators) {
        if (simulator.udid == id)
            return std::make_shared<SimctlProvider>(simulator, m_tools);
    }
    if (m_usb) {
        const QHash<QString, USBDeviceWatcher::Entry> entries = m_usb->entries();
        const auto found = entries.constFind(id);
        if (found != entries.cend())
            return std::make_shared<USBDeviceProvider>(found->descriptor,
                                                       std::make_shared<RetainedDeviceRef>(found->ref, m_md),
                                                       DeviceStatusHandler{});
    }
    return nullptr;
}

void DeviceRegistry::start()
{
    if (m_usb)
        m_usb->start();
    if (m_poll)
        m_poll->cancel();
    const CancellationToken token;
    m_poll = token;
    emit pollTaskChanged();
    pollSimulators(QPointer<DeviceRegistry>(this), token, m_tools, m_pollInterval);
}

} // namespace brindlecap
