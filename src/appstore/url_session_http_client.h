#pragma once

#include "bounded_reply.h"
#include "http_client.h"

namespace brindlecap {

// GET over Qt's network stack, through one process-wide access manager of the
// main thread. Keeps nothing between calls; get() must run on the main thread.
// An answer past the limits (a minute without a byte, five minutes in all, a
// body over 8 MiB) is no answer, like a lost connection.
class URLSessionHTTPClient : public HTTPClient
{
public:
    explicit URLSessionHTTPClient(ReplyLimits limits = {});

    QCoro::Task<HTTPResponse> get(QUrl url, CancellationToken token) override;

    // "Brindlecap/0.1 (Linux; +<the product's web address>)": the platform token names the
    // system the program runs on.
    static QByteArray userAgent();

private:
    ReplyLimits m_limits;
};

} // namespace brindlecap
