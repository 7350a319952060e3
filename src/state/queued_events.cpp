#include "queued_events.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QObject>

#include <chrono>
#include <memory>

namespace brindlecap {

namespace {

// Signals when the event posted to it arrives.
class PostedEventWaiter : public QObject
{
    Q_OBJECT

public:
    static constexpr QEvent::Type type = QEvent::User;

signals:
    void arrived();

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != type)
            return QObject::event(event);
        emit arrived();
        return true;
    }
};

} // namespace

QCoro::Task<void> afterQueuedEvents()
{
    // A view that lays out on a zero timer posts its repaint only then, so
    // the timers go first. Posted events of one priority keep their order,
    // and a repaint is posted at low priority: an event posted now at that
    // priority arrives after it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const auto waiter = std::make_unique<PostedEventWaiter>();
    QCoreApplication::postEvent(waiter.get(), new QEvent(PostedEventWaiter::type), Qt::LowEventPriority);
    co_await qCoro(waiter.get(), &PostedEventWaiter::arrived);
}

} // namespace brindlecap

#include "queued_events.moc"
