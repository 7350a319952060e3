#include "lookup_cache.h"

#include "app_paths.h"
#include "atomic_file_writer.h"
#include "bounded_file_reader.h"
#include "compact_json_reader.h"
#include "compact_json_writer.h"
#include "json_read.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>

namespace brindlecap {

namespace {

constexpr qint64 layoutVersion = 2;

// Far above the entries of any real library, far below what would hurt to
// hold in memory.
constexpr qint64 maxCacheFileBytes = 64 * 1024 * 1024;

using namespace Qt::StringLiterals;

QString keyFor(const QString &storefront, const QString &bundleID)
{
    return storefront + u'|' + bundleID;
}

// The file exactly as encodeCacheFile() writes it, read without building a
// document; nullopt for any other form, even a valid one.
std::optional<QHash<QString, CachedLookup>> readWrittenForm(const QByteArray &bytes)
{
    CompactJsonReader in(bytes);
    QHash<QString, CachedLookup> result;
    in.beginObject();
    if (!in.hasMember("entries"_L1))
        return std::nullopt;
    in.beginObject();
    QString previousKey;
    while (!in.failed() && !in.atObjectEnd()) {
        QString key = in.key();
        // Written in order, so a key out of order or twice (which Qt's
        // parser would settle) is not this form.
        if (!result.isEmpty() && !(previousKey < key))
            return std::nullopt;
        CachedLookup lookup;
        in.beginObject();
        lookup.fetchedAt = in.date("fetchedAt"_L1);
        if (in.hasMember("listing"_L1))
            lookup.listing = StoreListing::readCompact(in);
        in.endObject();
        if (in.failed())
            return std::nullopt;
        previousKey = key;
        result.emplace(std::move(key), std::move(lookup));
    }
    in.endObject();
    const qint64 version = in.integer("version"_L1);
    in.endObject();
    if (!in.atEnd() || version != layoutVersion)
        return std::nullopt;
    return result;
}

// Anything a QJsonDocument reads, with the strict value rules.
std::optional<QHash<QString, CachedLookup>> readAnyForm(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        const QJsonObject root = document.object();
        const QStringList rootPath;
        const qint64 version = json::requiredInt64(root, QStringLiteral("version"), rootPath);
        const QJsonObject entries = json::requiredObject(root, QStringLiteral("entries"), rootPath);
        const QStringList entriesPath = json::appended(rootPath, QStringLiteral("entries"));

        QHash<QString, CachedLookup> result;
        result.reserve(entries.size());
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const QStringList path = json::appended(entriesPath, it.key());
            const QJsonObject object = json::asObject(it.value(), path);
            CachedLookup lookup;
            lookup.fetchedAt = json::requiredDate(object, QStringLiteral("fetchedAt"), path);
            if (const auto listing = json::optionalValue(object, QStringLiteral("listing")))
                lookup.listing = StoreListing::fromJson(*listing, json::appended(path, QStringLiteral("listing")));
            result.insert(it.key(), lookup);
        }
        if (version != layoutVersion)
            return std::nullopt;
        return result;
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

} // namespace

// All or nothing: the first fault anywhere gives nullopt.
std::optional<QHash<QString, CachedLookup>> LookupCache::decodeCacheFile(const QByteArray &bytes)
{
    if (auto entries = readWrittenForm(bytes))
        return entries;
    return readAnyForm(bytes);
}

QByteArray LookupCache::encodeCacheFile(const QHash<QString, CachedLookup> &entries)
{
    // Written straight to text rather than as one document, which held every
    // entry's values a second time; the bytes are that document's (but for
    // a text that opens with U+FEFF, which the writer escapes so that it
    // survives), whose object keeps its keys sorted by UTF-16 code unit.
    QList<QHash<QString, CachedLookup>::const_iterator> order;
    order.reserve(entries.size());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        order.append(it);
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.key() < b.key(); });
    CompactJsonWriter out;
    out.beginObject();
    out.key("entries"_L1);
    out.beginObject();
    for (const auto &it : std::as_const(order)) {
        out.key(it.key());
        out.beginObject();
        out.member("fetchedAt"_L1, it->fetchedAt);
        if (it->listing) {
            out.key("listing"_L1);
            writeJson(out, *it->listing);
        }
        out.endObject();
    }
    out.endObject();
    out.member("version"_L1, layoutVersion);
    out.endObject();
    return out.take();
}

LookupCache::LookupCache(std::optional<QString> filePath, double ttl)
    : m_filePath(std::move(filePath))
    , m_ttl(ttl)
{
    if (!m_filePath)
        return;
    // A FIFO, a device or an oversized file reads as no cache: a plain read
    // would wait for a writer forever or fill the memory.
    const std::optional<QByteArray> bytes = readBoundedRegularFile(*m_filePath, maxCacheFileBytes);
    if (!bytes)
        return;
    if (auto entries = decodeCacheFile(*bytes))
        m_entries = std::move(*entries);
}

QString LookupCache::defaultFilePath()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Brindlecap");
    ensureFolder(folder);
    return folder + QStringLiteral("/lookup.json");
}

std::optional<CachedLookup> LookupCache::entry(const QString &storefront, const QString &bundleID) const
{
    if (const CachedLookup *found = find(m_entries, storefront, bundleID))
        return *found;
    return std::nullopt;
}

const CachedLookup *LookupCache::find(const QHash<QString, CachedLookup> &entries, const QString &storefront,
                                      const QString &bundleID)
{
    const auto it = entries.constFind(keyFor(storefront, bundleID));
    return it == entries.cend() ? nullptr : &*it;
}

void LookupCache::store(CachedLookup lookup, const QString &storefront, const QString &bundleID)
{
    m_entries.insert(keyFor(storefront, bundleID), std::move(lookup));
}

std::optional<StoreListing> LookupCache::anyListing(const QString &bundleID, const QStringList &storefronts) const
{
    for (const QString &storefront : storefronts) {
        const auto it = m_entries.constFind(keyFor(storefront, bundleID));
        if (it != m_entries.cend() && it->listing)
            return it->listing;
    }
    return std::nullopt;
}

void LookupCache::save() const
{
    if (!m_filePath)
        return;
    writeFileAtomically(*m_filePath, encodeCacheFile(m_entries));
}

QFuture<void> LookupCache::saveInBackground() const
{
    if (!m_writer) {
        try {
            save();
        } catch (...) {
        }
        return QtFuture::makeReadyFuture();
    }
    if (!m_filePath)
        return QtFuture::makeReadyFuture();
    // A copy of the hash shares its entries until this cache changes them.
    return m_writer([entries = m_entries, path = *m_filePath] { writeFileAtomically(path, encodeCacheFile(entries)); });
}

void LookupCache::clear()
{
    m_entries.clear();
    if (!m_filePath)
        return;
    QFile::remove(*m_filePath);
    // Removed again after any save queued before, which would write the
    // old entries back.
    if (m_writer)
        m_writer([path = *m_filePath] { QFile::remove(path); });
}

} // namespace brindlecap
