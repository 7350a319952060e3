#include "url_session_http_client.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <memory>

namespace brindlecap {

namespace {

QNetworkAccessManager *sharedManager()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

URLSessionHTTPClient::URLSessionHTTPClient(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
{
}

QByteArray URLSessionHTTPClient::userAgent()
{
    return QByteArrayLiteral("Brindlecap/0.1 (macOS; +" BRINDLECAP_WEBSITE ")");
}

QCoro::Task<HTTPResponse> URLSessionHTTPClient::get(QUrl url, CancellationToken token)
{
    if (token.isCancelled())
        throw HTTPError(QStringLiteral("The request was cancelled."));

    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(m_timeout.count()));
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());

    std::unique_ptr<QNetworkReply, DeleteLater> reply(sharedManager()->get(request));
    // Queued, so that the awaiting run resumes from the event loop and not
    // inside whoever called cancel().
    QObject::connect(token.notifier(), &CancellationNotifier::cancelled, reply.get(), &QNetworkReply::abort,
                     Qt::QueuedConnection);

    co_await reply.get();

    // A status means the server answered, even when Qt also flags an error
    // (a 404 carries ContentNotFoundError, and its body is still wanted).
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        co_return HTTPResponse{reply->readAll(), status.toInt()};
    if (reply->error() != QNetworkReply::NoError)
        throw HTTPError(reply->errorString());
    co_return HTTPResponse{reply->readAll(), 0};
}

} // namespace brindlecap
