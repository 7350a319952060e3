/*
 * Runs real child processes through ProcessRunner and checks what comes back: both outputs, the
 * exit status, or one of the errors for a failed, unstartable or too talkative child. Most tests
 * pass a small script to runShell() or expectFailure(), which drive the coroutine to its end.
 * StdinPipe swaps the test process's own standard input, because a run without input lets the
 * child read that. Some tests read Linux's /proc, either in the child for its signal masks or in
 * this process for its memory use.
 */
#include "process_runner.h"

#include "case_name.h"
#include "qt_print.h"
#include "run_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <ostream>
#include <vector>

using namespace brindlecap;
using brindlecap::test::runTask;

namespace {

// No input and empty input are different requests: nullopt lets the child inherit our standard
// input, while an empty array gives it an input that ends at once.
ProcessRunner::Result runShell(const QString &script, std::optional<QByteArray> input = std::nullopt)
{
    return runTask(ProcessRunner::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, input));
}

// Returns the caught error so that the caller can check its fields. An exception of an unrelated
// type passes through and fails the test.
ProcessRunner::Failure expectFailure(const QString &script, std::optional<QByteArray> input = std::nullopt)
{
    try {
        runShell(script, input);
    } catch (const ProcessRunner::Failure &failure) {
        return failure;
    }
    ADD_FAILURE() << "no Failure for: " << script.toStdString();
    // Lets the caller go on after the failure is recorded; its own checks then compare against
    // these empty values.
    return ProcessRunner::Failure({}, 0, {});
}

// Within a block of 4096 bytes the values repeat every 256, and each new block is shifted by one:
// byte 0 is 0, byte 1 is 131 and byte 4096 is 1. A lost or swapped neighbouring block therefore
// changes the data, which a constant fill would not show.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 4096) & 0xff);
    return bytes;
}

// Puts a pipe in place of our own standard input for the test's lifetime.
class StdinPipe
{
public:
    StdinPipe()
    {
        // The original has to be saved before dup2 overwrites descriptor 0, as the destructor
        // restores it from here.
        m_savedStdin = dup(STDIN_FILENO);
        int fds[2];
        // Close-on-exec, so children never hold the write end and always see
        // the end of input once the test closes it.
        if (pipe2(fds, O_CLOEXEC) != 0)
            ADD_FAILURE() << "pipe2 failed";
        // The duplicate does not carry close-on-exec, so children can inherit descriptor 0
        // although the pipe was opened with that flag. The first read descriptor is then surplus
        // and is closed.
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        m_writeEnd = fds[1];
    }
    ~StdinPipe()
    {
        // Closed first, so a child still reading this pipe sees its end. The dup2 that follows
        // also closes the pipe's read end on descriptor 0.
        closeWriteEnd();
        dup2(m_savedStdin, STDIN_FILENO);
        close(m_savedStdin);
    }
    // Nothing may be reading yet, so the bytes have to fit into the pipe's buffer or this call
    // would block. The tests write one short line.
    void write(const QByteArray &bytes) { ASSERT_EQ(::write(m_writeEnd, bytes.constData(), bytes.size()), bytes.size()); }
    // May be called more than once: the descriptor is set to -1, so the destructor does not close
    // a number that may since belong to another file.
    void closeWriteEnd()
    {
        if (m_writeEnd >= 0)
            close(m_writeEnd);
        m_writeEnd = -1;
    }

private:
    int m_savedStdin = -1;
    int m_writeEnd = -1;
};

struct SuccessCase {
    std::string name;
    QString script;
    QByteArray stdoutBytes;
    QByteArray stderrBytes;
};

void PrintTo(const SuccessCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProcessRunnerSuccess : public testing::TestWithParam<SuccessCase>
{
};

TEST_P(ProcessRunnerSuccess, HandsBackBothOutputs)
{
    const auto &c = GetParam();
    const auto result = runShell(c.script);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.stdoutBytes, c.stdoutBytes);
    EXPECT_EQ(result.stderrBytes, c.stderrBytes);
}

