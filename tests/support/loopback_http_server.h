#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <deque>

namespace brindlecap::test {

// A one-request-per-connection HTTP server on 127.0.0.1 with a port chosen by
// the system. It reads a request up to the blank line and then the
// Content-Length bytes of its body, records it, and
// answers with the next scripted answer (or stays silent, holding the
// connection open). Without a scripted answer it replies 500, so that an
// unexpected request shows.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    using Header = QPair<QByteArray, QByteArray>;

    struct Answer {
        Answer(int status = 200, QByteArray body = {}, QList<Header> headers = {})
            : status(status)
            , body(std::move(body))
            , headers(std::move(headers))
        {
        }
        // Reads the request and never answers, holding the connection open.
        static Answer silence()
        {
            Answer answer;
            answer.silent = true;
            return answer;
        }

        // Sends these bytes as they are and no others, then closes the
        // connection or, with holdOpen, keeps it open without a word more:
        // for answers that break off part-way.
        static Answer raw(QByteArray bytes, bool holdOpen = false)
        {
            Answer answer(0, std::move(bytes));
            answer.verbatim = true;
            answer.holdOpen = holdOpen;
            return answer;
        }

        // Sends this head (or any bytes) as they are, then filler as fast
        // as the client takes it, until the client hangs up.
        static Answer endless(QByteArray head)
        {
            Answer answer(0, std::move(head));
            answer.verbatim = true;
            answer.endlessFiller = true;
            return answer;
        }

        // Sends this head as it is, then one byte of filler per interval,
        // until the client hangs up: never idle, never done.
        static Answer trickle(QByteArray head, std::chrono::milliseconds interval)
        {
            Answer answer(0, std::move(head));
            answer.verbatim = true;
            answer.trickleInterval = interval;
            return answer;
        }

        int status;
        QByteArray body;
        QList<Header> headers; // sent after the server's own, e.g. Location
        bool silent = false;
        bool verbatim = false;
        bool holdOpen = false;
        bool endlessFiller = false;
        std::chrono::milliseconds trickleInterval{0};
    };

    struct Request {
        QByteArray method;
        QByteArray target;
        QList<Header> headers; // in the order received, duplicates kept
        QByteArray head;       // the raw text up to and including the blank line
        QByteArray body;       // Content-Length bytes after the blank line

        // Values of every header with this name (case-insensitive), in order.
        QList<QByteArray> headerValues(const QByteArray &name) const;
    };

    explicit LoopbackHttpServer(QObject *parent = nullptr);

    quint16 port() const;
    // http://127.0.0.1:<port><path>
    QUrl url(const QString &path) const;

    void enqueue(Answer answer);
    const QList<Request> &requests() const { return m_requests; }
    // Bytes of filler sent by endless and trickling answers so far.
    qint64 fillerSent() const { return m_fillerSent; }
    // Spins the event loop until n requests have arrived. The time-out only
    // guards against a hang: it fails the test and returns false.
    bool waitForRequests(qsizetype n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket);
    void sendFillerWithoutEnd(QTcpSocket *socket);
    void trickleFiller(QTcpSocket *socket, std::chrono::milliseconds interval);

    QTcpServer m_server;
    std::deque<Answer> m_script;
    QList<Request> m_requests;
    qint64 m_fillerSent = 0;
};

} // namespace brindlecap::test
