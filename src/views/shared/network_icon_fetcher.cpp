#include "network_icon_fetcher.h"

#include "web_url.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace brindlecap {

namespace {

// Deletes the reply later, unless its manager already took it down.
struct ReplyHolder {
    QPointer<QNetworkReply> reply;
    ~ReplyHolder()
    {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

NetworkIconFetcher::NetworkIconFetcher(QNetworkAccessManager *network, std::chrono::milliseconds deadline,
                                       qint64 maxBytes)
    : m_ownNetwork(network ? nullptr : new QNetworkAccessManager)
    , m_network(network ? network : m_ownNetwork.get())
    , m_limits{.deadline = deadline, .maxBodyBytes = maxBytes}
{
}

NetworkIconFetcher::~NetworkIconFetcher() = default;

QCoro::Task<std::optional<QByteArray>> NetworkIconFetcher::fetch(QUrl url)
{
    if (!isWebUrl(url))
        co_return std::nullopt;

    // A plain GET: Qt's default redirect policy already refuses a redirect
    // to another scheme and from https to http.
    QNetworkRequest request(url);
    limitRequest(request, m_limits);
    ReplyHolder holder{m_network->get(request)};
    BoundedReply *bounded = BoundedReply::watch(holder.reply, m_limits);

    co_await holder.reply.get();

    if (!holder.reply || holder.reply->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    const QVariant status = holder.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299)
        co_return std::nullopt;
    // The watcher is the reply's child, alive as long as the reply is.
    co_return bounded->takeBody();
}

} // namespace brindlecap
