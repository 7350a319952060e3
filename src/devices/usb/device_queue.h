#pragma once

#include "promise_call.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QDeadlineTimer;
class QObject;
class QThread;

namespace brindlecap {

// The one serial queue of blocking device work: a dedicated thread that runs
// one block at a time, in submission order, so a long pairing wait delays
// every later device operation instead of overlapping with it.
class DeviceQueue
{
public:
    // Runs fn on the queue's thread and resumes the caller on its own thread
    // with fn's value, or fn's exception with its type intact.
    //
    // Name a capturing body before awaiting it:
    //     auto body = [md, raw] { ... };
    //     co_await MobileDevice::queue().run(std::move(body));
    // never a capturing lambda written inside the co_await
    // (docs/named-tasks-before-co_await.md).
    template <typename F>
    QCoro::Task<std::invoke_result_t<F &>> run(F fn);

    QThread *thread() const { return m_thread; }

    // Ends the shared queue's thread once the block it runs has returned;
    // blocks not yet started are dropped. Answers whether the thread ended
    // by the deadline; true when the queue was never made. For the end of
    // the process: a block handed over later never runs.
    static bool stopShared(QDeadlineTimer deadline);

private:
    friend class MobileDevice;
    DeviceQueue();

    void post(std::function<void()> block);

    QThread *m_thread;
    QObject *m_worker;
};

template <typename F>
QCoro::Task<std::invoke_result_t<F &>> DeviceQueue::run(F fn)
{
    using R = std::invoke_result_t<F &>;
    auto promise = std::make_shared<QPromise<R>>();
    auto body = std::make_shared<F>(std::move(fn));
    promise->start();
    QFuture<R> future = promise->future();
    // QtConcurrent::run is not used: it would wrap a MobileDeviceError into
    // QUnhandledException, and its pool is neither serial nor ours.
    post([promise, body] {
        callIntoPromise(*promise, *body);
        promise->finish();
    });
    if constexpr (std::is_void_v<R>)
        co_await future;
    else
        co_return co_await future;
}

} // namespace brindlecap
