#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class QNetworkReply;
class QNetworkRequest;

namespace brindlecap {

// What every HTTP answer the program reads is held to. A lookup answer for a
// full batch, the update feed and an artwork image are each far below the
// cap, and arrive well within the deadline on any working connection; a
// server that promises or sends more, or trickles its bytes, must not hold
// the process's memory or a waiting user.
struct ReplyLimits {
    static constexpr qint64 defaultMaxBodyBytes = 8 * 1024 * 1024;
    static constexpr std::chrono::milliseconds defaultIdleTimeout = std::chrono::seconds(60);
    static constexpr std::chrono::milliseconds defaultDeadline = std::chrono::minutes(5);

    // No byte moving for this long ends the request.
    std::chrono::milliseconds idleTimeout = defaultIdleTimeout;
    // The whole request, from sending it to its last byte, however the
    // bytes trickle.
    std::chrono::milliseconds deadline = defaultDeadline;
    // The body as the caller reads it, after any decompression: Qt drops
    // Content-Length from a compressed answer, and a few kilobytes on the
    // wire can inflate to gigabytes.
    qint64 maxBodyBytes = defaultMaxBodyBytes;
};

// Sets the idle time-out; call before the request is sent.
void limitRequest(QNetworkRequest &request, const ReplyLimits &limits);

// Holds one reply to the limits. It reads the body as it arrives and keeps
// Qt's own buffer small, and aborts the reply as soon as the promised length
// or the bytes received pass the cap, or the deadline passes: the caller
// sees a reply that ended without an answer.
class BoundedReply : public QObject
{
    Q_OBJECT

public:
    enum class Breach { none, tooLarge, deadlinePassed };

    // Call right after sending. The watcher is a child of the reply and
    // goes with it. Main thread (the reply's thread) only.
    static BoundedReply *watch(QNetworkReply *reply, const ReplyLimits &limits);

    Breach breach() const { return m_breach; }
    // Why the reply was aborted, as a fixed text; empty for none.
    QString breachDescription() const;

    // Once the reply has finished: the whole body, or none when a limit was
    // passed. Takes the bytes; a second call gives an empty body.
    std::optional<QByteArray> takeBody();

private:
    BoundedReply(QNetworkReply *reply, const ReplyLimits &limits);

    void checkPromisedLength();
    void readArrived();
    void refuse(Breach breach);

    QNetworkReply *m_reply;
    ReplyLimits m_limits;
    QTimer m_deadline;
    QByteArray m_body;
    Breach m_breach = Breach::none;
};

} // namespace brindlecap
