#pragma once

#include "bounded_reply.h"
#include "icon_cache.h"

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace brindlecap {

// Artwork over HTTP(S). Store answers name the URLs, so only web URLs are
// fetched, and a download is held to the limits of every answer (an idle
// time-out, an overall deadline, a cap on the body): nothing outside can hand
// the decoder a local file or keep a waiter forever.
class NetworkIconFetcher : public IconFetcher
{
public:
    explicit NetworkIconFetcher(QNetworkAccessManager *network = nullptr,
                                std::chrono::milliseconds deadline = ReplyLimits::defaultDeadline,
                                qint64 maxBytes = ReplyLimits::defaultMaxBodyBytes);
    ~NetworkIconFetcher() override;

    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QNetworkAccessManager *m_network;
    ReplyLimits m_limits;
};

} // namespace brindlecap