// The large case writes 300000 bytes to each stream, against the 65536 a Linux pipe holds by
// default. The child can finish only if both streams are read while it runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessRunnerSuccess,
    testing::Values(SuccessCase{"silent exit 0", "exit 0", "", ""},
                    SuccessCase{"both streams kept apart", "printf out; printf err >&2", "out", "err"},
                    // A child that writes more than a pipe holds to both streams.
                    SuccessCase{"large output on both streams",
                                "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2",
                                QByteArray(300000, '\0'), QByteArray(300000, '\0')}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

struct FailureCase {
    std::string name;
    QString script;
    int status;
    QString stderrText;
    QString descriptionEnd;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// The error keeps standard error as it was decoded, while the description shows it trimmed. For "
// two\n lines \n" the description ends in "two\n lines": the blanks at both ends go and those
// inside stay.
class ProcessRunnerFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(ProcessRunnerFailure, DescribesCommandStatusAndTrimmedStderr)
{
    const auto &c = GetParam();
    const auto failure = expectFailure(c.script);
    EXPECT_EQ(failure.status, c.status);
    EXPECT_EQ(failure.stderrText, c.stderrText);
    // The arguments are joined with single blanks and without quotes, so the script follows "-c"
    // unchanged.
    EXPECT_EQ(failure.command, QStringLiteral("/bin/sh -c ") + c.script);
    EXPECT_EQ(failure.description(), failure.command + c.descriptionEnd);
    EXPECT_EQ(failure.typeName(), "Failure");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessRunnerFailure,
    testing::Values(FailureCase{"stderr kept untrimmed", "echo oops >&2; exit 3", 3, "oops\n", " failed (3): oops"},
                    FailureCase{"empty stderr", "exit 1", 1, "", " failed (1): "},
                    FailureCase{"stdout dropped, stderr trimmed both ends", "echo out; printf '  two\\n lines \\n' >&2; exit 7",
                                7, "  two\n lines \n", " failed (7): two\n lines"},
                    FailureCase{"invalid UTF-8 on stderr", "printf 'bad \\377' >&2; exit 2", 2,
                                QStringLiteral("bad \uFFFD"), QStringLiteral(" failed (2): bad \uFFFD")}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(ProcessRunner, ChildKilledBySignalIsAFailure)
{
    const auto failure = expectFailure(QStringLiteral("kill -9 $$"));
    // Only a non-zero status is required, so the test does not fix which number stands for a
    // signal.
    EXPECT_NE(failure.status, 0);
}

TEST(ProcessRunner, OutputOfWhatTheChildLeftRunningIsWaitedFor)
{
    // The tool exits at once; a process it started still holds both outputs
    // and writes to them later. Everything written belongs to the result.
    const auto result = runShell(QStringLiteral("echo a; (sleep 0.3; echo b; echo e >&2) & exit 0"));
    EXPECT_EQ(result.stdoutBytes, "a\nb\n");
    EXPECT_EQ(result.stderrBytes, "e\n");
}

TEST(ProcessRunner, ChildStartsWithBrokenPipesEndingIt)
{
    // We ignore SIGPIPE ourselves; a child must not inherit that, or a tool
    // writing into a closed pipe would not end the way it expects.
    const auto result = runShell(QStringLiteral("grep '^SigIgn:' /proc/self/status"));
    // The line has the form "SigIgn:", a tab and a hex mask, so the number is what follows the
    // tab.
    const QByteArray mask = result.stdoutBytes.mid(result.stdoutBytes.indexOf('\t') + 1).trimmed();
    bool ok = false;
    const qulonglong ignored = mask.toULongLong(&ok, 16);
    ASSERT_TRUE(ok) << result.stdoutBytes.toStdString();
    // Signal n is bit n - 1 of the mask. SIGPIPE is 13 on Linux, so the bit tested is 0x1000.
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u);
}

TEST(ProcessRunner, ChildStartsWithNoSignalBlocked)
{
    // Every signal is blocked around the start; the child must not keep that.
    const auto result = runShell(QStringLiteral("grep '^SigBlk:' /proc/self/status"));
    const QByteArray mask = result.stdoutBytes.mid(result.stdoutBytes.indexOf('\t') + 1).trimmed();
    bool ok = false;
    EXPECT_EQ(mask.toULongLong(&ok, 16), 0u) << result.stdoutBytes.toStdString();
    // The conversion also returns 0 when it fails, so the zero above proves nothing without this
    // check.
    EXPECT_TRUE(ok);
}

// In kB, from /proc/self/status; -1 when absent.
qint64 statusKilobytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon is part of the match, so a field whose name merely begins with the same
        // letters is passed over. From "VmRSS:   1234 kB" the trimmed rest is split at the blank
        // and gives 1234.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

struct EndlessOutputCase {
    std::string name;
    QString script;

    friend void PrintTo(const EndlessOutputCase &c, std::ostream *os) { *os << c.name; }
};

class EndlessOutput : public ::testing::TestWithParam<EndlessOutputCase> {};

TEST_P(EndlessOutput, KillsTheChildPastTheCapWithoutHoldingMore)
{
    // Resets the peak to what is resident now, so earlier tests do not count.
    {
        // The inner block matters: leaving it closes the file and so flushes the buffered write
        // before the memory is measured.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    const qint64 residentBefore = statusKilobytes("VmRSS");

    try {
        runShell(GetParam().script);
        ADD_FAILURE() << "no error";
    } catch (const ProcessRunner::OutputTooLarge &error) {
        EXPECT_EQ(error.description(), QStringLiteral("/bin/sh -c ") + GetParam().script
                                           + QStringLiteral(" wrote more than 64 MiB"));
        EXPECT_EQ(error.typeName(), "OutputTooLarge");
    }

    const qint64 peak = statusKilobytes("VmHWM");
    // Guards the comparison below, which a -1 for a missing field would pass without having
    // measured anything.
    ASSERT_GT(peak, 0);
    // Allows the capped output plus 32 MiB for everything else. With the cap at the 64 MiB named
    // in the message, that is 96 MiB or 98304 kB of growth.
    EXPECT_LT(peak - residentBefore, (ProcessRunner::maxOutputBytes + 32 * 1024 * 1024) / 1024)
        << "peak " << peak << " kB, before " << residentBefore << " kB";
}

// With exec the shell becomes cat, so the writer is the child itself. In the last case the shell
// exits with 0 while cat runs on in the background, so the cap has to apply to the open output and
// not just to a living child.
INSTANTIATE_TEST_SUITE_P(
    ProcessRunner, EndlessOutput,
    ::testing::Values(EndlessOutputCase{"standard output", QStringLiteral("exec cat /dev/zero")},
                      EndlessOutputCase{"standard error", QStringLiteral("exec cat /dev/zero >&2")},
                      EndlessOutputCase{"from a process the tool left running",
                                        QStringLiteral("(cat /dev/zero &); exit 0")}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// The cap itself is still allowed; only output beyond it is an error.
TEST(ProcessRunner, OutputOfExactlyTheCapIsKept)
{
    const auto result = runShell(QStringLiteral("head -c %1 /dev/zero").arg(ProcessRunner::maxOutputBytes));
    EXPECT_EQ(result.stdoutBytes.size(), ProcessRunner::maxOutputBytes);
}

TEST(ProcessRunner, InvalidUtf8DecodesWithReplacementCharacters)
{
    const auto result = runShell(QStringLiteral("printf 'a\\377\\376b'"));
    // The literal is split because a hex escape takes every hex digit that follows, and "\xfeb"
    // would be read as one character.
    EXPECT_EQ(result.stdoutBytes, QByteArray("a\xff\xfe" "b"));
    EXPECT_EQ(result.stdoutText(), QStringLiteral("a\uFFFD\uFFFDb"));
}

TEST(ProcessRunner, ChildThatCannotStartThrowsLaunchErrorNotFailure)
{
    QTemporaryDir dir;
    // The file is a valid script, but QFile creates it without the execute permission. It
    // therefore exists and still cannot be started, unlike the first path in the loop.
    const QString notExecutable = dir.filePath(QStringLiteral("tool"));
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();

    for (const QString &path : {QStringLiteral("/nonexistent/bin/xcrun"), notExecutable}) {
        SCOPED_TRACE(path.toStdString());
        try {
            runTask(ProcessRunner::run(path, {QStringLiteral("simctl")}));
            ADD_FAILURE() << "no error";
        } catch (const ProcessRunner::LaunchError &error) {
            EXPECT_FALSE(error.description().isEmpty());
            EXPECT_EQ(error.typeName(), "LaunchError");
        } catch (const ProcessRunner::Failure &failure) {
            ADD_FAILURE() << "Failure instead of LaunchError: " << failure.what();
        }
    }
}

TEST(ProcessRunner, CommandTextIsUnquoted)
{
    // du fails on a missing path; the command names the path with its blank as is.
    try {
        runTask(ProcessRunner::run(QStringLiteral("/usr/bin/du"), {QStringLiteral("-sk"), QStringLiteral("/nonexistent/a b")}));
        ADD_FAILURE() << "du succeeded";
    } catch (const ProcessRunner::Failure &failure) {
        EXPECT_EQ(failure.command, "/usr/bin/du -sk /nonexistent/a b");
        EXPECT_TRUE(failure.description().startsWith("/usr/bin/du -sk /nonexistent/a b failed ("));
    }
}

// cat writes back what it reads, and 8 MiB is far more than the pipes hold. Writing all the input
// before reading any output would leave both sides waiting for each other.
TEST(ProcessRunner, LargeStdinIsWrittenWhileOutputIsDrained)
{
    const QByteArray input = patternBytes(8 * 1024 * 1024);
    const auto result = runShell(QStringLiteral("cat"), input);
    EXPECT_EQ(result.stdoutBytes.size(), input.size());
    // Compared as a plain condition so that a mismatch does not print megabytes of bytes.
    EXPECT_TRUE(result.stdoutBytes == input);
}

// The child exits with most of its input unread, so writing the rest meets a closed pipe. That
// must not hide the child's own status, be it success or failure.
TEST(ProcessRunner, ChildThatIgnoresItsStdinEndsWithItsOwnStatus)
{
    const QByteArray input = patternBytes(8 * 1024 * 1024);
    EXPECT_EQ(runShell(QStringLiteral("exit 0"), input).status, 0);
    EXPECT_EQ(expectFailure(QStringLiteral("exit 5"), input).status, 5);
}

TEST(ProcessRunner, EmptyStdinIsGivenAndClosed)
{
    // Given but empty is not "absent": the child must see the end of input
    // rather than our own standard input.
    StdinPipe ours;
    // Puts something into our standard input that must not show up: a child that inherited it
    // would print this line.
    ours.write("ours\n");
    EXPECT_EQ(runShell(QStringLiteral("cat"), QByteArray()).stdoutBytes, "");
}

TEST(ProcessRunner, WithoutStdinTheChildReadsOurs)
{
    StdinPipe ours;
    ours.write("from our stdin\n");
    // Without this cat would wait for more input and the run would not end.
    ours.closeWriteEnd();
    EXPECT_EQ(runShell(QStringLiteral("cat")).stdoutBytes, "from our stdin\n");
}

// Takes the script by value, so the text lives in the coroutine's own frame while it is suspended.
// A result of 0 means that no Failure was thrown.
QCoro::Task<int> statusCaughtInsideCoroutine(QString script)
{
    // Named locals only (docs/named-tasks-before-co_await.md).
    const QString shell = QStringLiteral("/bin/sh");
    const QStringList arguments{QStringLiteral("-c"), script};
    try {
        co_await ProcessRunner::run(shell, arguments);
    } catch (const ProcessRunner::Failure &failure) {
        co_return failure.status;
    }
    co_return 0;
}

TEST(ProcessRunner, FailureIsCaughtByTypeAfterCoAwait)
{
    EXPECT_EQ(runTask(statusCaughtInsideCoroutine(QStringLiteral("exit 4"))), 4);
}

TEST(ProcessRunner, HungToolsDoNotStarveOtherRuns)
{
    // More blocked children than a machine-sized pool has threads: each waits
    // on our standard input until the test closes it.
    StdinPipe ours;
    // A QCoro task starts running when it is created, so the twelve children are under way before
    // any of them is awaited.
    std::vector<QCoro::Task<ProcessRunner::Result>> blocked;
    for (int i = 0; i < 12; ++i)
        blocked.push_back(ProcessRunner::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cat")}));

    // Has to finish while all twelve are still waiting. Were the blocked runs to use up the
    // threads this one needs, it would hang here.
    EXPECT_EQ(runShell(QStringLiteral("echo done")).stdoutBytes, "done\n");

    // All the children share this one pipe, so a single close ends the input of each, and every
    // cat then exits with 0.
    ours.closeWriteEnd();
    for (auto &task : blocked)
        EXPECT_EQ(runTask(std::move(task)).status, 0);
}

} // namespace
