#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUrl>

namespace brindlecap {

// One booted simulator as the simulator tool lists it.
struct SimulatorDevice {
    QString udid;
    QString name;
    QString runtimeName; // shown as the device's OS version
    QString state;
    QUrl dataRoot;       // file URL of the simulator's data folder

    bool operator==(const SimulatorDevice &) const = default;
};

inline size_t qHash(const SimulatorDevice &device, size_t seed = 0) noexcept
{
    return qHashMulti(seed, device.udid, device.name, device.runtimeName, device.state, device.dataRoot);
}

} // namespace brindlecap
