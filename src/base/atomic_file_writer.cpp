#include "atomic_file_writer.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// Plain system calls rather than QSaveFile: it needs to tell a FIFO from a
// file before opening, choose the new file's mode, and report errno after a
// short write, where QFileDevice leaves "Unknown error". Paths are encoded
// here and never handed to QFile by name, which would take a leading ":" for
// a built-in resource.

namespace brindlecap {

namespace {

enum class Kind { privateFile, userFile };

constexpr int maxLinkHops = 40;
constexpr int maxNameAttempts = 100;

class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // Closes now, so that a failing close (a full disk on NFS) is seen.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

[[noreturn]] void fail(const QString &path, int error)
{
    throw FileWriteError(path, qt_error_string(error));
}

// How long a write may wait for the descriptor to take more; none: without end.
using Patience = std::optional<std::chrono::milliseconds>;

void writeAll(const QString &path, int fd, const QByteArray &bytes, Patience patience = std::nullopt)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count >= 0) {
            written += count;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || !patience)
            fail(path, errno);
        pollfd writable{fd, POLLOUT, 0};
        const int ready = ::poll(&writable, 1, int(patience->count()));
        if (ready == 0)
            throw FileWriteError(path, QStringLiteral("the program reading it stopped taking data"));
        if (ready < 0 && errno != EINTR)
            fail(path, errno);
    }
}

// The path a chain of symbolic links ends at, which may not exist yet.
QByteArray followLinks(const QString &path, QByteArray current)
{
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(current.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t length = ::readlink(current.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            fail(path, errno);
        target.truncate(length);
        const qsizetype slash = current.lastIndexOf('/');
        current = target.startsWith('/') || slash < 0 ? target : current.left(slash + 1) + target;
    }
    fail(path, ELOOP);
}

void writeInPlace(const QString &path, const QByteArray &encoded, const QByteArray &bytes, const UserFileOptions &options)
{
    // Without a reader, opening a FIFO would wait for one; O_NONBLOCK makes it
    // fail at once instead, and makes every later wait a bounded poll.
    const int flags = O_WRONLY | O_TRUNC | O_CLOEXEC | (options.waitForReader ? 0 : O_NONBLOCK);
    Descriptor file(::open(encoded.constData(), flags));
    if (file.get() < 0) {
        if (errno == ENXIO && !options.waitForReader)
            throw FileWriteError(path, QStringLiteral("no program is reading from it"));
        fail(path, errno);
    }
    writeAll(path, file.get(), bytes, options.waitForReader ? Patience() : Patience(options.readerPatience));
    if (file.close() != 0)
        fail(path, errno);
}

QByteArray folderOf(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
}

// A hidden name beside the target: ".<name>.<hex>.tmp".
QByteArray temporaryName(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + '.' + target.mid(slash + 1) + '.'
        + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
}

// Mode, content and sync, in that order, on the new file.
void fill(const QString &path, int fd, const QByteArray &bytes, Kind kind, const struct stat *existing)
{
    // Set explicitly: a umask such as 0277 would leave even the owner unable
    // to write the file next time.
    if (kind == Kind::privateFile && ::fchmod(fd, 0600) != 0)
        fail(path, errno);
    if (kind == Kind::userFile && existing && ::fchmod(fd, existing->st_mode & 07777) != 0)
        fail(path, errno);
    writeAll(path, fd, bytes);
    // On disk before the rename, so a crash cannot leave the new name on an
    // empty file.
    if (::fsync(fd) != 0)
        fail(path, errno);
}

void moveIntoPlace(const QString &path, const QByteArray &temporary, const QByteArray &target)
{
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(path, error);
    }
}

