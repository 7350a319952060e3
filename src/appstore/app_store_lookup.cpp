#include "app_store_lookup.h"

#include "lookup_service.h"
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

    if (!refetch) {
        for (const QString &id : std::as_const(bundleIDs)) {
            for (const QString &storefront : storefronts) {
                const auto cached = m_cache->entry(storefront, id);
                if (cached && cached->listing && isFresh(*cached, id, start, installed)) {
                    result.insert(id, StoreStatus::available(*cached->listing));
                    remaining.remove(id);
                    break;
                }
            }
        }
    }

    const qsizetype batchSize = std::max(1, m_config.batchSize);
    for (const QString &storefront : storefronts) {
        if (remaining.isEmpty())
            continue;
        QStringList pending;
        for (const QString &id : inCodePointOrder(remaining)) {
            if (!refetch) {
                const auto cached = m_cache->entry(storefront, id);
                if (cached && isFresh(*cached, id, start, installed))
                    continue;
            }
            pending.append(id);
        }

        for (qsizetype offset = 0; offset < pending.size(); offset += batchSize) {
            const QStringList batch = pending.mid(offset, batchSize);
            const std::optional<QList<StoreListing>> listings = co_await fetch(batch, storefront, token);

            if (listings) {
                QHash<QString, StoreListing> byID;
                for (const StoreListing &listing : *listings)
                    if (!byID.contains(listing.bundleID))
                        byID.insert(listing.bundleID, listing);
                for (const QString &id : batch) {
                    const auto match = byID.constFind(id);
                    CachedLookup lookup{std::nullopt, start};
                    if (match != byID.cend())
                        lookup.listing = *match;
                    m_cache->store(lookup, storefront, id);
                    if (lookup.listing) {
                        result.insert(id, StoreStatus::available(*lookup.listing));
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

    try {
        m_cache->save();
    } catch (...) {
        // The entries stay in memory for the next run; the old file stays too.
    }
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
