#include "cancellation.h"

#include <QThread>
#include <QTimer>

#include <coroutine>

namespace brindlecap {

struct CancellationToken::State {
    std::atomic<bool> cancelled = false;
    CancellationNotifier *notifier = new CancellationNotifier;

    ~State()
    {
        // The last copy may go away on another thread (a device-queue job);
        // a QObject must be deleted on its own thread.
        if (notifier->thread() == QThread::currentThread())
            delete notifier;
        else
            notifier->deleteLater();
    }
};

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>())
{
}

void CancellationToken::cancel() const
{
    if (m_state->cancelled.exchange(true))
        return;
    emit m_state->notifier->cancelled();
}

bool CancellationToken::isCancelled() const
{
    return m_state->cancelled.load();
}

CancellationNotifier *CancellationToken::notifier() const
{
    return m_state->notifier;
}

namespace {

// Owns the timer and both connections of one sleep; it resumes the sleeper
// once and is deleted by it afterwards, leaving nothing behind.
class SleepWaiter : public QObject
{
public:
    SleepWaiter(const CancellationToken &token, std::chrono::milliseconds duration)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timeout = connect(&m_timer, &QTimer::timeout, this, &SleepWaiter::finish);
        m_cancel = connect(token.notifier(), &CancellationNotifier::cancelled, this, &SleepWaiter::finish,
                           Qt::QueuedConnection);
        m_timer.start(duration);
    }

    bool isFinished() const { return m_finished; }
    void resumeWhenFinished(std::coroutine_handle<> handle) { m_handle = handle; }

private:
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        disconnect(m_timeout);
        disconnect(m_cancel);
        if (auto handle = std::exchange(m_handle, nullptr))
            handle.resume();
    }

    QTimer m_timer;
    QMetaObject::Connection m_timeout;
    QMetaObject::Connection m_cancel;
    std::coroutine_handle<> m_handle;
    bool m_finished = false;
};

// The awaitable is copied by the task's promise, so it only points at the
// waiter.
struct Finished {
    SleepWaiter *waiter;

    bool await_ready() const noexcept { return waiter->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiter->resumeWhenFinished(handle); }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<void> cancellableSleep(CancellationToken token, std::chrono::milliseconds duration)
{
    if (token.isCancelled() || duration <= std::chrono::milliseconds::zero())
        co_return;
    auto *waiter = new SleepWaiter(token, duration);
    co_await Finished{waiter};
    waiter->deleteLater();
}

} // namespace brindlecap
