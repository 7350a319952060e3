#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace brindlecap {

// The pool that runs child processes and the simulator provider's file work.
// It is not the global pool: runs have no time-out, so a hung tool holds a
// thread for as long as it hangs, and that must not starve anything else.
QThreadPool &backgroundPool();

namespace detail {

// fn's value or the exception it threw, exactly as thrown (an exception_ptr
// keeps its type, so the awaiting side can catch ProcessRunner::Failure by
// name).
template <typename R>
struct BackgroundOutcome {
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    std::exception_ptr error;

    template <typename F>
    void take(F &fn)
    {
        try {
            if constexpr (std::is_void_v<R>)
                fn();
            else
                value.emplace(fn());
        } catch (...) {
            error = std::current_exception();
        }
    }

    R get()
    {
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>)
            return std::move(*value);
    }
};

// Runs fn on a pool thread, fills the outcome and resumes the waiting
// coroutine with one call posted to its thread. (A future and its watcher
// post several events, each waking that thread.)
template <typename R, typename F>
class BackgroundJob : public QRunnable
{
public:
    BackgroundJob(F fn, BackgroundOutcome<R> &outcome, std::coroutine_handle<> waiter, QObject *home)
        : m_fn(std::move(fn))
        , m_outcome(outcome)
        , m_waiter(waiter)
        , m_home(home)
    {
    }

    void run() override
    {
        m_outcome.take(m_fn);
        const std::coroutine_handle<> waiter = m_waiter;
        QMetaObject::invokeMethod(m_home, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

private:
    F m_fn;
    BackgroundOutcome<R> &m_outcome;
    std::coroutine_handle<> m_waiter;
    QObject *m_home;
};

template <typename R, typename F>
class BackgroundCall
{
public:
    explicit BackgroundCall(F fn)
        : m_fn(std::move(fn))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        // The waiting thread's own dispatcher lives as long as that thread,
        // so the resumption is never dropped for a receiver gone early.
        QObject *home = QAbstractEventDispatcher::instance();
        if (!home)
            home = QCoreApplication::instance();
        // The job owns fn from here and is deleted, fn with it, on the pool
        // thread once it has run. The outcome stays in this awaitable, which
        // lives in the suspended coroutine's frame until it resumes.
        backgroundPool().start(new BackgroundJob<R, F>(std::move(*m_fn), m_outcome, waiter, home));
        m_fn.reset();
    }

    R await_resume() { return m_outcome.get(); }

private:
    std::optional<F> m_fn;
    BackgroundOutcome<R> m_outcome;
};

} // namespace detail

// Runs fn as one job on the background pool and resumes the caller on its
// own thread with fn's value or its exception, type intact. fn is destroyed
// on the pool thread.
template <typename F>
QCoro::Task<std::invoke_result_t<F &>> runInBackground(F fn)
{
    // A named awaitable: g++ 12 destroys a temporary inside a co_await twice
    // when it throws.
    detail::BackgroundCall<std::invoke_result_t<F &>, F> call(std::move(fn));
    co_return co_await call;
}

} // namespace brindlecap
