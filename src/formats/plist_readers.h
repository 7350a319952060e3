#pragma once

#include "plist_value.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Lenient readers of property-list values. None of them fails: a value of an
// unexpected shape reads as absent (or false) and the caller goes on.
namespace brindlecap {

bool plistBool(const PlistValue &value);
std::optional<qint64> plistInt64(const PlistValue &value);
std::optional<qint64> plistInt(const PlistValue &value);
std::optional<QVariantMap> plistDictionary(const PlistValue &value);
std::optional<QDateTime> plistDate(const PlistValue &value);
std::optional<QString> plistCountryCode(const PlistValue &value);

// The "iTunesMetadata" attribute as a dictionary: data is parsed (any form),
// a dictionary is taken as it is. Parsed data holds only what the two readers
// below and ITunesInfo look at: its nested containers other than the store
// record and the download details may be left empty.
std::optional<QVariantMap> iTunesMetadataDictionary(const PlistValue &value);
// Its keys plus "storeMetadata."-prefixed nested keys, in code-point order.
QStringList iTunesMetadataKeys(const PlistValue &value);
QStringList iTunesMetadataKeys(const QVariantMap &dictionary);

} // namespace brindlecap
