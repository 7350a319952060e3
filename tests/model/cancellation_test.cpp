#include "cancellation.h"

#include "spin_until.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
    test::spinFor(50ms);
    EXPECT_EQ(wakeUps, 1);
}

} // namespace
} // namespace brindlecap
