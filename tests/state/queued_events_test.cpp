#include "queued_events.h"

#include "run_task.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace brindlecap;

namespace {

// Runs the function when a posted event arrives.
class Receiver : public QObject
{
public:
    explicit Receiver(std::function<void()> onEvent) : m_onEvent(std::move(onEvent)) {}

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_onEvent();
        return true;
    }

private:
    std::function<void()> m_onEvent;
};

QCoro::Task<void> resumeThenNote(QStringList *order)
{
    co_await afterQueuedEvents();
    order->append(QStringLiteral("resumed"));
}

// An item view lays out on a zero timer and only then posts its repaint at
// low priority; a refresh that waits for the queued events must come after
// that repaint.
TEST(QueuedEvents, ResumesAfterTheRepaintThatAnEarlierZeroTimerPosts)
{
    QStringList order;
    Receiver repaint([&] { order.append(QStringLiteral("repaint")); });
    Receiver posted([&] { order.append(QStringLiteral("posted")); });
    QTimer::singleShot(0, [&] {
        order.append(QStringLiteral("layout"));
        QCoreApplication::postEvent(&repaint, new QEvent(QEvent::User), Qt::LowEventPriority);
    });
    QCoreApplication::postEvent(&posted, new QEvent(QEvent::User), Qt::LowEventPriority);

    test::runTask(resumeThenNote(&order));

    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order.last(), QStringLiteral("resumed"));
    EXPECT_TRUE(order.indexOf(QStringLiteral("layout")) < order.indexOf(QStringLiteral("repaint")));
}

} // namespace
