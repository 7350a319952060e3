#pragma once

#include "device_kind.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace brindlecap {

// How a device is named, listed and selected. The same device before and
// after its name was read gives two different descriptors with one `id`, so
// whoever follows a device across updates does so by `id`.
struct DeviceDescriptor {
    QString id;
    QString name;
    DeviceKind kind = DeviceKind::usb;
    QString osVersion;
    QString model;

    bool operator==(const DeviceDescriptor &) const = default;

    static DeviceDescriptor fromJson(const QJsonValue &value, const QStringList &path = {});
};

QJsonObject toJson(const DeviceDescriptor &descriptor);

// Whether the device is an iPad: a USB device by its product type, which a
// user cannot rename; a simulator, whose model says only "Simulator", by its
// name. Case-sensitive prefix tests.
bool isIPad(const DeviceDescriptor &descriptor);

size_t qHash(const DeviceDescriptor &descriptor, size_t seed = 0) noexcept;

} // namespace brindlecap
