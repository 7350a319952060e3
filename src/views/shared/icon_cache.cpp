#include "icon_cache.h"

#include "network_icon_fetcher.h"
#include "web_url.h"

#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QPainter>

#include <algorithm>

namespace brindlecap {

namespace {

// The edge that serves both askers; 0 stands for the whole image.
int widerEdge(int a, int b)
{
    return a <= 0 || b <= 0 ? 0 : std::max(a, b);
}

} // namespace

QImage reducedIcon(const QImage &image, int pixelEdge)
{
    if (image.isNull() || pixelEdge <= 0 || (image.width() <= pixelEdge && image.height() <= pixelEdge))
        return image;
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(pixelEdge, pixelEdge), Qt::KeepAspectRatio);
    const QSize size(std::max(1, qRound(fitted.width())), std::max(1, qRound(fitted.height())));
    QImage reduced(size, QImage::Format_ARGB32_Premultiplied);
    reduced.fill(Qt::transparent);
    // The hints of AppIconView::paint, so that the reduced image holds the
    // pixels that painting the original at this size gave.
    QPainter painter(&reduced);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(reduced.rect()), image);
    painter.end();
    return reduced;
}

IconCache::IconCache(std::shared_ptr<IconFetcher> fetcher, QObject *parent, qsizetype maxBytes)
    : QObject(parent)
    , m_fetcher(std::move(fetcher))
    , m_images(maxBytes)
{
    m_pump.setSingleShot(true);
    m_pump.setInterval(0);
    connect(&m_pump, &QTimer::timeout, this, &IconCache::pump);
}

IconCache::~IconCache()
{
    // Downloads still running end without the cache; their callers get none.
    for (const Pending &pending : std::as_const(m_pending)) {
        if (pending.started)
            continue;
        pending.download->result.emplace(std::nullopt);
        emit pending.download->done();
    }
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

void IconCache::request(const QUrl &url, int pixelEdge, bool announce)
{
    const auto found = m_pending.find(url);
    if (found != m_pending.end()) {
        found->pixelEdge = widerEdge(found->pixelEdge, pixelEdge);
        found->announce = found->announce || announce;
        return;
    }
    m_pending.insert(url, Pending{std::make_shared<IconDownload>(), pixelEdge, false, announce, 0});
    m_queue.append(url);
    if (!m_trimHold)
        m_trimHold.emplace();
    if (m_running < maxRunning)
        m_pump.start();
}

void IconCache::pump()
{
    for (int started = 0; started < startsPerPass && m_running < maxRunning && !m_queue.isEmpty(); ++started) {
        const QUrl url = m_queue.takeFirst();
        Pending &pending = m_pending[url];
        pending.started = true;
        ++m_running;
        // Detached: the download runs on whether or not its callers stay.
        download(m_fetcher, url, pending.download, QPointer<IconCache>(this));
    }
    if (m_running < maxRunning && !m_queue.isEmpty())
        m_pump.start();
}

QCoro::Task<void> IconCache::download(std::shared_ptr<IconFetcher> fetcher, QUrl url,
                                      std::shared_ptr<IconDownload> handle, QPointer<IconCache> cache)
{
    std::optional<QByteArray> bytes;
    try {
        QCoro::Task<std::optional<QByteArray>> fetching = fetcher->fetch(url);
        bytes = co_await std::move(fetching);
    } catch (...) {
        // A fetcher that throws is a failed download like any other.
        bytes.reset();
    }
    if (cache) {
        cache->finish(url, handle, std::move(bytes));
    } else {
        handle->result.emplace(std::nullopt);
        emit handle->done();
    }
}

void IconCache::finish(const QUrl &url, const std::shared_ptr<IconDownload> &handle,
                       std::optional<QByteArray> bytes)
{
    --m_running;
    Pending pending;
    const auto found = m_pending.find(url);
    if (found != m_pending.end() && found->download == handle) {
        pending = *found;
        m_pending.erase(found);
    }

    std::optional<QImage> kept;
    if (bytes) {
        const QImage decoded = QImage::fromData(*bytes);
        // Only the image is kept, at the size it is drawn.
        bytes.reset();
        if (!decoded.isNull())
            kept = reducedIcon(decoded, pending.pixelEdge);
    }
    if (kept)
        m_images.insert(url, new QImage(*kept), kept->sizeInBytes());

    if (m_pending.isEmpty())
        m_trimHold.reset();
    if (m_running < maxRunning && !m_queue.isEmpty())
        m_pump.start();

    handle->result.emplace(kept);
    emit handle->done();
    if (kept && pending.announce)
        emit imageLoaded(url);
}

QCoro::Task<std::optional<QImage>> IconCache::image(QUrl url, int pixelEdge)
{
    if (!isWebUrl(url))
        co_return std::nullopt;
    if (const QImage *hit = m_images.object(url))
        co_return *hit;

    request(url, pixelEdge, false);
    Pending &pending = m_pending[url];
    ++pending.waiters;
    const std::shared_ptr<IconDownload> handle = pending.download;
    if (!handle->result) {
        auto finished = qCoro(handle.get(), &IconDownload::done);
        co_await finished;
    }
    co_return *handle->result;
}

std::optional<QImage> IconCache::cached(const QUrl &url) const
{
    if (const QImage *hit = m_images.object(url))
        return *hit;
    return std::nullopt;
}

void IconCache::load(const QUrl &url, int pixelEdge)
{
    if (!isWebUrl(url) || m_images.contains(url))
        return;
    request(url, pixelEdge, true);
}

bool IconCache::withdraw(const QUrl &url)
{
    const auto found = m_pending.find(url);
    if (found == m_pending.end() || found->started || found->waiters > 0)
        return false;
    m_pending.erase(found);
    m_queue.removeOne(url);
    if (m_pending.isEmpty())
        m_trimHold.reset();
    return true;
}

} // namespace brindlecap
