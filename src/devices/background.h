#pragma once

#include "promise_call.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace brindlecap {

// The pool that runs child processes and the simulator provider's file work.
// It is not the global pool: runs have no time-out, so a hung tool holds a
// thread for as long as it hangs, and that must not starve anything else.
QThreadPool &backgroundPool();

// Drops the jobs not yet started and waits for the running ones; answers
// whether they all returned by the deadline. For the end of the process.
bool stopBackgroundPool(QDeadlineTimer deadline);

// Runs fn as one job on the background pool and resumes the caller on its
// own thread with fn's value or its exception, type intact.
template <typename F>
QCoro::Task<std::invoke_result_t<F &>> runInBackground(F fn)
{
    using R = std::invoke_result_t<F &>;
    auto promise = std::make_shared<QPromise<R>>();
    auto job = std::make_shared<F>(std::move(fn));
    promise->start();
    QFuture<R> future = promise->future();
    backgroundPool().start([promise, job] {
        callIntoPromise(*promise, *job);
        promise->finish();
    });
    co_return co_await future;
}

} // namespace brindlecap
