#include "child_process.h"

#include "build_options.h"
#include "process_runner.h"

#include <QFile>
#include <QList>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#if BRINDLECAP_LINUX_FAST_PATHS
#include <sanitizer/asan_interface.h>
#include <sched.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

extern char **environ;

namespace brindlecap {

namespace {

class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { close(); }

    void reset(int fd)
    {
        close();
        m_fd = fd;
    }
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

struct Pipe {
    Descriptor readEnd;
    Descriptor writeEnd;
};

void openPipe(Pipe &pipe)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw ProcessRunner::LaunchError(QStringLiteral("Could not create a pipe: ") + qt_error_string(errno));
    pipe.readEnd.reset(fds[0]);
    pipe.writeEnd.reset(fds[1]);
}

// A child that stops reading its input must not end this process: writes to
// its pipe then fail with EPIPE instead. (Qt's own process class does the same.)
void ignoreBrokenPipes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
    });
}

// A handler of ours must never run in a child while it shares our memory,
// and SIGPIPE must not keep the ignoring we set for ourselves: these are the
// signals a child starts with at their default. (Signals the C library keeps
// for itself refuse sigaction and are skipped.)
bool startsAtDefault(int signal, const struct sigaction &current)
{
    const bool handled = (current.sa_flags & SA_SIGINFO) != 0
        || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
    return handled || (signal == SIGPIPE && current.sa_handler != SIG_DFL);
}

// The executable and its arguments as exec wants them; `argv` points into
// `storage`.
struct CommandLine {
    std::vector<QByteArray> storage;
    std::vector<char *> argv;

    CommandLine(const QString &executable, const QStringList &arguments)
    {
        storage.reserve(size_t(arguments.size()) + 1);
        storage.push_back(QFile::encodeName(executable));
        for (const QString &argument : arguments)
            storage.push_back(QFile::encodeName(argument));
        argv.reserve(storage.size() + 1);
        for (QByteArray &bytes : storage)
            argv.push_back(bytes.data());
        argv.push_back(nullptr);
    }
    const char *path() const { return storage.front().constData(); }
};

// Which of our descriptors become the child's standard streams.
struct Redirections {
    std::array<std::pair<int, int>, 3> dups{};  // (from, onto), applied in order
    int count = 0;

    Redirections(const Pipe &out, const Pipe &err, const Pipe *in)
    {
        dups[size_t(count++)] = {out.writeEnd.get(), STDOUT_FILENO};
        dups[size_t(count++)] = {err.writeEnd.get(), STDERR_FILENO};
        if (in)
            dups[size_t(count++)] = {in->readEnd.get(), STDIN_FILENO};
    }
};

// Blocks every signal on this thread for its lifetime: until exec the child
// may only take signals the way it will after it.
class AllSignalsBlocked
{
public:
    AllSignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &m_previous);
    }
    ~AllSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked &) = delete;
    AllSignalsBlocked &operator=(const AllSignalsBlocked &) = delete;

private:
    sigset_t m_previous;
};

[[noreturn]] void throwLaunchError(const QString &executable, int error)
{
    throw ProcessRunner::LaunchError(executable + QStringLiteral(": ") + qt_error_string(error));
}

