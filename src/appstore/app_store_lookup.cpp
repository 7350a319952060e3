#include "app_store_lookup.h"

#include "lookup_service.h"
#include "off_main_thread.h"
#include "text_order.h"
#include "version_number.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace brindlecap {

namespace {

constexpr qint64 windowSeconds = 60;
constexpr double backOffSeconds = 60.0;
constexpr qint64 maxAgeSeconds = 86400;
// A listing older than the installed app is probably outdated already.
constexpr qint64 maxAgeInstalledNewerSeconds = 3600;

bool isFresh(const CachedLookup &lookup, const QString &bundleID, const QDateTime &start,
             const QHash<QString, InstalledApp> &installed)
{
    qint64 maxAge = maxAgeSeconds;
    if (lookup.listing) {
        const auto app = installed.constFind(bundleID);
        if (app != installed.cend()
            && VersionNumber::compareInstalled(app->version, app->build, lookup.listing->version)
                == VersionComparison::installedNewer)
            maxAge = maxAgeInstalledNewerSeconds;
    }
    // An entry dated in the future is fresh.
    return lookup.fetchedAt.msecsTo(start) < maxAge * 1000;
}

QStringList inCodePointOrder(const QSet<QString> &ids)
{
    QStringList sorted(ids.cbegin(), ids.cend());
    // Texts equal after normalisation still get one fixed order, so the
    // same apps give the same batches in every run.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        if (codePointLess(a, b))
            return true;
        if (codePointLess(b, a))
            return false;
        return a < b;
    });
    return sorted;
}

// The first storefront's fresh listing of each app, where one is cached.
QHash<QString, StoreStatus> freshListings(const QHash<QString, CachedLookup> &entries, const QStringList &bundleIDs,
                                          const QStringList &storefronts, const QDateTime &start,
                                          const QHash<QString, InstalledApp> &installed)
{
    QHash<QString, StoreStatus> found;
    for (const QString &id : bundleIDs) {
        for (const QString &storefront : storefronts) {
            const CachedLookup *cached = LookupCache::find(entries, storefront, id);
            if (cached && cached->listing && isFresh(*cached, id, start, installed)) {
                found.insert(id, StoreStatus::available(*cached->listing));
                break;
            }
        }
    }
    return found;
}

// The apps to ask the storefront about, in a fixed order: all of them on a
// refetch, else those without a fresh answer there, negative ones included.
QStringList pendingIn(const QHash<QString, CachedLookup> &entries, const QSet<QString> &remaining,
                      const QString &storefront, bool refetch, const QDateTime &start,
                      const QHash<QString, InstalledApp> &installed)
{
    QStringList pending;
    for (const QString &id : inCodePointOrder(remaining)) {
        if (!refetch) {
            const CachedLookup *cached = LookupCache::find(entries, storefront, id);
            if (cached && isFresh(*cached, id, start, installed))
                continue;
        }
        pending.append(id);
    }
    return pending;
}

} // namespace

QStringList AppStoreLookup::Config::storefrontOrder() const
{
    QStringList order{primaryStorefront.toLower()};
    for (const QString &storefront : fallbackStorefronts) {
        const QString code = storefront.toLower();
        if (!order.contains(code))
            order.append(code);
    }
    return order;
}

QDateTime AppStoreLookup::defaultNow()
{
    return QDateTime::currentDateTimeUtc();
}

QCoro::Task<void> AppStoreLookup::defaultSleeper(double seconds, CancellationToken token)
{
    // NaN and negatives wait not at all; nothing here asks for more than a minute.
    const double millis = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 86400000.0) : 0.0;
    return cancellableSleep(std::move(token), std::chrono::milliseconds(std::llround(millis)));
}

AppStoreLookup::AppStoreLookup(std::shared_ptr<HTTPClient> client, std::shared_ptr<LookupCache> cache,
                               Config config, NowFn now, SleeperFn sleeper)
    : m_client(std::move(client))
    , m_cache(std::move(cache))
    , m_config(std::move(config))
    , m_now(std::move(now))
    , m_sleeper(std::move(sleeper))
{
}

