#pragma once

#include <QByteArray>
#include <QCache>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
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
    std::optional<std::optional<QByteArray>> result;

signals:
    void done();
};

// Decoded app icons for the rest of the run, in memory only. Callers asking
// for one URL at the same time share a single download; a failure is not
// remembered, so the next caller tries again. Main thread only.
class IconCache : public QObject
{
    Q_OBJECT

public:
    explicit IconCache(std::shared_ptr<IconFetcher> fetcher, QObject *parent = nullptr);

    // The application's cache over the network. Made on first use and never
    // deleted, so its network objects never outlive the application object.
    static IconCache &shared();
    // Ends the shared cache's downloads for the end of the process: its
    // network objects go before the application object, and any later
    // request fails at once.
    static void endSharedDownloads();

    // The decoded image, or none when the URL is not a web URL or the
    // download or decoding failed. Never throws.
    QCoro::Task<std::optional<QImage>> image(QUrl url);

    // For delegates that paint synchronously: what is cached, never a request.
    std::optional<QImage> cached(const QUrl &url) const;
    bool isInFlight(const QUrl &url) const { return m_inFlight.contains(url); }
    // Starts image() unless the URL is cached or already downloading; a
    // success emits imageLoaded.
    void load(const QUrl &url);

signals:
    void imageLoaded(QUrl url);

private:
    static QCoro::Task<void> download(std::shared_ptr<IconFetcher> fetcher, QUrl url,
                                      std::shared_ptr<IconDownload> pending);
    QCoro::Task<void> loadAndAnnounce(QUrl url);

    std::shared_ptr<IconFetcher> m_fetcher;
    QCache<QUrl, QImage> m_images;
    QHash<QUrl, std::shared_ptr<IconDownload>> m_inFlight;
};

} // namespace brindlecap
