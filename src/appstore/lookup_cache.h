#pragma once

#include "store_listing.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlecap {

// The last answer of the lookup service for one app in one storefront: the
// listing, or none when the service answered without it.
struct CachedLookup {
    std::optional<StoreListing> listing;
    QDateTime fetchedAt;

    bool operator==(const CachedLookup &) const = default;
};

// Every answer of the lookup service since the last clear(), per storefront
// and bundle identifier, persisted as lookup.json. It stores and returns
// entries as they are; what counts as fresh is the lookup's business.
// Confined to the main thread and shared as a std::shared_ptr; no method waits.
class LookupCache
{
public:
    // Loads the file at once. A file that is missing, unreadable, not a
    // regular file of at most 64 MiB, malformed anywhere or of another
    // layout version gives an empty cache and is left in place for the next
    // save() to replace. No path: memory only.
    explicit LookupCache(std::optional<QString> filePath, double ttl = 86400);

    // <Caches>/Brindlecap/lookup.json. Creates the folder on every call
    // (ignoring a failure): the inventory state keeps its sizes files there.
    static QString defaultFilePath();

    const QHash<QString, CachedLookup> &entries() const { return m_entries; }
    const std::optional<QString> &filePath() const { return m_filePath; }
    double ttl() const { return m_ttl; }

    std::optional<CachedLookup> entry(const QString &storefront, const QString &bundleID) const;
    void store(CachedLookup lookup, const QString &storefront, const QString &bundleID);
    // The listing of the first storefront, in the given order, that holds one
    // for the app, however old.
    std::optional<StoreListing> anyListing(const QString &bundleID, const QStringList &storefronts) const;

    // Writes the file atomically; throws FileWriteError. The entries stay
    // either way. Without a path it does nothing.
    void save() const;
    // Empties the entries and removes the file; reports nothing.
    void clear();

    // The file's layout on its own, apart from any file: what the
    // constructor loads (nullopt where it would start empty) and what save()
    // writes.
    static std::optional<QHash<QString, CachedLookup>> decodeCacheFile(const QByteArray &bytes);
    static QByteArray encodeCacheFile(const QHash<QString, CachedLookup> &entries);

private:
    QHash<QString, CachedLookup> m_entries;
    std::optional<QString> m_filePath;
    double m_ttl;
};

} // namespace brindlecap
