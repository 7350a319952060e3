#include "store_listing.h"

#include "iso8601.h"
#include "json_read.h"
#include "value_hash.h"

namespace brindlecap {

namespace {

QString urlText(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

StoreListing StoreListing::fromJson(const QJsonValue &value, const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);
    StoreListing listing;
    listing.trackID = json::requiredInt64(object, QStringLiteral("trackID"), path);
    listing.trackName = json::requiredString(object, QStringLiteral("trackName"), path);
    listing.bundleID = json::requiredString(object, QStringLiteral("bundleID"), path);
    listing.version = json::optionalString(object, QStringLiteral("version"), path);
    listing.currentVersionReleaseDate = json::optionalDate(object, QStringLiteral("currentVersionReleaseDate"), path);
    listing.releaseDate = json::optionalDate(object, QStringLiteral("releaseDate"), path);
    listing.artworkURL60 = json::optionalUrl(object, QStringLiteral("artworkURL60"), path);
    listing.artworkURL100 = json::optionalUrl(object, QStringLiteral("artworkURL100"), path);
    listing.trackViewURL = json::optionalUrl(object, QStringLiteral("trackViewURL"), path);
    listing.sellerName = json::optionalString(object, QStringLiteral("sellerName"), path);
    listing.sellerURL = json::optionalUrl(object, QStringLiteral("sellerURL"), path);
    listing.artistID = json::optionalInt64(object, QStringLiteral("artistID"), path);
    listing.artistName = json::optionalString(object, QStringLiteral("artistName"), path);
    listing.artistViewURL = json::optionalUrl(object, QStringLiteral("artistViewURL"), path);
    listing.minimumOSVersion = json::optionalString(object, QStringLiteral("minimumOSVersion"), path);
    listing.fileSizeBytes = json::optionalInt64(object, QStringLiteral("fileSizeBytes"), path);
    listing.releaseNotes = json::optionalString(object, QStringLiteral("releaseNotes"), path);
    listing.storefront = json::requiredString(object, QStringLiteral("storefront"), path);
    return listing;
}

QJsonObject toJson(const StoreListing &listing)
{
    QJsonObject object;
    object.insert(QStringLiteral("trackID"), listing.trackID);
    object.insert(QStringLiteral("trackName"), listing.trackName);
    object.insert(QStringLiteral("bundleID"), listing.bundleID);
    json::insertIfPresent(object, QStringLiteral("version"), listing.version);
    json::insertIfPresent(object, QStringLiteral("currentVersionReleaseDate"), listing.currentVersionReleaseDate,
                          Iso8601::format);
    json::insertIfPresent(object, QStringLiteral("releaseDate"), listing.releaseDate, Iso8601::format);
    json::insertIfPresent(object, QStringLiteral("artworkURL60"), listing.artworkURL60, urlText);
    json::insertIfPresent(object, QStringLiteral("artworkURL100"), listing.artworkURL100, urlText);
    json::insertIfPresent(object, QStringLiteral("trackViewURL"), listing.trackViewURL, urlText);
    json::insertIfPresent(object, QStringLiteral("sellerName"), listing.sellerName);
    json::insertIfPresent(object, QStringLiteral("sellerURL"), listing.sellerURL, urlText);
    json::insertIfPresent(object, QStringLiteral("artistID"), listing.artistID);
    json::insertIfPresent(object, QStringLiteral("artistName"), listing.artistName);
    json::insertIfPresent(object, QStringLiteral("artistViewURL"), listing.artistViewURL, urlText);
    json::insertIfPresent(object, QStringLiteral("minimumOSVersion"), listing.minimumOSVersion);
    json::insertIfPresent(object, QStringLiteral("fileSizeBytes"), listing.fileSizeBytes);
    json::insertIfPresent(object, QStringLiteral("releaseNotes"), listing.releaseNotes);
    object.insert(QStringLiteral("storefront"), listing.storefront);
    return object;
}

size_t qHash(const StoreListing &listing, size_t seed) noexcept
{
    return hashFields(seed, listing.trackID, listing.trackName, listing.bundleID, listing.version,
                      listing.currentVersionReleaseDate, listing.releaseDate, listing.artworkURL60,
                      listing.artworkURL100, listing.trackViewURL, listing.sellerName, listing.sellerURL,
                      listing.artistID, listing.artistName, listing.artistViewURL, listing.minimumOSVersion,
                      listing.fileSizeBytes, listing.releaseNotes, listing.storefront);
}

} // namespace brindlecap
