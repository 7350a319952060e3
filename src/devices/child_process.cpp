#include "child_process.h"

#include "process_runner.h"

#include <QFile>
#include <QList>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;
};

pid_t spawn(const QString &executable, const QStringList &arguments, const Pipe &out, const Pipe &err,
            const Pipe *in)
{
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, out.writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, err.writeEnd.get(), STDERR_FILENO);
    if (in)
        posix_spawn_file_actions_adddup2(&setup.actions, in->readEnd.get(), STDIN_FILENO);

    // The child starts with default signal handling and nothing blocked, not
    // with this worker thread's mask or our ignored SIGPIPE.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<QByteArray> storage;
    storage.reserve(size_t(arguments.size()) + 1);
    storage.push_back(QFile::encodeName(executable));
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int error = posix_spawn(&pid, storage.front().constData(), &setup.actions, &setup.attributes,
                                  argv.data(), environ);
    if (error != 0)
        throw ProcessRunner::LaunchError(executable + QStringLiteral(": ") + qt_error_string(error));
    return pid;
}

// One output of the child, kept in blocks of fixed size: a single growing
// array would be copied at each doubling, holding old and new at once, and
// double the peak memory of a large output.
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
        if (m_blocks.isEmpty() || m_blocks.last().size() == blockSize)
            m_blocks.append(QByteArray());
        QByteArray &block = m_blocks.last();
        const qsizetype used = block.size();
        const qsizetype room = std::min(blockSize - used, ProcessRunner::maxOutputBytes + 1 - m_size);
        block.resize(used + room);
        const ssize_t count = ::read(fd, block.data() + used, size_t(room));
        block.resize(used + std::max<qsizetype>(count, 0));
        if (count > 0) {
            m_size += count;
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
