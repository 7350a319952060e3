#include "child_process.h"

#include "process_runner.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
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

// Reads what is there; closes the descriptor at the end of the stream.
void drain(Descriptor &from, QByteArray &into)
{
    std::array<char, 65536> buffer;
    const ssize_t count = ::read(from.get(), buffer.data(), buffer.size());
    if (count > 0)
        into.append(buffer.data(), count);
    else if (count == 0 || (errno != EINTR && errno != EAGAIN))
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

    ChildOutcome outcome;
    qsizetype written = 0;
    while (out.readEnd.isOpen() || err.readEnd.isOpen() || in.writeEnd.isOpen()) {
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
                drain(out.readEnd, outcome.stdoutBytes);
            else if (watched[i].fd == err.readEnd.get())
                drain(err.readEnd, outcome.stderrBytes);
            else if (watched[i].fd == in.writeEnd.get())
                feed(in.writeEnd, *stdinData, written);
        }
    }
    outcome.status = waitForExit(pid);
    return outcome;
}

} // namespace brindlecap
