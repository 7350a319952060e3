/*
 * Plays back scripted HTTP answers: the enqueue calls append to one queue, and get() takes one
 * entry from its front for each request it sends.
 */
#include "fake_http_client.h"

namespace brindlecap::test {

QByteArray FakeHTTPClient::emptyResults()
{
    return QByteArrayLiteral(R"({"resultCount":0,"results":[]})");
}

void FakeHTTPClient::enqueue(int status, QByteArray body, Gate *gate)
{
    m_script.push_back(Answer{status, std::move(body), std::nullopt, gate});
}

void FakeHTTPClient::enqueueFailure(QString message, Gate *gate)
{
    m_script.push_back(Answer{0, {}, std::move(message), gate});
}

QCoro::Task<HTTPResponse> FakeHTTPClient::get(QUrl url, CancellationToken token)
{
    tokens.append(token);
    if (token.isCancelled())
        throw HTTPError(QStringLiteral("The request was cancelled."));
    urls.append(url);
    Answer answer{200, emptyResults(), std::nullopt, nullptr};
    if (!m_script.empty()) {
        // The answer is taken before the wait, so held calls keep the answers of their call order,
        // whichever gate opens first.
        answer = std::move(m_script.front());
        m_script.pop_front();
    }
    if (answer.gate && !answer.gate->isOpen()) {
        ++waiting;
        co_await passGate(answer.gate);
        --waiting;
        // Checked again because the token may be cancelled while the call is suspended; this takes
        // precedence over a scripted failure.
        if (token.isCancelled())
            throw HTTPError(QStringLiteral("The request was cancelled."));
    }
    if (answer.failure)
        throw HTTPError(*answer.failure);
    co_return HTTPResponse{answer.body, answer.status};
}

} // namespace brindlecap::test
