/*
 * Builds the address of a batch lookup and turns the service's JSON answer into StoreListing
 * values. Nothing here touches the network or keeps data between calls: a caller fetches what
 * lookupURL gives and hands the bytes to parseLookupResponse, with the same storefront. Each
 * element of the answer is read on its own, with its position passed along for error messages.
 * Text fields that hold dates, numbers or addresses go through small converters that turn absent
 * text into an absent value.
 */
#include "lookup_service.h"

#include "iso8601.h"
#include "json_read.h"
#include "plist_readers.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace brindlecap {

namespace {

QString encoded(const QString &value)
{
    // toPercentEncoding leaves exactly the unreserved set as it is.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

std::optional<QDateTime> lenientDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return Iso8601::parse(*text, Iso8601::Fraction::forbidden);
}

// Checks only that the text is a valid URL; unlike sanitizedWebURL it looks at neither scheme nor
// host. Strict mode makes malformed text fail instead of being repaired.
std::optional<QUrl> lenientUrl(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // Held as the lookup cache writes it, so a cached listing equals the fetched one.
    return json::writtenForm(url);
}

std::optional<qint64> decimalInteger(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return plistInt64(PlistValue(*text));
}

// An exception from any field leaves the whole answer unread, since parseLookupResponse catches
// nothing: one element without a trackId costs the listings of all the others.
StoreListing readItem(const QJsonValue &value, const QStringList &path, const QString &storefront)
{
    const QJsonObject item = json::asObject(value, path);
    const auto text = [&](const char *key) { return json::optionalString(item, QString::fromLatin1(key), path); };

    StoreListing listing;
    listing.trackID = json::requiredInt64(item, QStringLiteral("trackId"), path);
    listing.trackName = json::requiredString(item, QStringLiteral("trackName"), path);
    listing.bundleID = json::requiredString(item, QStringLiteral("bundleId"), path);
    listing.version = text("version");
    listing.currentVersionReleaseDate = lenientDate(text("currentVersionReleaseDate"));
    listing.releaseDate = lenientDate(text("releaseDate"));
    listing.artworkURL60 = lenientUrl(text("artworkUrl60"));
    listing.artworkURL100 = lenientUrl(text("artworkUrl100"));
    listing.trackViewURL = lenientUrl(text("trackViewUrl"));
    listing.sellerName = text("sellerName");
    listing.sellerURL = sanitizedWebURL(text("sellerUrl"));
    listing.artistID = json::optionalInt64(item, QStringLiteral("artistId"), path);
    listing.artistName = text("artistName");
    listing.artistViewURL = lenientUrl(text("artistViewUrl"));
    listing.minimumOSVersion = text("minimumOsVersion");
    // The size is read as JSON text holding a number, unlike trackId and artistId, which are read
    // as JSON integers.
    listing.fileSizeBytes = decimalInteger(text("fileSizeBytes"));
    listing.releaseNotes = text("releaseNotes");
    // Taken from the request, not from the answer.
    listing.storefront = storefront;
    return listing;
}

// Letters and digits of any script count, so internationalised names pass; an underscore or a
// colon does not.
bool isHostCharacter(char32_t c)
{
    return c == U'.' || c == U'-' || QChar::isLetterOrNumber(c);
}

} // namespace

QUrl lookupURL(const QStringList &batch, const QString &storefront)
{
    // Encoded one by one before joining, so the commas between identifiers stay separators: "a,b"
    // and "c" become "a%2Cb,c". The batch is not split here, and limit=200 caps the answer, so its
    // size is the caller's to bound.
    QStringList ids;
    ids.reserve(batch.size());
    for (const QString &id : batch)
        ids.append(encoded(id));
    const QString query = QStringLiteral("bundleId=") + ids.join(u',') + QStringLiteral("&country=")
        + encoded(storefront) + QStringLiteral("&entity=software&limit=200");

    QUrl url(QStringLiteral("https://itunes.apple.com/lookup"));
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QList<StoreListing> parseLookupResponse(const QByteArray &bytes, const QString &storefront)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        json::throwDataCorrupted({}, QStringLiteral("The given data was not valid JSON."));

    const QStringList root;
    if (!document.isObject())
        json::throwTypeMismatch(root, QStringLiteral("an object"));
    const QJsonObject response = document.object();
    // An empty array is a valid answer and gives an empty list; only a missing or mistyped one is
    // an error.
    const QJsonArray results = json::requiredArray(response, QStringLiteral("results"), root);
    const QStringList resultsPath = json::appended(root, QStringLiteral("results"));

    QList<StoreListing> listings;
    listings.reserve(results.size());
    for (qsizetype i = 0; i < results.size(); ++i)
        listings.append(readItem(results.at(i), json::appended(resultsPath, i), storefront));
    return listings;
}

std::optional<QUrl> sanitizedWebURL(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString candidate = text->trimmed();
    if (candidate.isEmpty())
        return std::nullopt;

    // "example.com:8080" looks like a scheme up to the port's colon; a real
    // scheme never contains a dot.
    static const QRegularExpression schemePrefix(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const QRegularExpressionMatch match = schemePrefix.match(candidate);
    // "example.com:8080" matches as "example.com:", whose dot gets it the https prefix.
    // "mailto:someone" matches as "mailto:", stays as it is and fails the scheme check below.
    if (!match.hasMatch() || match.captured(0).contains(u'.'))
        candidate.prepend(QStringLiteral("https://"));

    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // Text before an "@" can pass for the host, so an address that carries any is dropped whole,
    // not trimmed.
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return std::nullopt;

    const QString host = url.host();
    if (host.isEmpty() || !host.contains(u'.'))
        return std::nullopt;
    // Whole code points, because a letter outside the basic plane would otherwise arrive as two
    // surrogates, neither of them a letter.
    for (char32_t c : host.toUcs4())
        if (!isHostCharacter(c))
            return std::nullopt;
    return json::writtenForm(url);
}

} // namespace brindlecap
