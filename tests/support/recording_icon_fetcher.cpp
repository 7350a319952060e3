/*
 * Serves icon requests from tables a test fills in, and draws PNG artwork to put in them. A fetch
 * logs its URL, waits if its gate is closed, then looks up its answer.
 */
#include "recording_icon_fetcher.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace brindlecap::test {

QCoro::Task<std::optional<QByteArray>> RecordingIconFetcher::fetch(QUrl url)
{
    m_calls.append(url);
    // Looked up before the wait, as a request is sent before its answer.
    Gate *gate = m_gates.value(url);
    if (gate && !gate->isOpen()) {
        ++m_waiting;
        QCoro::Task<void> waiting = passGate(gate);
        co_await std::move(waiting);
        --m_waiting;
    }
    // Read after the wait, so an answer set while the call was held counts. A URL without an entry
    // gives nullopt.
    co_return m_answers.value(url, std::nullopt);
}

QByteArray iconPng(const QColor &color, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.lighter(150));
    const qreal inset = size * 0.28;
    painter.drawEllipse(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace brindlecap::test
