#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlecap {

// What has been seen of one app on one device across refreshes.
struct HistoryEntry {
    QDateTime firstSeen;
    QDateTime lastSeen;
    // Absent when the device reported no version.
    std::optional<QString> firstSeenVersion = {};
    std::optional<QString> lastKnownVersion = {};
    // Absent while the version never changed.
    std::optional<QDateTime> lastVersionChange = {};

    bool operator==(const HistoryEntry &) const = default;

    // Throws DecodingError.
    static HistoryEntry fromJson(const QJsonValue &value, const QStringList &path = {});
};

QJsonObject toJson(const HistoryEntry &entry);

} // namespace brindlecap
