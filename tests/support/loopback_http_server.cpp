/*
 * Serves scripted HTTP answers over real sockets, driven by the event loop of the thread it lives
 * in. accept() wires up each new connection, read() collects bytes until a whole request is there
 * and records it, and answer() then takes the next scripted answer. What belongs to one
 * connection, its buffer and whether it was answered, is kept in properties on the socket, while
 * the script, the recorded requests and the filler count are shared by all connections. Answers
 * are therefore handed out in the order in which requests become complete, not in the order of
 * connecting.
 */
#include "loopback_http_server.h"

#include "spin_until.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

namespace brindlecap::test {

namespace {

const QByteArray headEnd = QByteArrayLiteral("\r\n\r\n");

// Expects a head that ends with the blank line, which is cut off before splitting. Lines are split
// at the line feed and trimmed, which also removes the carriage return. "GET /a HTTP/1.1" gives
// method GET and target /a; a part that is absent stays empty.
LoopbackHttpServer::Request parseHead(const QByteArray &head)
{
    LoopbackHttpServer::Request request;
    request.head = head;
    const QList<QByteArray> lines = head.left(head.size() - headEnd.size()).split('\n');
    if (lines.isEmpty())
        return request;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return request;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

QList<QByteArray> LoopbackHttpServer::Request::headerValues(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    return values;
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free port, so test programs can run side by side. A failure to
    // listen marks the test as failed but does not stop it.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        ADD_FAILURE() << "LoopbackHttpServer: cannot listen: " << m_server.errorString().toStdString();
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

quint16 LoopbackHttpServer::port() const
{
    return m_server.serverPort();
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

bool LoopbackHttpServer::waitForRequests(qsizetype n, std::chrono::milliseconds timeout) const
{
    return spinUntil([this, n] { return m_requests.size() >= n; }, timeout);
}

void LoopbackHttpServer::enqueue(Answer answer)
{
    m_script.push_back(std::move(answer));
}

void LoopbackHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Sockets from nextPendingConnection() are children of the QTcpServer; from here on this
        // object owns them.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes may have arrived before readyRead was connected, and no further signal would
        // announce them.
        read(socket);
    }
}

void LoopbackHttpServer::read(QTcpSocket *socket)
{
    // Whatever the client sends after its first complete request is ignored.
    if (socket->property("answered").toBool())
        return;
    // A request may come in several pieces, so each call adds to what earlier calls kept and
    // searches the whole buffer again.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype end = buffer.indexOf(headEnd);
    if (end < 0)
        return;
    Request request = parseHead(buffer.left(end + headEnd.size()));
    const qsizetype bodyStart = end + headEnd.size();
    // Without a Content-Length header this is 0 and the request ends at the blank line; with
    // several, the first counts.
    const qsizetype bodySize = request.headerValues("Content-Length").value(0).toLongLong();
    // With a Content-Length of 10 and 4 body bytes so far, nothing is recorded yet; the next
    // readyRead tries again.
    if (buffer.size() - bodyStart < bodySize)
        return;
    request.body = buffer.mid(bodyStart, bodySize);
    socket->setProperty("answered", true);
    // Recorded before answering, so requests() also shows those that get silence.
    m_requests.append(std::move(request));
    answer(socket);
}

void LoopbackHttpServer::answer(QTcpSocket *socket)
{
    Answer answer(500, QByteArrayLiteral("unscripted request"));
    if (!m_script.empty()) {
        answer = std::move(m_script.front());
        m_script.pop_front();
    }
    if (answer.silent)
        return;
    if (answer.verbatim) {
        socket->write(answer.body);
        if (answer.endlessFiller)
            return sendFillerWithoutEnd(socket);
        if (answer.trickleInterval.count() > 0)
            return trickleFiller(socket, answer.trickleInterval);
        // disconnectFromHost() closes only after the queued bytes are written, so the answer is
        // not cut short.
        if (!answer.holdOpen)
            socket->disconnectFromHost();
        return;
    }

    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status)
        + "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n";
    for (const auto &[name, value] : answer.headers)
        response += name + ": " + value + "\r\n";
    response += "\r\n" + answer.body;
    socket->write(response);
    socket->disconnectFromHost();
}

void LoopbackHttpServer::sendFillerWithoutEnd(QTcpSocket *socket)
{
    // Topped up whenever the kernel took what was queued, so the server
    // itself never holds more than one chunk.
    static const QByteArray chunk(64 * 1024, 'x');
    // Runs once directly and then after each bytesWritten, so the client's reading sets the pace.
    // The count covers bytes handed to the socket, not those the client has read.
    const auto topUp = [this, socket] {
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < chunk.size()) {
            socket->write(chunk);
            m_fillerSent += chunk.size();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}

void LoopbackHttpServer::trickleFiller(QTcpSocket *socket, std::chrono::milliseconds interval)
{
    // As a child of the socket, the timer ends when the socket is deleted after the client hangs
    // up.
    auto *timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [this, socket] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        socket->write("x", 1);
        ++m_fillerSent;
    });
    timer->start(interval);
}

} // namespace brindlecap::test
