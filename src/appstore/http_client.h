#pragma once

#include "cancellation.h"
#include "error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QUrl>

namespace brindlecap {

struct HTTPResponse {
    QByteArray body;
    // 0 when the answer did not come over HTTP (a file: URL, for one).
    int status = 0;
};

// No answer at all: no connection, a time-out, an abort or a cancellation.
// Every HTTP status, 4xx and 5xx included, is an answer, not an HTTPError.
class HTTPError : public Error
{
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("HTTPError"); }
};

// The one operation the App Store lookup needs from the network, as an
// interface, so that the lookup never depends on how requests are sent.
class HTTPClient
{
public:
    virtual ~HTTPClient() = default;
    virtual QCoro::Task<HTTPResponse> get(QUrl url, CancellationToken token) = 0;
};

} // namespace brindlecap
