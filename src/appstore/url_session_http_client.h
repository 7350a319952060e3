#pragma once

#include "http_client.h"

#include <chrono>

namespace brindlecap {

// GET over Qt's network stack, through one process-wide access manager of the
// main thread. Keeps nothing between calls; get() must run on the main thread.
class URLSessionHTTPClient : public HTTPClient
{
public:
    explicit URLSessionHTTPClient(std::chrono::milliseconds timeout = std::chrono::seconds(60));

    QCoro::Task<HTTPResponse> get(QUrl url, CancellationToken token) override;

    // "Brindlecap/0.1 (Linux; +<the product's web address>)": the platform token names the
    // system the program runs on.
    static QByteArray userAgent();

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace brindlecap
