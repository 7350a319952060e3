#pragma once

#include "store_listing.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The lookup web service's request and answer, as pure functions.
namespace brindlecap {

// https://itunes.apple.com/lookup?bundleId=a,b&country=us&entity=software&limit=200
// Every character of an identifier or the storefront outside [A-Za-z0-9-._~]
// is percent-encoded, "+" and "&" included, so a device-supplied identifier
// can neither add a query key nor turn into a space on the server.
QUrl lookupURL(const QStringList &batch, const QString &storefront);

// The answer's "results" as listings of `storefront`, in the answer's order.
// Strict about structure and JSON types (throws DecodingError); lenient about
// the content of dates and URLs, which read as absent when malformed.
QList<StoreListing> parseLookupResponse(const QByteArray &bytes, const QString &storefront);

// The seller's web address, cleaned: a missing scheme becomes https, and only
// an http(s) address without user info whose host is a dotted name of letters,
// digits and "-" is kept.
std::optional<QUrl> sanitizedWebURL(const std::optional<QString> &text);

} // namespace brindlecap
