#pragma once

#include <QPromise>

#include <exception>
#include <type_traits>

namespace brindlecap {

// Runs fn and stores its outcome in the promise: the value, or the exception
// exactly as thrown (an exception_ptr keeps its type, so the awaiting side
// can catch MobileDeviceError or ProcessRunner::Failure by name). The caller
// finishes the promise.
template <typename R, typename F>
void callIntoPromise(QPromise<R> &promise, F &fn)
{
    try {
        if constexpr (std::is_void_v<R>) {
            fn();
        } else {
            promise.addResult(fn());
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
}

} // namespace brindlecap
