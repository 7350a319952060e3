#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace brindlecap {

// Runs a computation that cannot fail (building rows, reading a snapshot of a
// cache) on Qt's global pool and resumes the caller on its own thread with
// the value. What fn captures must be its own: copies or implicitly shared
// values, never a reference into state the caller's thread goes on
// changing. Work that can throw or hang (children, device calls) has pools
// of its own.
template <typename F>
QCoro::Task<std::invoke_result_t<F &>> computeOffMainThread(F fn)
{
    using R = std::invoke_result_t<F &>;
    static_assert(!std::is_void_v<R>, "a computation hands back its value");
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> future = promise->future();
    QThreadPool::globalInstance()->start([promise, job = std::move(fn)]() mutable {
        promise->addResult(job());
        {
            // Let go of the captures here, before the caller resumes: a
            // snapshot still shared then would make the caller's next change
            // copy the whole of it.
            [[maybe_unused]] F spent = std::move(job);
        }
        promise->finish();
    });
    co_return co_await future;
}

} // namespace brindlecap
