#pragma once

#include "icon_cache.h"

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace brindlecap {

// Artwork over HTTP(S). Store answers name the URLs, so only web URLs are
// fetched, a download has a deadline, and a body larger than the cap is
// abandoned: nothing outside can hand the decoder a local file or keep a
// waiter forever.
class NetworkIconFetcher : public IconFetcher
{
public:
    explicit NetworkIconFetcher(QNetworkAccessManager *network = nullptr,
                                std::chrono::milliseconds deadline = std::chrono::seconds(60),
                                qint64 maxBytes = 4 * 1024 * 1024);
    ~NetworkIconFetcher() override;

    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QNetworkAccessManager *m_network;
    std::chrono::milliseconds m_deadline;
    qint64 m_maxBytes;
};

} // namespace brindlecap
