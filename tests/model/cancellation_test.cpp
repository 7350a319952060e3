/*
 * Checks a cancellation token shared by its copies, and a coroutine sleep that ends at its timer
 * or when the token is cancelled. A test starts countWakeUps, which runs up to the sleep and
 * suspends there, then spins until the counter rises. The counter shows both that a sleep ended
 * and that it did so once. The coroutine writes through a pointer, so the counter has to outlive
 * it, and the tests see the wake-up before they return.
 */
#include "cancellation.h"

#include "spin_until.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace brindlecap {
namespace {

// Counts how often the sleep came back; a plain coroutine, so nothing it
// touches dangles while it is suspended.
QCoro::Task<void> countWakeUps(CancellationToken token, std::chrono::milliseconds duration, int *wakeUps)
{
    co_await cancellableSleep(std::move(token), duration);
    ++*wakeUps;
}

// The process's open descriptors, and those of them that are kernel timers.
struct Descriptors {
    qsizetype open = 0;
    qsizetype timers = 0;
};

// The iterator's own descriptor is listed too, but it adds one to each count, so before and after
// still compare. The error_code overloads report a failed read without throwing.
Descriptors openDescriptors()
{
    Descriptors counted;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        ++counted.open;
        if (std::filesystem::read_symlink(entry.path(), error).string().find("timerfd") != std::string::npos)
            ++counted.timers;
    }
    return counted;
}

TEST(CancellationTokenTest, CancellingAnyCopyCancelsAllAndNotifiesOnce)
{
    CancellationToken token;
    const CancellationToken copy = token;
    int notifications = 0;
    QObject::connect(token.notifier(), &CancellationNotifier::cancelled, [&] { ++notifications; });

    EXPECT_FALSE(token.isCancelled());
    copy.cancel();
    copy.cancel();
    token.cancel();

    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(CancellationToken().isCancelled()) << "a new token shares nothing with older ones";
}

TEST(CancellationTokenTest, LastCopyReleasedOnAnotherThreadDeletesTheNotifierOnItsOwnThread)
{
    QPointer<CancellationNotifier> notifier;
    {
        CancellationToken token;
        notifier = token.notifier();
        // Both threads drop their copies in no fixed order, so the last release may fall on the
        // worker. The notifier belongs to the main thread and has to be deleted there, which is
        // why the check below spins and does not expect it gone at once.
        std::thread worker([copy = token]() mutable { copy = CancellationToken(); });
        token = CancellationToken();
        worker.join();
    }
    EXPECT_TRUE(test::spinUntil([&] { return notifier.isNull(); }, 5s));
}

TEST(CancellableSleepTest, EndsAtTheTimer)
{
    int wakeUps = 0;
    auto task = countWakeUps(CancellationToken(), 20ms, &wakeUps);
    EXPECT_EQ(wakeUps, 0);
    EXPECT_TRUE(test::spinUntil([&] { return wakeUps == 1; }, 5s));
}

TEST(CancellableSleepTest, CancelEndsALongSleepFromTheEventLoop)
{
    CancellationToken token;
    int wakeUps = 0;
    auto task = countWakeUps(token, 1h, &wakeUps);

    token.cancel();
    EXPECT_EQ(wakeUps, 0) << "the sleeper must not run inside cancel()";
    EXPECT_TRUE(test::spinUntil([&] { return wakeUps == 1; }, 5s));
}

TEST(CancellableSleepTest, ReturnsWithoutSuspendingWhenAlreadyCancelledOrNotPositive)
{
    CancellationToken cancelled;
    cancelled.cancel();
    struct Row {
        CancellationToken token;
        std::chrono::milliseconds duration;
    };
    for (const Row &row : {Row{cancelled, 1h}, Row{CancellationToken(), 0ms}, Row{CancellationToken(), -5ms}}) {
        int wakeUps = 0;
        // Nothing spins here: the counter must be 1 as soon as the call returns, which holds only
        // if the sleep did not suspend.
        auto task = countWakeUps(row.token, row.duration, &wakeUps);
        EXPECT_EQ(wakeUps, 1) << row.duration.count() << " ms";
    }
}

TEST(CancellableSleepTest, CancelAfterTheTimerFiredDoesNotResumeAgain)
{
    CancellationToken token;
    int wakeUps = 0;
    auto task = countWakeUps(token, 10ms, &wakeUps);
    ASSERT_TRUE(test::spinUntil([&] { return wakeUps == 1; }, 5s));

    token.cancel();
    // Gives a wrong second wake-up time to arrive before the count is checked.
    test::spinFor(50ms);
    EXPECT_EQ(wakeUps, 1);
}

TEST(CancellableSleepTest, WaitsOnAKernelTimerAndClosesItWhenCancelled)
{
    const Descriptors before = openDescriptors();
    CancellationToken first;
    int wakeUps = 0;
    auto pending = countWakeUps(first, 1h, &wakeUps);
    EXPECT_EQ(openDescriptors().timers, before.timers + 1) << "the wait runs on a timer that counts through suspend";
    first.cancel();
    ASSERT_TRUE(test::spinUntil([&] { return wakeUps == 1; }, 5s));

    std::vector<QCoro::Task<void>> tasks;
    // With the first sleep these make 201 wake-ups. One descriptor leaked per cancelled sleep
    // would raise the open count by about 200.
    for (int i = 0; i < 200; ++i) {
        CancellationToken token;
        tasks.push_back(countWakeUps(token, 1h, &wakeUps));
        token.cancel();
    }
    ASSERT_TRUE(test::spinUntil([&] { return wakeUps == 201; }, 10s));

    const Descriptors after = openDescriptors();
    EXPECT_EQ(after.open, before.open);
    EXPECT_EQ(after.timers, before.timers);
}

} // namespace
} // namespace brindlecap
