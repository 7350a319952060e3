#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <optional>

namespace brindlecap {

// Disk usage of one app in bytes. Builders make one only when a number is
// known, but both absent is a valid value (and encodes as {}).
struct AppSizes {
    std::optional<qint64> staticBytes;  // the app bundle
    std::optional<qint64> dynamicBytes; // the app's data

    bool operator==(const AppSizes &) const = default;

    static AppSizes fromJson(const QJsonValue &value, const QStringList &path = {});
};

QJsonObject toJson(const AppSizes &sizes);

size_t qHash(const AppSizes &sizes, size_t seed = 0) noexcept;

} // namespace brindlecap
