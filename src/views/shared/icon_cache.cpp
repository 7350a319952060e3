#include "icon_cache.h"

#include "network_icon_fetcher.h"
#include "web_url.h"

#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QPointer>

namespace brindlecap {

namespace {

// Enough for thousands of store icons; least recently used ones go first.
constexpr qsizetype kCacheBytes = 64 * 1024 * 1024;

qsizetype imageCost(const QImage &image)
{
    return qsizetype(image.width()) * image.height() * 4;
}

} // namespace

IconCache::IconCache(std::shared_ptr<IconFetcher> fetcher, QObject *parent)
    : QObject(parent)
    , m_fetcher(std::move(fetcher))
    , m_images(kCacheBytes)
{
}

namespace {

// The shared cache and its network, never deleted: the views hold the cache
// until the very end. The network goes at the end of the process.
IconCache *sharedCache = nullptr;
QNetworkAccessManager *sharedNetwork = nullptr;

// What the shared cache asks once its network is gone.
class EndedIconFetcher : public IconFetcher
{
public:
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl) override { co_return std::nullopt; }
};

} // namespace

IconCache &IconCache::shared()
{
    if (!sharedCache) {
        sharedNetwork = new QNetworkAccessManager;
        sharedCache = new IconCache(std::make_shared<NetworkIconFetcher>(sharedNetwork));
    }
    return *sharedCache;
}

void IconCache::endSharedDownloads()
{
    if (!sharedCache)
        return;
    sharedCache->m_fetcher = std::make_shared<EndedIconFetcher>();
    // Its replies go with it, and the thread it runs them on.
    delete sharedNetwork;
    sharedNetwork = nullptr;
}

QCoro::Task<void> IconCache::download(std::shared_ptr<IconFetcher> fetcher, QUrl url,
                                      std::shared_ptr<IconDownload> pending)
{
    std::optional<QByteArray> bytes;
    try {
        QCoro::Task<std::optional<QByteArray>> fetching = fetcher->fetch(url);
        bytes = co_await std::move(fetching);
    } catch (...) {
        // A fetcher that throws is a failed download like any other.
        bytes.reset();
    }
    pending->result = std::move(bytes);
    emit pending->done();
}

QCoro::Task<std::optional<QImage>> IconCache::image(QUrl url)
{
    if (!isWebUrl(url))
        co_return std::nullopt;
    if (const QImage *hit = m_images.object(url))
        co_return *hit;

    std::shared_ptr<IconDownload> pending = m_inFlight.value(url);
    if (!pending) {
        pending = std::make_shared<IconDownload>();
        m_inFlight.insert(url, pending);
        // Detached: the download runs on whether or not this caller stays.
        download(m_fetcher, url, pending);
    }

    QPointer<IconCache> self(this);
    if (!pending->result) {
        auto finished = qCoro(pending.get(), &IconDownload::done);
        co_await finished;
    }
    if (!self)
        co_return std::nullopt;
    const auto entry = m_inFlight.constFind(url);
    if (entry != m_inFlight.cend() && entry.value() == pending)
        m_inFlight.erase(entry);

    const std::optional<QByteArray> &bytes = *pending->result;
    if (!bytes)
        co_return std::nullopt;
    const QImage decoded = QImage::fromData(*bytes);
    if (decoded.isNull())
        co_return std::nullopt;
    m_images.insert(url, new QImage(decoded), imageCost(decoded));
    co_return decoded;
}

std::optional<QImage> IconCache::cached(const QUrl &url) const
{
    if (const QImage *hit = m_images.object(url))
        return *hit;
    return std::nullopt;
}

void IconCache::load(const QUrl &url)
{
    if (!isWebUrl(url) || m_images.contains(url) || m_inFlight.contains(url))
        return;
    loadAndAnnounce(url);
}

QCoro::Task<void> IconCache::loadAndAnnounce(QUrl url)
{
    QPointer<IconCache> self(this);
    QCoro::Task<std::optional<QImage>> loading = image(url);
    const std::optional<QImage> loaded = co_await std::move(loading);
    if (self && loaded)
        emit imageLoaded(url);
}

} // namespace brindlecap
