/*
 * Checks that copies of a CancellationToken share one state and that cancellableSleep() comes back
 * once, by its timer or by a cancel. The sleep tests start countWakeUps(), which runs up to its
 * co_await inside the call, and then turn the event loop with spinUntil() until the counter moves.
 * Snapshots from openDescriptors(), taken before and after, show whether a finished wait has given
 * back what it opened.
 */
#include "cancellation.h"

#include "build_options.h"
#include "spin_until.h"

#include <QFile>
#include <QMap>
#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include <time.h>

using namespace std::chrono_literals;

namespace brindlecap {
namespace {

// Counts how often the sleep came back; a plain coroutine, so nothing it
// touches dangles while it is suspended.
QCoro::Task<void> countWakeUps(CancellationToken token, std::chrono::milliseconds duration, int *wakeUps)
{
    // The counter is written through the pointer after the sleep, so the caller's int has to
    // outlive the coroutine.
    co_await cancellableSleep(std::move(token), duration);
    ++*wakeUps;
}

// The descriptors the process has open, by number, each with what it names.
QMap<int, QString> openDescriptors()
{
    QMap<int, QString> open;
    std::error_code error;
    // The directory being listed is itself an open descriptor and appears in the map. Two
    // snapshots can still be equal, because the kernel hands out the lowest free number each time.
    // With the error_code, a directory that cannot be opened gives an empty map instead of an
    // exception.
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const QString target = QString::fromStdString(std::filesystem::read_symlink(entry.path(), error).string());
        open.insert(QString::fromStdString(entry.path().filename().string()).toInt(), target);
    }
    return open;
}

TEST(CancellationTokenTest, CancellingAnyCopyCancelsAllAndNotifiesOnce)
{
    CancellationToken token;
    const CancellationToken copy = token;
    int notifications = 0;
    // A lambda connected without a receiver object runs directly in the emitting thread, so the
    // count is final when cancel() returns and no event loop is needed.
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
        // The worker and this thread each drop a copy, and either may be the last. If it is the
        // worker, the deletion has to reach the notifier's thread through the event loop, so the
        // check below spins instead of testing right after join().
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
    // Still 0 here, so the call suspended and did not block for the 20 ms.
    EXPECT_EQ(wakeUps, 0);
    EXPECT_TRUE(test::spinUntil([&] { return wakeUps == 1; }, 5s));
}

TEST(CancellableSleepTest, CancelEndsALongSleepFromTheEventLoop)
{
    CancellationToken token;
    int wakeUps = 0;
    // One hour is far beyond the 5 s spin, so only the cancel can end this wait in time.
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
        // No event loop turn lies between the call and this check, so a count of 1 means the
        // coroutine ran to its end inside the call.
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
    // Gives a second resume that the late cancel() might have queued the chance to show up in the
    // count.
    test::flushQueuedEvents();
    EXPECT_EQ(wakeUps, 1);
}

TEST(CancellableSleepTest, CancelledWaitsLeaveNoDescriptorBehind)
{
    const QMap<int, QString> before = openDescriptors();
    int wakeUps = 0;
    // The tasks live past the final comparison, so the descriptors must be released by the end of
    // each wait and not by destroying its task.
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 200; ++i) {
        CancellationToken token;
        tasks.push_back(countWakeUps(token, 1h, &wakeUps));
        token.cancel();
    }
    ASSERT_TRUE(test::spinUntil([&] { return wakeUps == 200; }, 10s));
    EXPECT_EQ(openDescriptors(), before);
}

#if BRINDLECAP_LINUX_FAST_PATHS

// The fields of /proc/self/fdinfo/<fd> that a kernel timer adds.
struct KernelTimer {
    // Both fields start at -1 because 0 is a real clock id and a real number of seconds left.
    int clockId = -1;
    qint64 secondsLeft = -1;
};

// Gives std::nullopt for a descriptor that is closed or has no clockid line. From "it_value:
// (3599, 5)" mid(11) drops everything up to the bracket and the split at the comma leaves 3599.
std::optional<KernelTimer> kernelTimer(int fd)
{
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    if (!info.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<KernelTimer> timer;
    for (const QByteArray &line : info.readAll().split('\n')) {
        if (line.startsWith("clockid:"))
            timer = KernelTimer{line.mid(8).trimmed().toInt(), -1};
        else if (timer && line.startsWith("it_value: ("))
            timer->secondsLeft = line.mid(11).split(',').first().trimmed().toLongLong();
    }
    return timer;
}

TEST(CancellableSleepTest, WaitsOnAKernelTimerOfTheClockThatCountsThroughSuspend)
{
    const QMap<int, QString> before = openDescriptors();
    CancellationToken token;
    int wakeUps = 0;
    auto pending = countWakeUps(token, 1h, &wakeUps);

    QList<KernelTimer> timers;
    const QMap<int, QString> during = openDescriptors();
    // A number missing from the first snapshot reads as a null string and so counts as new. The
    // descriptor of the listing itself may also look new, but it is closed by now and
    // kernelTimer() finds nothing for it.
    for (auto it = during.cbegin(); it != during.cend(); ++it) {
        // The listing's own descriptor may come back as the timer's.
        if (before.value(it.key()) != it.value())
            if (const auto timer = kernelTimer(it.key()))
                timers.append(*timer);
    }
    ASSERT_EQ(timers.size(), 1) << "the wait runs on one kernel timer";
    // A clock that stands still in suspend would stretch a wait over a night.
    EXPECT_EQ(timers.first().clockId, CLOCK_BOOTTIME);
    // The timer was set to 3600 s; the lower bound allows a slow run 100 s and still catches a
    // wrong unit or a missing value of -1.
    EXPECT_GT(timers.first().secondsLeft, 3500);
    EXPECT_LE(timers.first().secondsLeft, 3600);

    token.cancel();
    ASSERT_TRUE(test::spinUntil([&] { return wakeUps == 1; }, 5s));
    EXPECT_EQ(openDescriptors(), before);
}

#endif

} // namespace
} // namespace brindlecap
