#include "state_file_writer.h"

#include "spin_until.h"

#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace brindlecap;

namespace {

// Saves of one file must land in the order they were asked for, or an older
// history could replace a newer one.
TEST(StateFileWriter, RunsJobsOneAtATimeInOrderOffTheCallingThread)
{
    QMutex mutex;
    QList<int> order;
    std::atomic<int> running = 0;
    std::atomic<int> overlapped = 0;
    std::atomic<bool> onCaller = false;
    const Qt::HANDLE caller = QThread::currentThreadId();
    QList<QFuture<void>> futures;
    for (int i = 0; i < 20; ++i) {
        futures << writeStateFile([&, i] {
            if (running.fetch_add(1) > 0)
                ++overlapped;
            if (QThread::currentThreadId() == caller)
                onCaller = true;
            // Early jobs take longest, so a second thread would finish them late.
            std::this_thread::sleep_for(std::chrono::milliseconds(i < 3 ? 20 : 1));
            {
                const QMutexLocker lock(&mutex);
                order << i;
            }
            --running;
        });
    }
    ASSERT_TRUE(test::spinUntil([&] { return futures.last().isFinished(); }));
    QList<int> expected;
    for (int i = 0; i < 20; ++i)
        expected << i;
    const QMutexLocker lock(&mutex);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(overlapped, 0);
    EXPECT_FALSE(onCaller);
}

TEST(StateFileWriter, AFailedJobFinishesAndLeavesTheNextOneToRun)
{
    std::atomic<bool> ranNext = false;
    const QFuture<void> failed = writeStateFile([] { throw std::runtime_error("disk full"); });
    const QFuture<void> next = writeStateFile([&] { ranNext = true; });
    ASSERT_TRUE(test::spinUntil([&] { return next.isFinished(); }));
    EXPECT_TRUE(failed.isFinished());
    EXPECT_TRUE(ranNext);
}

} // namespace