// The portable start, and the only one off Linux or under ThreadSanitizer.
// The C library resets the handled signals itself where its child shares our
// memory; naming them also covers one that forks.
[[maybe_unused]] pid_t startWithPosixSpawn(const QString &executable, const CommandLine &command,
                                           const Redirections &redirections)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A descriptor already in place stays open across exec this way too.
    for (int i = 0; i < redirections.count; ++i)
        posix_spawn_file_actions_adddup2(&actions, redirections.dups[size_t(i)].first,
                                         redirections.dups[size_t(i)].second);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t atDefault;
    sigemptyset(&atDefault);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (signal != SIGKILL && signal != SIGSTOP && ::sigaction(signal, nullptr, &current) == 0
            && startsAtDefault(signal, current))
            sigaddset(&atDefault, signal);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &atDefault);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    int error = 0;
    {
        const AllSignalsBlocked blocked;
        error = ::posix_spawn(&pid, command.path(), &actions, &attributes, command.argv.data(), environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throwLaunchError(executable, error);
    return pid;
}

#if BRINDLECAP_LINUX_FAST_PATHS && !BRINDLECAP_THREAD_SANITIZER

// What the child needs between its start and exec. It shares our memory until
// then, so it reads this in place and leaves its errno here on failure.
struct ChildStart {
    const char *path = nullptr;
    char *const *argv = nullptr;
    char *const *envp = nullptr;
    const Redirections *redirections = nullptr;
    int error = 0;
};

// Runs in the child on a borrowed stack, with every signal blocked. Only
// async-signal-safe calls from here to exec.
int startChild(void *argument)
{
    auto *start = static_cast<ChildStart *>(argument);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP)
            continue;
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0)
            continue;
        if (startsAtDefault(signal, current))
            ::sigaction(signal, &defaults, nullptr);
    }
    for (int i = 0; i < start->redirections->count; ++i) {
        const auto [from, onto] = start->redirections->dups[size_t(i)];
        if (from == onto) {
            // Already in place, but close-on-exec like every pipe end here.
            const int flags = ::fcntl(onto, F_GETFD);
            if (flags < 0 || ::fcntl(onto, F_SETFD, flags & ~FD_CLOEXEC) < 0) {
                start->error = errno;
                ::_exit(127);
            }
        } else if (::dup2(from, onto) != onto) {
            start->error = errno;
            ::_exit(127);
        }
    }
    // The child starts with nothing blocked, not with this worker thread's mask.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(start->path, start->argv, start->envp);
    start->error = errno;
    ::_exit(127);
}

// posix_spawn's way (a child sharing our memory until it execs, this thread
// waiting meanwhile), but with the child's stack lent from this frame. The C
// library maps a fresh stack for every child and unmaps it afterwards, and
// that unmapping makes every processor that ran one of our threads flush its
// address translations: most of what a child cost us besides the kernel's
// own process creation.
pid_t startOnClone(const QString &executable, const CommandLine &command, const Redirections &redirections)
{
    ChildStart start;
    start.path = command.path();
    start.argv = command.argv.data();
    start.envp = environ;
    start.redirections = &redirections;

    alignas(64) std::array<char, 32 * 1024> childStack;
    pid_t pid = -1;
    int cloneError = 0;
    {
        const AllSignalsBlocked blocked;
        pid = ::clone(startChild, childStack.data() + childStack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
        cloneError = errno;
    }
    // Under the address sanitizer the child's frames marked their stack in
    // the shadow memory it shares with us, and exec left the marks behind on
    // what is our stack again. (Nothing without the sanitizer.)
    ASAN_UNPOISON_MEMORY_REGION(childStack.data(), childStack.size());

    const int error = pid < 0 ? cloneError : start.error;
    if (pid > 0 && error != 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (error != 0)
        throwLaunchError(executable, error);
    return pid;
}

#endif

pid_t spawn(const QString &executable, const QStringList &arguments, const Pipe &out, const Pipe &err,
            const Pipe *in)
{
    const CommandLine command(executable, arguments);
    const Redirections redirections(out, err, in);
#if BRINDLECAP_LINUX_FAST_PATHS && !BRINDLECAP_THREAD_SANITIZER
    return startOnClone(executable, command, redirections);
#else
    return startWithPosixSpawn(executable, command, redirections);
#endif
}

// One output of the child, kept in blocks of fixed size: a single growing
// array would be copied at each doubling, holding old and new at once, and
// double the peak memory of a large output. The first block grows as needed,
// since most outputs are a line or two.
class OutputBlocks
{
public:
    static constexpr qsizetype blockSize = 1024 * 1024;

    qsizetype size() const { return m_size; }
    bool withinLimit() const { return m_size <= ProcessRunner::maxOutputBytes; }

    // Reads what is there, never more than one byte past the limit; false at
    // the end of the stream or on an error.
    bool readFrom(int fd)
    {
        // As much as a pipe holds by default, read in one call.
        std::array<char, 64 * 1024> chunk;
        const qsizetype room = std::min<qsizetype>(qsizetype(chunk.size()), ProcessRunner::maxOutputBytes + 1 - m_size);
        const ssize_t count = ::read(fd, chunk.data(), size_t(room));
        if (count > 0) {
            append(chunk.data(), count);
            return true;
        }
        return count < 0 && (errno == EINTR || errno == EAGAIN);
    }

    QByteArray take()
    {
        if (m_blocks.size() == 1) {
            // A short output would otherwise carry a whole block's capacity
            // away with the result.
            QByteArray only = std::exchange(m_blocks.first(), QByteArray());
            only.squeeze();
            return only;
        }
        QByteArray all;
        all.reserve(m_size);
        for (QByteArray &block : m_blocks)
            all.append(std::exchange(block, QByteArray()));
        m_blocks.clear();
        m_size = 0;
        return all;
    }

private:
    void append(const char *data, qsizetype count)
    {
        m_size += count;
        while (count > 0) {
            if (m_blocks.isEmpty() || m_blocks.last().size() == blockSize) {
                m_blocks.append(QByteArray());
                if (m_blocks.size() > 1)
                    m_blocks.last().reserve(blockSize);
            }
            QByteArray &block = m_blocks.last();
            const qsizetype part = std::min(count, blockSize - block.size());
            block.append(data, part);
            data += part;
            count -= part;
        }
    }

    QList<QByteArray> m_blocks;
    qsizetype m_size = 0;
};

// Closes the descriptor at the end of the stream.
void drain(Descriptor &from, OutputBlocks &into)
{
    if (!into.readFrom(from.get()))
        from.close();
}

// Writes what the pipe takes now; closes it when everything is written or the
// child has stopped reading.
void feed(Descriptor &to, const QByteArray &data, qsizetype &written)
{
    if (written < data.size()) {
        const ssize_t count = ::write(to.get(), data.constData() + written, size_t(data.size() - written));
        if (count > 0)
            written += count;
        else if (count < 0 && errno != EINTR && errno != EAGAIN)
            written = data.size();  // the child closed its input; its exit status decides
    }
    if (written >= data.size())
        to.close();
}

int waitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return WTERMSIG(status);
    return -1;
}

} // namespace

