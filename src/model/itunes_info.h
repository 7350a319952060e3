#pragma once

#include "plist_value.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace brindlecap {

// An app's App Store purchase record. Built only from the device's purchase
// metadata, and only when at least one field could be read.
struct ITunesInfo
{
    std::optional<QDateTime> purchaseDate{};
    std::optional<QDateTime> releaseDate{};
    std::optional<qint64> itemID{};
    std::optional<qint64> externalVersionID{};
    std::optional<qint64> storefrontID{};
    std::optional<QString> storefrontCountry{};  // two lower-case letters

    bool operator==(const ITunesInfo &) const = default;

    // The "iTunesMetadata" attribute (data in any property-list form, or a
    // dictionary); nullopt when nothing recognisable is in it.
    static std::optional<ITunesInfo> fromITunesMetadata(const PlistValue &metadata);
    // The same from the attribute already read as a dictionary.
    static std::optional<ITunesInfo> fromITunesMetadataDictionary(const QVariantMap &metadata);

    static ITunesInfo fromJson(const QJsonValue &value, const QStringList &path = {});
};

QJsonObject toJson(const ITunesInfo &info);

size_t qHash(const ITunesInfo &info, size_t seed = 0) noexcept;

} // namespace brindlecap
