#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace brindlecap {

class CompactJsonReader;
class CompactJsonWriter;

// One App Store listing, with the storefront whose lookup returned it. The
// URLs are kept exactly as the web service gave them (the lookup cache must
// write back what it read); whoever opens or loads one checks its scheme.
struct StoreListing {
    qint64 trackID = 0;
    QString trackName;
    QString bundleID;
    std::optional<QString> version;
    std::optional<QDateTime> currentVersionReleaseDate;
    std::optional<QDateTime> releaseDate;
    std::optional<QUrl> artworkURL60;
    std::optional<QUrl> artworkURL100;
    std::optional<QUrl> trackViewURL;
    std::optional<QString> sellerName;
    std::optional<QUrl> sellerURL;
    std::optional<qint64> artistID;
    std::optional<QString> artistName;
    std::optional<QUrl> artistViewURL;
    std::optional<QString> minimumOSVersion;
    std::optional<qint64> fileSizeBytes;
    std::optional<QString> releaseNotes;
    QString storefront;

    // QDateTime compares instants and QUrl compares values, so the default
    // member-wise comparison is the one wanted.
    bool operator==(const StoreListing &) const = default;

    // Throws DecodingError.
    static StoreListing fromJson(const QJsonValue &value, const QStringList &path = {});
    // The object writeJson() writes, read as fromJson() would read it; where
    // the text is in any other form, `in` fails.
    static StoreListing readCompact(CompactJsonReader &in);
};

// Keys are the member names; absent optionals are left out.
QJsonObject toJson(const StoreListing &listing);
// The same object written straight to text: the bytes of toJson()'s object in
// a compact document.
void writeJson(CompactJsonWriter &out, const StoreListing &listing);

size_t qHash(const StoreListing &listing, size_t seed = 0) noexcept;

} // namespace brindlecap
