#pragma once

#include "store_listing.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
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

    // Runs a file job on another thread, after every job handed to it
    // before; the future ends with the job.
    using FileWriter = std::function<QFuture<void>(std::function<void()>)>;

    // <Caches>/Brindlecap/lookup.json. Creates the folder on every call
    // (ignoring a failure): the inventory state keeps its sizes files there.
    static QString defaultFilePath();

    const QHash<QString, CachedLookup> &entries() const { return m_entries; }
    const std::optional<QString> &filePath() const { return m_filePath; }
    double ttl() const { return m_ttl; }

    std::optional<CachedLookup> entry(const QString &storefront, const QString &bundleID) const;
    // The same without a copy, in entries() or a copy of it taken earlier
    // (which another thread may read while this cache changes); null when
    // there is none.
    static const CachedLookup *find(const QHash<QString, CachedLookup> &entries, const QString &storefront,
                                    const QString &bundleID);
    void store(CachedLookup lookup, const QString &storefront, const QString &bundleID);
    // The listing of the first storefront, in the given order, that holds one
    // for the app, however old.
    std::optional<StoreListing> anyListing(const QString &bundleID, const QStringList &storefronts) const;

    // Writes the file atomically; throws FileWriteError. The entries stay
    // either way. Without a path it does nothing.
    void save() const;
    // With a writer set, what save() does runs on it, on the entries as they
    // are now, and a failure is dropped; the returned future ends once the
    // file is written. Without one, save() at once, failures dropped too.
    QFuture<void> saveInBackground() const;
    // Thousands of listings take long to encode and write: the window hands
    // over the writer its own state files use.
    void setFileWriter(FileWriter writer) { m_writer = std::move(writer); }
    // Empties the entries and removes the file; reports nothing. A save
    // still waiting on the writer does not bring the file back.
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
    FileWriter m_writer;
};

} // namespace brindlecap
