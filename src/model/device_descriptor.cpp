/*
 * Converts a DeviceDescriptor to and from JSON, hashes it and tells whether it describes an iPad.
 * Reading goes field by field and extends the path it was given, so an error names the key that
 * failed. The kind travels as text through deviceKindText and deviceKindFromText.
 */
#include "device_descriptor.h"

#include "json_read.h"

namespace brindlecap {

DeviceDescriptor DeviceDescriptor::fromJson(const QJsonValue &value, const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);
    DeviceDescriptor descriptor;
    descriptor.id = json::requiredString(object, QStringLiteral("id"), path);
    descriptor.name = json::requiredString(object, QStringLiteral("name"), path);
    const QString kind = json::requiredString(object, QStringLiteral("kind"), path);
    const auto parsedKind = deviceKindFromText(kind);
    // Must not return, because the optional is dereferenced right after it.
    if (!parsedKind)
        json::throwDataCorrupted(json::appended(path, QStringLiteral("kind")),
                                 QStringLiteral("Unknown device kind \"%1\".").arg(kind));
    descriptor.kind = *parsedKind;
    descriptor.osVersion = json::requiredString(object, QStringLiteral("osVersion"), path);
    descriptor.model = json::requiredString(object, QStringLiteral("model"), path);
    return descriptor;
}

bool isIPad(const DeviceDescriptor &descriptor)
{
    const QLatin1String iPad("iPad");
    // The name counts for simulators only; a USB iPhone that its user named "iPad of Sam" is still
    // not an iPad.
    return descriptor.model.startsWith(iPad)
        || (descriptor.kind == DeviceKind::simulator && descriptor.name.startsWith(iPad));
}

QJsonObject toJson(const DeviceDescriptor &descriptor)
{
    return QJsonObject{
        {QStringLiteral("id"), descriptor.id},
        {QStringLiteral("name"), descriptor.name},
        {QStringLiteral("kind"), deviceKindText(descriptor.kind)},
        {QStringLiteral("osVersion"), descriptor.osVersion},
        {QStringLiteral("model"), descriptor.model},
    };
}

size_t qHash(const DeviceDescriptor &descriptor, size_t seed) noexcept
{
    // Covers the same five fields as the defaulted operator==, so equal descriptors hash equally.
    return qHashMulti(seed, descriptor.id, descriptor.name, static_cast<int>(descriptor.kind), descriptor.osVersion,
                      descriptor.model);
}

} // namespace brindlecap
