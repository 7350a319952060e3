#pragma once

#include "freed_memory.h"

#include <QByteArray>
#include <QCache>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace brindlecap {

// Downloads the bytes behind an artwork URL; none on any failure.
class IconFetcher
{
public:
    virtual ~IconFetcher() = default;
    virtual QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) = 0;
};

// One download that several callers wait for. The result is set before
// done() is emitted, so a caller that finds it set must not wait: a fetcher
// that answers at once has emitted before anyone listened.
class IconDownload : public QObject
{
    Q_OBJECT

public:
    // The image as kept, or none when the download or the decoding failed.
    std::optional<std::optional<QImage>> result;

signals:
    void done();
};

// Decoded app icons for the rest of the run, in memory only. Callers asking
// for one URL at the same time share a single download; a failure is not
// remembered, so the next caller tries again. Main thread only.
//
// Downloads wait in a queue: a few run at once and a few start per pass of
// the event loop, so that thousands of rows asking together neither stall
// the window nor pile up replies. An image is kept at the size it is drawn
// (the largest asked for while it downloaded), not the size it came in, in
// a cache bounded in bytes that lets the least recently used go first.
class IconCache : public QObject
{
    Q_OBJECT

public:
    // Enough for thousands of table icons at 28 points, even on a display
    // of twice the density.
    static constexpr qsizetype defaultMaxBytes = 32 * 1024 * 1024;
    // Downloads running at once: as many as the network layer opens
    // connections to one host, since more would only wait there.
    static constexpr int maxRunning = 6;
    // Downloads started in one pass of the event loop.
    static constexpr int startsPerPass = 3;

    explicit IconCache(std::shared_ptr<IconFetcher> fetcher, QObject *parent = nullptr,
                       qsizetype maxBytes = defaultMaxBytes);
    ~IconCache() override;

    // The application's cache over the network. Made on first use and never
    // deleted, so its network objects never outlive the application object.
    static IconCache &shared();
    // Ends the shared cache's downloads for the end of the process: its
    // network objects go before the application object, and any later
    // request fails at once.
    static void endSharedDownloads();

    // The decoded image, reduced to fit `pixelEdge` × `pixelEdge` device
    // pixels when larger (0 keeps it whole), or none when the URL is not a
    // web URL or the download or decoding failed. A cached image is returned
    // as kept, whatever edge it was kept at. Never throws.
    QCoro::Task<std::optional<QImage>> image(QUrl url, int pixelEdge = 0);

    // For delegates that paint synchronously: what is cached, never a request.
    std::optional<QImage> cached(const QUrl &url) const;
    // Whether the URL waits for a download or is downloading.
    bool isInFlight(const QUrl &url) const { return m_pending.contains(url); }
    // Queues a download unless the URL is cached or already on its way; a
    // success emits imageLoaded.
    void load(const QUrl &url, int pixelEdge = 0);
    // Takes back a load() whose download has not started and that no
    // image() caller waits for; returns whether it did.
    bool withdraw(const QUrl &url);

    int running() const { return m_running; }
    qsizetype queued() const { return m_queue.size(); }
    qsizetype cachedBytes() const { return m_images.totalCost(); }

signals:
    void imageLoaded(QUrl url);

private:
    struct Pending {
        std::shared_ptr<IconDownload> download;
        // The largest edge asked for while waiting; 0 for the whole image.
        int pixelEdge = 0;
        bool started = false;
        bool announce = false;
        int waiters = 0;
    };

    void request(const QUrl &url, int pixelEdge, bool announce);
    void pump();
    static QCoro::Task<void> download(std::shared_ptr<IconFetcher> fetcher, QUrl url,
                                      std::shared_ptr<IconDownload> handle, QPointer<IconCache> cache);
    void finish(const QUrl &url, const std::shared_ptr<IconDownload> &handle, std::optional<QByteArray> bytes);

    std::shared_ptr<IconFetcher> m_fetcher;
    QCache<QUrl, QImage> m_images;
    QHash<QUrl, Pending> m_pending;
    // Pending URLs whose download has not started, oldest first.
    QList<QUrl> m_queue;
    int m_running = 0;
    // Fires once per pass of the event loop while downloads wait to start.
    QTimer m_pump;
    // Held while anything is pending, so that the memory of a wave of
    // downloads goes back to the system once it is over.
    std::optional<IdleMemoryTrimHold> m_trimHold;
};

// The image fitted into `pixelEdge` × `pixelEdge` when larger, drawn as
// AppIconView::paint draws it, so that painting the result at its own size
// gives the same pixels as painting the original scaled.
QImage reducedIcon(const QImage &image, int pixelEdge);

} // namespace brindlecap
