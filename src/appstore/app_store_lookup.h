#pragma once

#include "cancellation.h"
#include "http_client.h"
#include "installed_app.h"
#include "lookup_cache.h"
#include "store_listing.h"
#include "store_status.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace brindlecap {

// Finds the App Store status of a set of apps: fresh cache entries first,
// then the lookup service in batches, storefront after storefront, within a
// request-rate limit. Confined to the main thread; a run interleaves with
// other calls only where it awaits. Create it with std::make_shared.
class AppStoreLookup : public std::enable_shared_from_this<AppStoreLookup>
{
public:
    struct Config {
        QString primaryStorefront;
        QStringList fallbackStorefronts;
        int batchSize = 100;
        int requestsPerMinute = 30;

        // The primary storefront, then the fallbacks, lower-cased and without
        // repeats; nothing else is cleaned.
        QStringList storefrontOrder() const;

        bool operator==(const Config &) const = default;
    };

    using NowFn = std::function<QDateTime()>;
    // Waits the given number of seconds or until the token is cancelled; never fails.
    using SleeperFn = std::function<QCoro::Task<void>(double seconds, CancellationToken token)>;

    static QDateTime defaultNow();
    static QCoro::Task<void> defaultSleeper(double seconds, CancellationToken token);

    AppStoreLookup(std::shared_ptr<HTTPClient> client, std::shared_ptr<LookupCache> cache, Config config,
                   NowFn now = defaultNow, SleeperFn sleeper = defaultSleeper);

    const Config &config() const { return m_config; }
    const QList<QDateTime> &requestTimes() const { return m_requestTimes; }

    // One status per distinct identifier: available, notFound (with every
    // storefront of the run) or notChecked when a failed batch left the app
    // without an answer. `refetch` ignores fresh cache entries; `installed`
    // serves only the freshness rule. Saves the cache; never throws. The
    // token ends waits and requests early; the run itself goes on to the end.
    QCoro::Task<QHash<QString, StoreStatus>> statuses(QStringList bundleIDs, bool refetch,
                                                      QHash<QString, InstalledApp> installed,
                                                      CancellationToken token = {});

    // One batch in one storefront, with one back-off after 403 or 429.
    // Nothing when the batch gets no usable answer; never throws.
    QCoro::Task<std::optional<QList<StoreListing>>> fetch(QStringList batch, QString storefront,
                                                          CancellationToken token);

    // Waits until one more request fits in the 60-second window, then
    // records it.
    QCoro::Task<void> throttle(CancellationToken token);

private:
    std::shared_ptr<HTTPClient> m_client;
    std::shared_ptr<LookupCache> m_cache;
    Config m_config;
    NowFn m_now;
    SleeperFn m_sleeper;
    QList<QDateTime> m_requestTimes;
};

} // namespace brindlecap
