#include "child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace brindlecap;

namespace {

std::atomic<pid_t> parentPid{0};
std::atomic<int> handledInParent{0};
std::atomic<int> handledElsewhere{0};

// getpid() asks the kernel each time: in a child that still shares our
// memory it gives the child's number.
void noteSignal()
{
    if (::getpid() == parentPid.load())
        ++handledInParent;
    else
        ++handledElsewhere;
}

void plainHandler(int)
{
    noteSignal();
}

void infoHandler(int, siginfo_t *, void *)
{
    noteSignal();
}

// The children of this process, as its threads report them. Read with a
// descriptor closed on exec, as the runner's own: a child started meanwhile
// must not see it.
std::vector<pid_t> ourChildren()
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const int fd = ::open((task.path() / "children").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        std::string text;
        std::array<char, 4096> chunk;
        ssize_t count = 0;
        while ((count = ::read(fd, chunk.data(), chunk.size())) > 0)
            text.append(chunk.data(), size_t(count));
        ::close(fd);
        std::istringstream list(text);
        pid_t pid = 0;
        while (list >> pid)
            children.push_back(pid);
    }
    return children;
}

// Descriptors this process was given by whoever started it are no concern of
// the runner's: they must not reach the children either.
void markInheritedDescriptorsCloseOnExec()
{
    std::vector<int> open;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        open.push_back(std::stoi(entry.path().filename().string()));
    for (const int fd : open) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (fd > STDERR_FILENO && flags >= 0)
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

TEST(ChildStart, ManyThreadsStartChildrenWhileHandlersChangeAndSignalsArrive)
{
    markInheritedDescriptorsCloseOnExec();
    parentPid = ::getpid();
    handledInParent = 0;
    handledElsewhere = 0;
    // The test handles all three. SIGUSR1 goes to the test only; SIGWINCH
    // and SIGURG also go to the children, which ignore them once their start
    // has put the handlers back to the default.
    const std::array<int, 3> watched{SIGUSR1, SIGWINCH, SIGURG};
    std::array<struct sigaction, 3> saved{};
    for (size_t i = 0; i < watched.size(); ++i)
        ::sigaction(watched[i], nullptr, &saved[i]);
    {
        struct sigaction first {};
        first.sa_handler = plainHandler;
        for (const int signal : watched)
            ::sigaction(signal, &first, nullptr);
    }

    std::atomic<bool> running{true};
    std::thread signaller([&] {
        for (int round = 0; running; ++round) {
            // Both kinds of handler, with and without restarted calls.
            struct sigaction action {};
            if (round % 2 == 0) {
                action.sa_handler = plainHandler;
            } else {
                action.sa_sigaction = infoHandler;
                action.sa_flags = SA_SIGINFO;
            }
            if (round % 3 == 0)
                action.sa_flags |= SA_RESTART;
            for (const int signal : watched)
                ::sigaction(signal, &action, nullptr);
            ::kill(parentPid, SIGUSR1);
            for (const pid_t child : ourChildren()) {
                ::kill(child, SIGWINCH);
                ::kill(child, SIGURG);
            }
            std::this_thread::yield();
        }
    });

    constexpr int threadCount = 4;
    constexpr int runsPerThread = 30;
    std::array<std::vector<std::string>, threadCount> problems;
    std::vector<std::thread> starters;
    for (int t = 0; t < threadCount; ++t) {
        starters.emplace_back([t, &problems] {
            for (int i = 0; i < runsPerThread; ++i) {
                const QString tag = QStringLiteral("%1-%2").arg(t).arg(i);
                const int status = (t + i) % 4;
                const std::optional<QByteArray> input = i % 2 ? std::optional<QByteArray>("input") : std::nullopt;
                try {
                    const ChildOutcome outcome = runChildToEnd(
                        QStringLiteral(CHILD_PROBE_PATH),
                        {QStringLiteral("out-") + tag, QStringLiteral("err-") + tag, QString::number(status)}, input);
                    const QByteArray expectedOut = "out-" + tag.toUtf8() + "\nfds: 0 1 2\n";
                    const QByteArray expectedErr = "err-" + tag.toUtf8() + "\n";
                    if (outcome.stdoutBytes != expectedOut || outcome.stderrBytes != expectedErr
                        || outcome.status != status)
                        problems[size_t(t)].push_back(tag.toStdString() + ": status " + std::to_string(outcome.status)
                                                      + ", out \"" + outcome.stdoutBytes.toStdString() + "\", err \""
                                                      + outcome.stderrBytes.toStdString() + "\"");
                } catch (const std::exception &error) {
                    problems[size_t(t)].push_back(tag.toStdString() + ": " + error.what());
                }
            }
        });
    }
    for (std::thread &starter : starters)
        starter.join();
    running = false;
    signaller.join();

    // Ignoring a signal drops what is still pending of it, so restoring the
    // old dispositions cannot end the test.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (size_t i = 0; i < watched.size(); ++i) {
        ::sigaction(watched[i], &ignore, nullptr);
        ::sigaction(watched[i], &saved[i], nullptr);
    }

    for (const auto &list : problems) {
        for (const std::string &problem : list)
            ADD_FAILURE() << problem;
    }
    EXPECT_EQ(handledElsewhere.load(), 0) << "a handler of ours ran in a child";
    EXPECT_GT(handledInParent.load(), 0) << "no signal reached the test itself";
    siginfo_t waiting{};
    const int waited = ::waitid(P_ALL, 0, &waiting, WEXITED | WNOHANG | WNOWAIT);
    EXPECT_TRUE(waited != 0 || waiting.si_pid == 0) << "child " << waiting.si_pid << " was left a zombie";
}

} // namespace
