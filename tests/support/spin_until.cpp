#include "spin_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

namespace brindlecap::test {

bool spinUntil(const std::function<bool()> &predicate, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!predicate()) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "spinUntil: the condition did not hold within " << timeout.count() << " ms";
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void spinFor(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

namespace {

// Counts the events that carry work from one turn of the loop to the next;
// painting and input are left out, they start nothing on their own.
class WorkCounter : public QObject
{
public:
    int seen = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MetaCall || type == QEvent::Timer || type == QEvent::DeferredDelete
            || type >= QEvent::User)
            ++seen;
        return false;
    }
};

} // namespace

void flushQueuedEvents()
{
    // An application event filter sees every event of the main thread.
    WorkCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    constexpr int maxTurns = 1000;
    for (int turn = 0; turn < maxTurns; ++turn) {
        counter.seen = 0;
        bool reached = false;
        // Posted events arrive in order: once this one is here, everything
        // queued before it has been handled.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        if (!spinUntil([&reached] { return reached; }))
            break;
        if (counter.seen <= 1) {
            QCoreApplication::instance()->removeEventFilter(&counter);
            return;
        }
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
    ADD_FAILURE() << "flushQueuedEvents: the event loop never came to rest";
}

} // namespace brindlecap::test
