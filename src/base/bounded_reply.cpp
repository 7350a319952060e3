/*
 * Caps the size and total duration of one network reply while its body streams in. Signals from
 * the reply and a single-shot timer drive the checks: headers are tested for a promised length,
 * arriving bytes move into m_body, and the timer ends a reply that takes too long. Each breach
 * goes through refuse(), and from then on m_breach turns further reads away and makes takeBody()
 * return nothing.
 */
#include "bounded_reply.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

namespace brindlecap {

namespace {

// What Qt may hold of a reply before the watcher has read it. It only
// paces the download: the watcher empties the buffer on every readyRead.
constexpr qint64 readBufferBytes = 64 * 1024;

} // namespace

void limitRequest(QNetworkRequest &request, const ReplyLimits &limits)
{
    request.setTransferTimeout(static_cast<int>(limits.idleTimeout.count()));
}

BoundedReply *BoundedReply::watch(QNetworkReply *reply, const ReplyLimits &limits)
{
    return new BoundedReply(reply, limits);
}

BoundedReply::BoundedReply(QNetworkReply *reply, const ReplyLimits &limits)
    : QObject(reply)
    , m_reply(reply)
    , m_limits(limits)
{
    reply->setReadBufferSize(readBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &BoundedReply::checkPromisedLength);
    connect(reply, &QNetworkReply::readyRead, this, &BoundedReply::readArrived);
    connect(reply, &QNetworkReply::finished, &m_deadline, &QTimer::stop);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { refuse(Breach::deadlinePassed); });
    // A reply that is already finished may never emit finished again to stop the timer, which
    // would then mark a complete answer as late.
    if (!reply->isFinished())
        m_deadline.start(m_limits.deadline);
}

QString BoundedReply::breachDescription() const
{
    switch (m_breach) {
    case Breach::none:
        return {};
    case Breach::tooLarge:
        return QStringLiteral("The answer was larger than %1 bytes.").arg(m_limits.maxBodyBytes);
    case Breach::deadlinePassed:
        return QStringLiteral("The request timed out: no whole answer within %1 seconds.")
            .arg(std::chrono::duration<double>(m_limits.deadline).count());
    }
    return {};
}

std::optional<QByteArray> BoundedReply::takeBody()
{
    // Picks up bytes still in Qt's buffer. This read can itself pass the cap, so the breach is
    // tested only afterwards.
    readArrived();
    if (m_breach != Breach::none)
        return std::nullopt;
    return std::exchange(m_body, {});
}

void BoundedReply::checkPromisedLength()
{
    bool known = false;
    // Without a Content-Length the conversion fails and `known` stays false; the count in
    // readArrived() is then the only size check.
    const qlonglong promised = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && promised > m_limits.maxBodyBytes)
        refuse(Breach::tooLarge);
}

void BoundedReply::readArrived()
{
    if (m_breach != Breach::none)
        return;
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return;
    // Tested before reading, so the excess is never copied: with a cap of 100, 90 bytes held and
    // 20 waiting make 110 and are refused, while 10 waiting just fit.
    if (m_body.size() + available > m_limits.maxBodyBytes) {
        refuse(Breach::tooLarge);
        return;
    }
    m_body += m_reply->read(available);
}

void BoundedReply::refuse(Breach breach)
{
    if (m_breach != Breach::none)
        return;
    // Set before abort(), so code resumed from inside it already sees the breach.
    m_breach = breach;
    m_body.clear();
    m_deadline.stop();
    // Last: abort() finishes the reply at once, and whoever waits for that
    // may resume inside this call.
    if (!m_reply->isFinished())
        m_reply->abort();
}

} // namespace brindlecap
