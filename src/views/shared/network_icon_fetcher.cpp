#include "network_icon_fetcher.h"

#include "web_url.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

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

void limitReply(QNetworkReply *reply, std::chrono::milliseconds deadline, qint64 maxBytes)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(deadline);

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes] {
        if (reply->bytesAvailable() > maxBytes)
            reply->abort();
    });
}

} // namespace

NetworkIconFetcher::NetworkIconFetcher(QNetworkAccessManager *network, std::chrono::milliseconds deadline,
                                       qint64 maxBytes)
    : m_ownNetwork(network ? nullptr : new QNetworkAccessManager)
    , m_network(network ? network : m_ownNetwork.get())
    , m_deadline(deadline)
    , m_maxBytes(maxBytes)
{
}

NetworkIconFetcher::~NetworkIconFetcher() = default;

QCoro::Task<std::optional<QByteArray>> NetworkIconFetcher::fetch(QUrl url)
{
    if (!isWebUrl(url))
        co_return std::nullopt;

    // A plain GET: Qt's default redirect policy already refuses a redirect
    // to another scheme and from https to http.
    ReplyHolder holder{m_network->get(QNetworkRequest(url))};
    limitReply(holder.reply, m_deadline, m_maxBytes);

    co_await holder.reply.get();

    if (!holder.reply || holder.reply->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    const QVariant status = holder.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299)
        co_return std::nullopt;
    co_return holder.reply->readAll();
}

} // namespace brindlecap
