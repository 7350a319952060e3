/*
 * Moves a store listing in and out of JSON by two routes and hashes it. One route goes through a
 * QJsonObject, where members are found by name; the other streams through the compact reader and
 * writer, where the sequence of calls follows the sorted member names. Both use the same names and
 * treat the same four fields as required. A new field therefore has to be added to both readers,
 * both writers and the hash.
 */
#include "store_listing.h"

#include "compact_json_reader.h"
#include "compact_json_writer.h"
#include "iso8601.h"
#include "json_read.h"
#include "value_hash.h"

namespace brindlecap {

using namespace Qt::StringLiterals;

namespace {

// Both writers turn URLs into text here, so the two routes spell a URL alike. The fully encoded
// form percent-encodes what a URL cannot carry literally: a space in the path is written as %20.
QString urlText(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

// The compact writer is handed finished values, so the conversion that toJson leaves to
// insertIfPresent happens here. An absent URL stays absent instead of becoming an empty text.
std::optional<QString> optionalUrlText(const std::optional<QUrl> &url)
{
    if (!url)
        return std::nullopt;
    return urlText(*url);
}

} // namespace

// Looks members up by name, so their order in the input does not matter. The track number, track
// name, bundle ID and storefront go through the required readers; the other fourteen fields may be
// missing. The path is passed on unchanged to each reader, with the member's name beside it.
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

// The order of the insertions has no effect on the result, because QJsonObject sorts its keys. The
// four required fields are inserted unconditionally, even when their text is empty, so that
// fromJson finds them again.
QJsonObject toJson(const StoreListing &listing)
{
    QJsonObject object;
    object.insert(QStringLiteral("trackID"), listing.trackID);
    object.insert(QStringLiteral("trackName"), listing.trackName);
    object.insert(QStringLiteral("bundleID"), listing.bundleID);
    json::insertIfPresent(object, QStringLiteral("version"), listing.version);
    // Dates and URLs have no JSON type of their own, so these calls also pass the function that
    // turns a present value into text.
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

// Both keep the members in the order a QJsonObject sorts them.

StoreListing StoreListing::readCompact(CompactJsonReader &in)
{
    // Takes the members one after another in sorted order, not in the order fromJson uses. A new
    // member belongs at its sorted place here and at the same place in writeJson.
    StoreListing listing;
    in.beginObject();
    listing.artistID = in.optionalInteger("artistID"_L1);
    listing.artistName = in.optionalString("artistName"_L1);
    listing.artistViewURL = in.optionalUrl("artistViewURL"_L1);
    // The names sort character by character, not by the number in them: "artworkURL100" comes
    // before "artworkURL60" because '1' is less than '6'.
    listing.artworkURL100 = in.optionalUrl("artworkURL100"_L1);
    listing.artworkURL60 = in.optionalUrl("artworkURL60"_L1);
    // The readers without "optional" in their names mark the required members, the same four as in
    // fromJson.
    listing.bundleID = in.string("bundleID"_L1);
    listing.currentVersionReleaseDate = in.optionalDate("currentVersionReleaseDate"_L1);
    listing.fileSizeBytes = in.optionalInteger("fileSizeBytes"_L1);
    listing.minimumOSVersion = in.optionalString("minimumOSVersion"_L1);
    listing.releaseDate = in.optionalDate("releaseDate"_L1);
    listing.releaseNotes = in.optionalString("releaseNotes"_L1);
    listing.sellerName = in.optionalString("sellerName"_L1);
    listing.sellerURL = in.optionalUrl("sellerURL"_L1);
    listing.storefront = in.string("storefront"_L1);
    listing.trackID = in.integer("trackID"_L1);
    listing.trackName = in.string("trackName"_L1);
    listing.trackViewURL = in.optionalUrl("trackViewURL"_L1);
    listing.version = in.optionalString("version"_L1);
    in.endObject();
    return listing;
}

// Mirrors readCompact call for call. Absent optionals are handed over too, not skipped here, so
// leaving them out or marking them is up to the writer's member function.
void writeJson(CompactJsonWriter &out, const StoreListing &listing)
{
    out.beginObject();
    out.member("artistID"_L1, listing.artistID);
    out.member("artistName"_L1, listing.artistName);
    // URLs are turned into text before they are handed over, while dates and numbers go to the
    // writer as they are.
    out.member("artistViewURL"_L1, optionalUrlText(listing.artistViewURL));
    out.member("artworkURL100"_L1, optionalUrlText(listing.artworkURL100));
    out.member("artworkURL60"_L1, optionalUrlText(listing.artworkURL60));
    out.member("bundleID"_L1, listing.bundleID);
    out.member("currentVersionReleaseDate"_L1, listing.currentVersionReleaseDate);
    out.member("fileSizeBytes"_L1, listing.fileSizeBytes);
    out.member("minimumOSVersion"_L1, listing.minimumOSVersion);
    out.member("releaseDate"_L1, listing.releaseDate);
    out.member("releaseNotes"_L1, listing.releaseNotes);
    out.member("sellerName"_L1, listing.sellerName);
    out.member("sellerURL"_L1, optionalUrlText(listing.sellerURL));
    out.member("storefront"_L1, listing.storefront);
    out.member("trackID"_L1, listing.trackID);
    out.member("trackName"_L1, listing.trackName);
    out.member("trackViewURL"_L1, optionalUrlText(listing.trackViewURL));
    out.member("version"_L1, listing.version);
    out.endObject();
}

// Takes in all eighteen fields, listed in the order fromJson reads them, which makes a forgotten
// one easy to spot. A field that equality ignores must not be added, since equal listings have to
// hash alike. URLs and dates go in as values, not as their JSON text.
size_t qHash(const StoreListing &listing, size_t seed) noexcept
{
    return hashFields(seed, listing.trackID, listing.trackName, listing.bundleID, listing.version,
                      listing.currentVersionReleaseDate, listing.releaseDate, listing.artworkURL60,
                      listing.artworkURL100, listing.trackViewURL, listing.sellerName, listing.sellerURL,
                      listing.artistID, listing.artistName, listing.artistViewURL, listing.minimumOSVersion,
                      listing.fileSizeBytes, listing.releaseNotes, listing.storefront);
}

} // namespace brindlecap
