#include "itunes_info.h"

#include "iso8601.h"
#include "json_read.h"
#include "plist_parse.h"
#include "plist_readers.h"
#include "text_order.h"
#include "value_hash.h"

#include <QSet>

#include <algorithm>

namespace brindlecap {

namespace {

const QString storeMetadataKey = QStringLiteral("storeMetadata");
const QString downloadInfoKey = QStringLiteral("com.apple.iTunesStore.downloadInfo");

// The first key whose value reads; a value of the wrong shape counts as
// missing so that the next spelling gets its chance.
template <typename Reader>
auto firstReadable(const QVariantMap &dictionary, std::initializer_list<const char16_t *> keys, Reader read)
    -> decltype(read(PlistValue()))
{
    for (const char16_t *key : keys) {
        if (auto value = read(dictionary.value(QString::fromUtf16(key))))
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<QVariantMap> iTunesMetadataDictionary(const PlistValue &value)
{
    if (value.typeId() == QMetaType::QByteArray) {
        // Of the nested containers only these two are ever read; the others
        // (long lists of identifiers, ratings, account details) stay empty.
        static const QSet<QString> read{storeMetadataKey, downloadInfoKey};
        const auto parsed = parsePlistOutline(value.value<QByteArray>(), PlistForms::anyIncludingOpenStep, read);
        if (!parsed)
            return std::nullopt;
        return plistDictionary(*parsed);
    }
    return plistDictionary(value);
}

QStringList iTunesMetadataKeys(const PlistValue &value)
{
    const auto dictionary = iTunesMetadataDictionary(value);
    return dictionary ? iTunesMetadataKeys(*dictionary) : QStringList();
}

QStringList iTunesMetadataKeys(const QVariantMap &dictionary)
{
    QStringList keys = dictionary.keys();
    const qsizetype topLevel = keys.size();
    if (const auto nested = plistDictionary(dictionary.value(storeMetadataKey))) {
        for (const QString &key : nested->keys())
            keys.append(storeMetadataKey + u'.' + key);
    }
    // Each dictionary hands out its keys in UTF-16 order. For ASCII keys (as
    // good as all of them) that is already the code-point order of their
    // canonical forms, so the two runs need only merging, not sorting.
    const auto isAscii = [](const QString &key) {
        return std::all_of(key.cbegin(), key.cend(), [](QChar unit) { return unit.unicode() < 0x80; });
    };
    if (std::all_of(keys.cbegin(), keys.cend(), isAscii))
        std::inplace_merge(keys.begin(), keys.begin() + topLevel, keys.end(), codePointLess);
    else
        std::sort(keys.begin(), keys.end(), codePointLess);
    return keys;
}

std::optional<ITunesInfo> ITunesInfo::fromITunesMetadata(const PlistValue &metadata)
{
    const auto top = iTunesMetadataDictionary(metadata);
    return top ? fromITunesMetadataDictionary(*top) : std::nullopt;
}

std::optional<ITunesInfo> ITunesInfo::fromITunesMetadataDictionary(const QVariantMap &top)
{
    // A nested store record replaces the top level entirely, even where the
    // top level has a field the nested one lacks.
    const QVariantMap g = plistDictionary(top.value(storeMetadataKey)).value_or(top);

    ITunesInfo info;
    info.purchaseDate = plistDate(g.value(QStringLiteral("purchaseDate")));
    if (!info.purchaseDate) {
        if (const auto download = plistDictionary(g.value(downloadInfoKey)))
            info.purchaseDate = plistDate(download->value(QStringLiteral("purchaseDate")));
    }
    info.releaseDate = plistDate(g.value(QStringLiteral("releaseDate")));
    info.itemID = firstReadable(g, {u"itemId", u"storeItemIdentifier"}, plistInt);
    info.externalVersionID = firstReadable(g, {u"softwareVersionExternalIdentifier", u"versionIdentifier"}, plistInt);
    info.storefrontID = firstReadable(g, {u"s", u"storeFront", u"storefrontId"}, plistInt);
    info.storefrontCountry = plistCountryCode(g.value(QStringLiteral("storefrontCountryCode")));

    if (info == ITunesInfo())
        return std::nullopt;
    return info;
}

QJsonObject toJson(const ITunesInfo &info)
{
    QJsonObject object;
    json::insertIfPresent(object, QStringLiteral("purchaseDate"), info.purchaseDate, Iso8601::format);
    json::insertIfPresent(object, QStringLiteral("releaseDate"), info.releaseDate, Iso8601::format);
    json::insertIfPresent(object, QStringLiteral("itemID"), info.itemID);
    json::insertIfPresent(object, QStringLiteral("externalVersionID"), info.externalVersionID);
    json::insertIfPresent(object, QStringLiteral("storefrontID"), info.storefrontID);
    json::insertIfPresent(object, QStringLiteral("storefrontCountry"), info.storefrontCountry);
    return object;
}

ITunesInfo ITunesInfo::fromJson(const QJsonValue &value, const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);
    ITunesInfo info;
    info.purchaseDate = json::optionalDate(object, QStringLiteral("purchaseDate"), path);
    info.releaseDate = json::optionalDate(object, QStringLiteral("releaseDate"), path);
    info.itemID = json::optionalInt64(object, QStringLiteral("itemID"), path);
    info.externalVersionID = json::optionalInt64(object, QStringLiteral("externalVersionID"), path);
    info.storefrontID = json::optionalInt64(object, QStringLiteral("storefrontID"), path);
    info.storefrontCountry = json::optionalString(object, QStringLiteral("storefrontCountry"), path);
    return info;
}

size_t qHash(const ITunesInfo &info, size_t seed) noexcept
{
    return hashFields(seed, info.purchaseDate, info.releaseDate, info.itemID, info.externalVersionID,
                      info.storefrontID, info.storefrontCountry);
}

} // namespace brindlecap