// Through an unnamed file in the target's folder, which disappears with the
// process until it is linked in at the very end. False when the folder's
// file system cannot make one, or the link cannot be made; nothing has
// changed then.
bool replaceThroughUnnamedFile(const QString &path, const QByteArray &target, const QByteArray &bytes, Kind kind,
                               const struct stat *existing)
{
#ifdef O_TMPFILE
    const mode_t mode = kind == Kind::privateFile ? 0600 : 0666;
    Descriptor file(::open(folderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (file.get() < 0) {
        // Kernels and file systems without unnamed files say so in these ways.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return false;
        fail(path, errno);
    }
    fill(path, file.get(), bytes, kind, existing);
    // Linked under a hidden name first: a link cannot replace the old file,
    // and the rename that can is atomic.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
    QByteArray temporary;
    for (int attempt = 0;; ++attempt) {
        if (attempt == maxNameAttempts)
            fail(path, EEXIST);
        temporary = temporaryName(target);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) == 0)
            break;
        // Without /proc the file has no name to link by: the named way then.
        if (errno == ENOENT)
            return false;
        if (errno != EEXIST)
            fail(path, errno);
    }
    if (file.close() != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(path, error);
    }
    moveIntoPlace(path, temporary, target);
    return true;
#else
    Q_UNUSED(path) Q_UNUSED(target) Q_UNUSED(bytes) Q_UNUSED(kind) Q_UNUSED(existing)
    return false;
#endif
}

void replaceThroughNamedFile(const QString &path, const QByteArray &target, const QByteArray &bytes, Kind kind,
                             const struct stat *existing)
{
    // The kernel applies the umask to the mode.
    const mode_t mode = kind == Kind::privateFile ? 0600 : 0666;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        if (attempt == maxNameAttempts)
            fail(path, EEXIST);
        temporary = temporaryName(target);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            fail(path, errno);
    }
    Descriptor file(fd);
    try {
        fill(path, file.get(), bytes, kind, existing);
        if (file.close() != 0)
            fail(path, errno);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    moveIntoPlace(path, temporary, target);
}

void replaceFile(const QString &path, const QByteArray &target, const QByteArray &bytes, Kind kind,
                 const struct stat *existing, Staging staging)
{
    if (staging == Staging::unnamedWherePossible && replaceThroughUnnamedFile(path, target, bytes, kind, existing))
        return;
    replaceThroughNamedFile(path, target, bytes, kind, existing);
}

void writeFile(const QString &path, const QByteArray &bytes, Kind kind, const UserFileOptions &options)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status {};
    if (::stat(encoded.constData(), &status) != 0) {
        if (errno != ENOENT)
            fail(path, errno);
        // Missing, or a link to nothing yet: the link is kept and its
        // target created.
        replaceFile(path, followLinks(path, encoded), bytes, kind, nullptr, options.staging);
        return;
    }

    const auto refuseOrWriteInPlace = [&] {
        if (kind == Kind::privateFile)
            throw FileWriteError(path, QStringLiteral("it is not a regular file"));
        writeInPlace(path, encoded, bytes, options);
    };
    if (!S_ISREG(status.st_mode))
        return refuseOrWriteInPlace();

    // The links' text must lead to the file that was opened. /dev/stdout
    // and other links under /proc name a pipe or a deleted file by a text
    // that is no path; such a file is written through the link instead.
    const QByteArray target = followLinks(path, encoded);
    struct stat targetStatus {};
    if (::stat(target.constData(), &targetStatus) != 0 || targetStatus.st_dev != status.st_dev
        || targetStatus.st_ino != status.st_ino)
        return refuseOrWriteInPlace();
    replaceFile(path, target, bytes, kind, &status, options.staging);
}

} // namespace

void writeFileAtomically(const QString &path, const QByteArray &bytes, Staging staging)
{
    UserFileOptions options;
    options.staging = staging;
    writeFile(path, bytes, Kind::privateFile, options);
}

void writeUserFile(const QString &path, const QByteArray &bytes, const UserFileOptions &options)
{
    writeFile(path, bytes, Kind::userFile, options);
}

} // namespace brindlecap
