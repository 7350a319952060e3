#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace brindlecap::test {

namespace detail {

template <typename T>
struct TaskOutcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool finished = false;
};

// A plain coroutine (not a capturing lambda) so that nothing it uses dangles
// while it is suspended: the outcome and the loop outlive it on runTask's frame.
template <typename T>
QCoro::Task<void> driveTask(QCoro::Task<T> task, TaskOutcome<T> *outcome, QEventLoop *loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
    loop->quit();
}

} // namespace detail

// Runs a nested event loop until the task ends, then returns its value or
// rethrows its exception with its own type. QCoro::waitFor is not used: it
// never returns when the awaited task throws.
// A task that never ends would leave a suspended coroutine pointing at this
// frame, so a time-out ends the test process instead of returning.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    detail::TaskOutcome<T> outcome;
    QEventLoop loop;
    auto driver = detail::driveTask<T>(std::move(task), &outcome, &loop);
    if (!outcome.finished) {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            std::fputs("runTask: the task did not finish in time\n", stderr);
            std::fflush(stderr);
            std::_Exit(1);
        });
        watchdog.start(timeout);
        loop.exec();
    }
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

} // namespace brindlecap::test