QCoro::Task<QHash<QString, StoreStatus>> AppStoreLookup::statuses(QStringList bundleIDs, bool refetch,
                                                                  QHash<QString, InstalledApp> installed,
                                                                  CancellationToken token)
{
    // The owner may drop or replace this lookup while the run is suspended.
    auto self = shared_from_this();

    QSet<QString> remaining(bundleIDs.cbegin(), bundleIDs.cend());
    if (remaining.isEmpty())
        co_return {};

    const QStringList storefronts = m_config.storefrontOrder();
    const QDateTime start = m_now();
    QHash<QString, StoreStatus> result;
    QSet<QString> unanswered;

    // The cache is read from a snapshot on another thread: thousands of
    // entries, each with a version comparison, would stall the window. The
    // snapshot shares the entries with the cache until it changes them.
    if (!refetch) {
        QCoro::Task<QHash<QString, StoreStatus>> reading = computeOffMainThread(
            [entries = m_cache->entries(), bundleIDs, storefronts, start, installed] {
                return freshListings(entries, bundleIDs, storefronts, start, installed);
            });
        QHash<QString, StoreStatus> fresh = co_await std::move(reading);
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
            remaining.remove(it.key());
        // Taken over whole: the statuses are not copied one by one.
        result = std::move(fresh);
    }

    const qsizetype batchSize = std::max(1, m_config.batchSize);
    for (const QString &storefront : storefronts) {
        if (remaining.isEmpty())
            continue;
        // Taken anew for each storefront: the batches before have stored
        // answers since.
        QCoro::Task<QStringList> sorting = computeOffMainThread(
            [entries = refetch ? QHash<QString, CachedLookup>() : m_cache->entries(), remaining, storefront, refetch,
             start, installed] { return pendingIn(entries, remaining, storefront, refetch, start, installed); });
        const QStringList pending = co_await std::move(sorting);

        for (qsizetype offset = 0; offset < pending.size(); offset += batchSize) {
            const QStringList batch = pending.mid(offset, batchSize);
            const std::optional<QList<StoreListing>> listings = co_await fetch(batch, storefront, token);

            if (listings) {
                QHash<QString, const StoreListing *> byID;
                for (const StoreListing &listing : *listings)
                    if (!byID.contains(listing.bundleID))
                        byID.insert(listing.bundleID, &listing);
                for (const QString &id : batch) {
                    const StoreListing *match = byID.value(id);
                    m_cache->store(CachedLookup{match ? std::optional(*match) : std::nullopt, start}, storefront, id);
                    if (match) {
                        result.insert(id, StoreStatus::available(*match));
                        remaining.remove(id);
                    }
                }
            } else {
                for (const QString &id : batch) {
                    if (const auto listing = m_cache->anyListing(id, storefronts)) {
                        result.insert(id, StoreStatus::available(*listing));
                        remaining.remove(id);
                    } else {
                        unanswered.insert(id);
                    }
                }
            }
        }
    }

    for (const QString &id : std::as_const(remaining))
        result.insert(id, unanswered.contains(id) ? StoreStatus::notChecked() : StoreStatus::notFound(storefronts));

    // A failure keeps the entries in memory for the next run, and the old
    // file too. The file is the cache's to finish; the statuses need not wait.
    m_cache->saveInBackground();
    co_return result;
}

QCoro::Task<std::optional<QList<StoreListing>>> AppStoreLookup::fetch(QStringList batch, QString storefront,
                                                                      CancellationToken token)
{
    for (bool firstAttempt = true;; firstAttempt = false) {
        co_await throttle(token);

        std::optional<HTTPResponse> response;
        try {
            response = co_await m_client->get(lookupURL(batch, storefront), token);
        } catch (...) {
        }
        if (!response)
            co_return std::nullopt;

        if (response->status == 200) {
            std::optional<QList<StoreListing>> listings;
            try {
                listings = parseLookupResponse(response->body, storefront);
            } catch (...) {
            }
            co_return listings;
        }
        if ((response->status == 403 || response->status == 429) && firstAttempt) {
            co_await m_sleeper(backOffSeconds, token);
            continue;
        }
        co_return std::nullopt;
    }
}

QCoro::Task<void> AppStoreLookup::throttle(CancellationToken token)
{
    const auto prune = [this] {
        const QDateTime cutoff = m_now().addSecs(-windowSeconds);
        m_requestTimes.removeIf([&](const QDateTime &time) { return time < cutoff; });
    };

    prune();
    if (!m_requestTimes.isEmpty() && m_requestTimes.size() >= m_config.requestsPerMinute) {
        const double elapsed = m_requestTimes.first().msecsTo(m_now()) / 1000.0;
        // The clock is a wall clock: when it was set back, the plain formula
        // would wait for the whole jump, so the wait never exceeds one window.
        const double wait = std::clamp(double(windowSeconds) - elapsed, 1.0, double(windowSeconds));
        co_await m_sleeper(wait, token);
        prune();
    }
    m_requestTimes.append(m_now());
}

} // namespace brindlecap
