#pragma once

#include "gate.h"
#include "http_client.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <deque>
#include <optional>

namespace brindlecap::test {

// An HTTPClient that records the URL of every request it sends and answers
// from a FIFO script. A cancelled token fails the call at once without
// sending, as the real client does. With the script used up it answers 200
// with an empty result list. An answer may wait at a gate; a token cancelled
// during that wait fails the call, as the real client's abort does.
class FakeHTTPClient : public HTTPClient
{
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        // Set: the call throws HTTPError with this text instead of answering.
        std::optional<QString> failure;
        // Set: the answer comes only once the gate is open.
        Gate *gate = nullptr;
    };

    static QByteArray emptyResults();

    void enqueue(int status, QByteArray body = {}, Gate *gate = nullptr);
    void enqueueFailure(QString message = QStringLiteral("The network connection was lost."), Gate *gate = nullptr);

    QCoro::Task<HTTPResponse> get(QUrl url, CancellationToken token) override;

    QList<QUrl> urls;
    // The token of every call, in call order, also of those refused because
    // their token was already cancelled.
    QList<CancellationToken> tokens;
    // Calls waiting at a gate right now.
    int waiting = 0;

private:
    std::deque<Answer> m_script;
};

} // namespace brindlecap::test
