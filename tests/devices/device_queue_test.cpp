/*
 * Tests the queue on which device work runs away from the caller's thread. A test hands a callable
 * to MobileDevice::queue().run and drives the resulting task with runTask, which gives back the
 * value or lets the body's exception through. Checked are the value, the error type, the order and
 * exclusivity of the bodies, and the threads on which body and caller run.
 */
#include "device_queue.h"
#include "mobile_device.h"
#include "mobile_device_error.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <latch>
#include <mutex>
#include <vector>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

TEST(DeviceQueue, ReturnsTheBodysValue)
{
    EXPECT_EQ(runTask(MobileDevice::queue().run([] { return QStringLiteral("iPhone15,2"); })), "iPhone15,2");
}

// Coroutine parameters by value and a named body, as device code does it.
QCoro::Task<int> failingValue(quint32 code, QString name)
{
    // The return type must be spelled out: a lambda that just throws would be deduced as void, and
    // there would be no int to return.
    auto body = [code, name]() -> int { throw MobileDeviceError(code, name, QString()); };
    co_return co_await MobileDevice::queue().run(std::move(body));
}

QCoro::Task<void> failingVoid(quint32 code, QString name)
{
    auto body = [code, name] { throw MobileDeviceError(code, name, QString()); };
    co_await MobileDevice::queue().run(std::move(body));
}

// Catches by the concrete type, so an error that lost its type on the way between threads escapes
// and fails the test.
template <typename T>
quint32 thrownCode(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const MobileDeviceError &error) {
        return error.code;
    }
    ADD_FAILURE() << "no MobileDeviceError arrived";
    return 0;
}

TEST(DeviceQueue, RethrowsTheBodysErrorWithItsType)
{
    EXPECT_EQ(thrownCode(failingValue(0xe8000095, QStringLiteral("kAMDUserDeniedPairingError"))), 0xe8000095u);
    EXPECT_EQ(thrownCode(failingVoid(0xe8000098, QStringLiteral("kAMDAppRemovalProhibited"))), 0xe8000098u);
}

// Shared by bodies that might overlap if the queue were wrong, so the vectors are guarded by the
// mutex and the counters are atomic.
struct Recorder {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<QThread *> threads;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};

    void enter(int id)
    {
        const int now = ++running;
        int seen = mostAtOnce;
        // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
        // the stored value is at least now.
        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {}
        std::lock_guard lock(mutex);
        order.push_back(id);
        threads.push_back(QThread::currentThread());
    }
    void leave() { --running; }
};

TEST(DeviceQueue, RunsBodiesOneAtATimeInSubmissionOrderOnItsOwnThread)
{
    auto recorder = std::make_shared<Recorder>();
    auto gate = std::make_shared<std::latch>(1);
    // Stays at the gate until the test opens it, so a queue that ran bodies side by side would let
    // 2 enter before 1 leaves.
    auto first = MobileDevice::queue().run([recorder, gate] {
        recorder->enter(1);
        gate->wait();
        QThread::msleep(20);
        recorder->leave();
    });
    auto second = MobileDevice::queue().run([recorder] {
        recorder->enter(2);
        recorder->leave();
    });
    auto third = MobileDevice::queue().run([recorder] {
        recorder->enter(3);
        recorder->leave();
        return 3;
    });
    // Leaves time for a later body to start too early while the first is held back.
    QThread::msleep(20);
    gate->count_down();

    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(runTask(std::move(third)), 3);

    // Can be read without the mutex, because the three tasks have finished.
    EXPECT_EQ(recorder->order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(recorder->mostAtOnce, 1);
    ASSERT_EQ(recorder->threads.size(), 3u);
    EXPECT_EQ(recorder->threads[0], recorder->threads[1]);
    EXPECT_EQ(recorder->threads[0], recorder->threads[2]);
    EXPECT_NE(recorder->threads[0], QCoreApplication::instance()->thread());
    EXPECT_EQ(recorder->threads[0]->objectName(), "com.durmane.brindlecap.mobiledevice");
}

QCoro::Task<std::pair<QThread *, QThread *>> threadsAroundTheAwait()
{
    QThread *body = co_await MobileDevice::queue().run([] { return QThread::currentThread(); });
    // Runs after the await, so this is the thread on which the caller was resumed.
    co_return std::pair{body, QThread::currentThread()};
}

TEST(DeviceQueue, ResumesTheCallerOnItsOwnThread)
{
    const auto [body, resumed] = runTask(threadsAroundTheAwait());
    EXPECT_EQ(body, MobileDevice::queue().thread());
    EXPECT_EQ(resumed, QThread::currentThread());
}

} // namespace
