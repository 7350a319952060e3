/*
 * Reads and writes a HistoryEntry as JSON, with dates as ISO 8601 text. Both sides use the same
 * five keys: the two sighting dates are required, the versions and the date of the last version
 * change are optional.
 */
#include "history_entry.h"

#include "iso8601.h"
#include "json_read.h"

namespace brindlecap {

HistoryEntry HistoryEntry::fromJson(const QJsonValue &value, const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);
    HistoryEntry entry;
    entry.firstSeen = json::requiredDate(object, QStringLiteral("firstSeen"), path);
    entry.lastSeen = json::requiredDate(object, QStringLiteral("lastSeen"), path);
    // The dates and versions are taken as they come; nothing here checks that firstSeen is before
    // lastSeen.
    entry.firstSeenVersion = json::optionalString(object, QStringLiteral("firstSeenVersion"), path);
    entry.lastKnownVersion = json::optionalString(object, QStringLiteral("lastKnownVersion"), path);
    entry.lastVersionChange = json::optionalDate(object, QStringLiteral("lastVersionChange"), path);
    return entry;
}

QJsonObject toJson(const HistoryEntry &entry)
{
    QJsonObject object;
    object.insert(QStringLiteral("firstSeen"), Iso8601::format(entry.firstSeen));
    object.insert(QStringLiteral("lastSeen"), Iso8601::format(entry.lastSeen));
    // An absent value leaves its key out instead of writing an empty one, and fromJson reads the
    // missing key back as absent.
    json::insertIfPresent(object, QStringLiteral("firstSeenVersion"), entry.firstSeenVersion);
    json::insertIfPresent(object, QStringLiteral("lastKnownVersion"), entry.lastKnownVersion);
    json::insertIfPresent(object, QStringLiteral("lastVersionChange"), entry.lastVersionChange, Iso8601::format);
    return object;
}

} // namespace brindlecap
