/*
 * Answers HTTP requests on a loopback port with one fixed response, built once and held in
 * m_response. The constructor builds it, starts the thread and waits for run() to publish a port,
 * so base() is usable straight after construction. run() owns the listening socket and passes
 * arriving bytes to serve(), which counts the requests it answers. The atomics carry the port and
 * the count between threads.
 */
#include "artwork_server.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <thread>

namespace brindlecap::bench {

namespace {

const QByteArray kHeadEnd = QByteArrayLiteral("\r\n\r\n");

void serve(QTcpSocket *socket, const QByteArray &response, std::atomic<int> &requests)
{
    // A head may arrive in pieces, so the unfinished tail waits in the socket's property until the
    // next read completes it.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    // Requests carry no body; each head gets one answer, in order.
    for (qsizetype end = buffer.indexOf(kHeadEnd); end >= 0; end = buffer.indexOf(kHeadEnd)) {
        buffer.remove(0, end + kHeadEnd.size());
        socket->write(response);
        ++requests;
    }
    socket->setProperty("buffer", buffer);
}

} // namespace

ArtworkServer::ArtworkServer(QByteArray jpeg)
{
    m_response = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: "
                 + QByteArray::number(jpeg.size()) + "\r\nConnection: keep-alive\r\n\r\n" + jpeg;
    start();
    // m_response must be complete before start(), since the server thread reads it without a lock.
    while (m_port.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ArtworkServer::~ArtworkServer()
{
    quit();
    wait();
}

QUrl ArtworkServer::base() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port.load()));
}

void ArtworkServer::run()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        // Any non-zero value ends the constructor's wait, so a failed listen cannot hang it.
        m_port.store(-1);
        return;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { serve(socket, m_response, m_requests); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Bytes may have arrived before readyRead was connected, and no further signal would
            // announce them.
            serve(socket, m_response, m_requests);
        }
    });
    m_port.store(server.serverPort());
    exec();
}

QByteArray smallArtworkJpeg()
{
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(14, 14, 32, 32));
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return jpeg;
}

} // namespace brindlecap::bench
