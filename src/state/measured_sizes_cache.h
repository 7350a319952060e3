#pragma once

#include "app_sizes.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace brindlecap {

// The sizes last measured on one device, kept in sizes-<device>.json so a
// device selected again shows them at once and an automatic refresh measures
// only the apps without one. Read and saved on the main thread.
struct MeasuredSizesCache {
    QDateTime measuredAt;
    QHash<QString, AppSizes> sizes;

    bool operator==(const MeasuredSizesCache &) const = default;

    // Both keys are required. Throws DecodingError.
    static MeasuredSizesCache fromJson(const QJsonValue &value);

    // Creates the folder, then replaces the device's file atomically. Throws
    // FileWriteError; when the folder cannot be made nothing is written.
    void save(const QString &folder, const QString &deviceID) const;

    // The device's record, or nullopt when the file is missing, not a regular
    // file of at most 16 MiB, or does not decode.
    static std::optional<MeasuredSizesCache> read(const QString &folder, const QString &deviceID);
    static std::optional<MeasuredSizesCache> decode(const QByteArray &bytes);
};

QJsonObject toJson(const MeasuredSizesCache &cache);

} // namespace brindlecap
