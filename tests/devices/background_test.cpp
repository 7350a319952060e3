/*
 * Checks what runInBackground promises a coroutine that awaits it: the job runs on another thread,
 * the coroutine resumes on its own, and a value or an exception comes back intact. The small
 * coroutines collect what they see and runTask drives them to their end, so that the expectations
 * run in plain test code.
 */
#include "background.h"

#include "error.h"
#include "run_task.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace brindlecap;
using brindlecap::test::runTask;

namespace {

class TestError : public Error
{
public:
    TestError()
        : Error(QStringLiteral("test"))
    {
    }
    QString typeName() const override { return QStringLiteral("TestError"); }
};

struct Threads {
    QThread *job = nullptr;
    QThread *resumed = nullptr;
    int value = 0;
};

QCoro::Task<Threads> valueAndThreads()
{
    Threads threads;
    // The reference stays valid while the job runs, because threads lives in the coroutine's
    // frame, which is kept across the co_await.
    auto job = [&threads] {
        threads.job = QThread::currentThread();
        return 42;
    };
    threads.value = co_await runInBackground(std::move(job));
    threads.resumed = QThread::currentThread();
    co_return threads;
}

TEST(RunInBackground, RunsOnThePoolAndResumesOnTheCallersThread)
{
    const Threads threads = runTask(valueAndThreads());
    EXPECT_EQ(threads.value, 42);
    EXPECT_NE(threads.job, QThread::currentThread());
    EXPECT_EQ(threads.resumed, QThread::currentThread());
}

QCoro::Task<QString> caughtByType()
{
    // The return type is spelled out because a lambda that only throws would be deduced as void.
    auto job = []() -> int { throw TestError(); };
    try {
        co_await runInBackground(std::move(job));
    } catch (const TestError &error) {
        co_return error.typeName();
    }
    // Reached only if nothing was thrown; the empty name then fails the test.
    co_return QString();
}

TEST(RunInBackground, HandsBackTheExceptionWithItsType)
{
    EXPECT_EQ(runTask(caughtByType()), QStringLiteral("TestError"));
}

QCoro::Task<bool> voidJobRan()
{
    auto ran = std::make_shared<bool>(false);
    auto job = [ran] { *ran = true; };
    co_await runInBackground(std::move(job));
    co_return *ran;
}

TEST(RunInBackground, RunsAJobWithoutAValue)
{
    EXPECT_TRUE(runTask(voidJobRan()));
}

TEST(RunInBackground, JobsAreReleasedOnceRun)
{
    // Whatever the job holds is let go of, not kept by the finished call.
    auto held = std::make_shared<int>(1);
    // Watches the value without owning it, so it expires once the job's copy, the last owner, is
    // gone.
    std::weak_ptr<int> watch = held;
    auto job = [held = std::move(held)] { return *held; };
    EXPECT_EQ(runTask(runInBackground(std::move(job))), 1);
    // The result can arrive before the pool's thread has let go of the job, so the check waits for
    // the pool to be idle.
    backgroundPool().waitForDone();
    EXPECT_TRUE(watch.expired());
}

} // namespace