ChildOutcome runChildToEnd(const QString &executable, const QStringList &arguments,
                           const std::optional<QByteArray> &stdinData)
{
    ignoreBrokenPipes();
    Pipe out;
    Pipe err;
    Pipe in;
    openPipe(out);
    openPipe(err);
    if (stdinData)
        openPipe(in);

    const pid_t pid = spawn(executable, arguments, out, err, stdinData ? &in : nullptr);
    // Only the child keeps these ends, so the outputs end when it (and
    // whatever it started) closes them.
    out.writeEnd.close();
    err.writeEnd.close();
    in.readEnd.close();
    if (in.writeEnd.isOpen())
        ::fcntl(in.writeEnd.get(), F_SETFL, O_NONBLOCK);

    OutputBlocks stdoutBlocks;
    OutputBlocks stderrBlocks;
    qsizetype written = 0;
    bool withinLimit = true;
    while (withinLimit && (out.readEnd.isOpen() || err.readEnd.isOpen() || in.writeEnd.isOpen())) {
        std::array<pollfd, 3> watched{};
        nfds_t count = 0;
        const auto watch = [&](const Descriptor &descriptor, short events) {
            if (descriptor.isOpen())
                watched[count++] = pollfd{descriptor.get(), events, 0};
        };
        watch(out.readEnd, POLLIN);
        watch(err.readEnd, POLLIN);
        watch(in.writeEnd, POLLOUT);
        if (::poll(watched.data(), count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (watched[i].revents == 0)
                continue;
            if (watched[i].fd == out.readEnd.get())
                drain(out.readEnd, stdoutBlocks);
            else if (watched[i].fd == err.readEnd.get())
                drain(err.readEnd, stderrBlocks);
            else if (watched[i].fd == in.writeEnd.get())
                feed(in.writeEnd, *stdinData, written);
        }
        withinLimit = stdoutBlocks.withinLimit() && stderrBlocks.withinLimit();
    }
    if (!withinLimit) {
        // Whatever the child started loses its readers with our ends and
        // gets EPIPE on its next write.
        ::kill(pid, SIGKILL);
        out.readEnd.close();
        err.readEnd.close();
        in.writeEnd.close();
        waitForExit(pid);
        throw ProcessRunner::OutputTooLarge(ProcessRunner::commandText(executable, arguments));
    }
    ChildOutcome outcome;
    outcome.stdoutBytes = stdoutBlocks.take();
    outcome.stderrBytes = stderrBlocks.take();
    outcome.status = waitForExit(pid);
    return outcome;
}

} // namespace brindlecap
