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

// Qt numbers the failures of the connection itself (lost, timed out,
// cancelled, …) below 100 and those of a proxy connection from 101 to 104
// and at 199; the codes from 105 up stand for an HTTP status the server sent.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError)
        || (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::ProxyTimeoutError)
        || error == QNetworkReply::UnknownProxyError;
}

// The error Qt itself gives an answer of status 400 and up that arrived
// whole (Qt 6.4's own table). Any other error with such a status means the
// body broke after the status line: it was cut off or does not decompress.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

// Qt can end a reply whose connection closed part-way through its body as
// though it were whole, leaving only the status behind (seen with 404 and
// 500 under load): the bytes missing against Content-Length show the break.
// (Qt drops that header when it decompresses a body, as it counts the
// compressed bytes.)
bool fellShortOfItsLength(const QNetworkReply &reply, qsizetype received)
{
    bool known = false;
    const qlonglong promised = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return known && received < promised;
}

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

URLSessionHTTPClient::URLSessionHTTPClient(ReplyLimits limits)
    : m_limits(limits)
{
}

QByteArray URLSessionHTTPClient::userAgent()
{
    return QByteArrayLiteral("Brindlecap/0.1 (Linux; +" BRINDLECAP_WEBSITE ")");
}

QCoro::Task<HTTPResponse> URLSessionHTTPClient::get(QUrl url, CancellationToken token)
{
    if (token.isCancelled())
        throw HTTPError(QStringLiteral("The request was cancelled."));

    QNetworkRequest request(url);
    limitRequest(request, m_limits);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());

    std::unique_ptr<QNetworkReply, DeleteLater> reply(sharedManager()->get(request));
    BoundedReply *bounded = BoundedReply::watch(reply.get(), m_limits);
    // Queued, so that the awaiting run resumes from the event loop and not
    // inside whoever called cancel().
    QObject::connect(token.notifier(), &CancellationNotifier::cancelled, reply.get(), &QNetworkReply::abort,
                     Qt::QueuedConnection);

    co_await reply.get();

    // Read before the body: Qt's reply for a file: URL takes on a status of
    // 200 once its body has been read.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Aborted for its size or its time, which Qt reports as a cancellation.
    std::optional<QByteArray> body = bounded->takeBody();
    if (!body)
        throw HTTPError(bounded->breachDescription());
    // A status line alone is no answer: a reply cut off, timed out or
    // cancelled after it fails like one that never began.
    if (isTransportFailure(reply->error()))
        throw HTTPError(reply->errorString());
    // Qt derives an error from a status of 400 and up (a 404 carries
    // ContentNotFoundError), and such an answer's body is still wanted. Any
    // other error means the body broke after the status line (one that does
    // not decompress), which is no answer either. (A status from 400 to 499
    // that Qt does not name shares its error with a body that does not
    // decompress, and passes as an answer.)
    if (status.isValid()) {
        const QNetworkReply::NetworkError expected =
            status.toInt() < 400 ? QNetworkReply::NoError : errorOfStatus(status.toInt());
        if (reply->error() != expected)
            throw HTTPError(reply->errorString());
        if (fellShortOfItsLength(*reply, body->size()))
            throw HTTPError(QStringLiteral("The connection closed before the whole answer arrived."));
        co_return HTTPResponse{*std::move(body), status.toInt()};
    }
    if (reply->error() != QNetworkReply::NoError)
        throw HTTPError(reply->errorString());
    co_return HTTPResponse{*std::move(body), 0};
}

} // namespace brindlecap
