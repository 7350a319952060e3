#include "cancellation.h"

#include "build_options.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <coroutine>

#if BRINDLECAP_LINUX_FAST_PATHS
#include <sys/timerfd.h>
#include <unistd.h>
#endif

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

#if BRINDLECAP_LINUX_FAST_PATHS

// A one-shot timer on the clock that keeps counting while the machine is
// suspended, so a wait of a few seconds does not stretch over a night's
// sleep. Returns -1 when the kernel gives no such timer.
int bootClockTimer(std::chrono::milliseconds duration)
{
    const int fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0)
        return -1;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    itimerspec expiry{};
    expiry.it_value.tv_sec = static_cast<time_t>(seconds.count());
    expiry.it_value.tv_nsec = static_cast<long>(std::chrono::nanoseconds(duration - seconds).count());
    if (timerfd_settime(fd, 0, &expiry, nullptr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

#endif

// Owns the timer and both connections of one sleep; it resumes the sleeper
// once and is deleted by it afterwards, leaving nothing behind.
class SleepWaiter : public QObject
{
public:
    SleepWaiter(const CancellationToken &token, std::chrono::milliseconds duration)
    {
        m_cancel = connect(token.notifier(), &CancellationNotifier::cancelled, this, &SleepWaiter::finish,
                           Qt::QueuedConnection);
#if BRINDLECAP_LINUX_FAST_PATHS
        m_fd = bootClockTimer(duration);
        if (m_fd >= 0) {
            m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
            m_timeout = connect(m_notifier, &QSocketNotifier::activated, this, &SleepWaiter::finish);
            return;
        }
#endif
        // The portable wait, and the one without a timer descriptor (out of
        // descriptors, say): Qt's monotonic clock, which stands still while
        // the machine sleeps.
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timeout = connect(m_timer, &QTimer::timeout, this, &SleepWaiter::finish);
        m_timer->start(duration);
    }

    ~SleepWaiter() override { stop(); }

    bool isFinished() const { return m_finished; }
    void resumeWhenFinished(std::coroutine_handle<> handle) { m_handle = handle; }

private:
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        stop();
        disconnect(m_timeout);
        disconnect(m_cancel);
        if (auto handle = std::exchange(m_handle, nullptr))
            handle.resume();
    }

    void stop()
    {
        if (m_timer)
            m_timer->stop();
        // The notifier must let go of the descriptor before it is closed.
        if (m_notifier)
            m_notifier->setEnabled(false);
#if BRINDLECAP_LINUX_FAST_PATHS
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
#endif
    }

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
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
