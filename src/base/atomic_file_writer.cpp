#include "atomic_file_writer.h"

#include <QByteArrayView>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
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

// When a write in place must have ended, on its own clock; none: never.
struct Deadline {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::chrono::steady_clock::time_point end;

    std::chrono::milliseconds left() const
    {
        return std::chrono::ceil<std::chrono::milliseconds>(end - now());
    }
};

[[noreturn]] void failTooSlow(const QString &path)
{
    throw FileWriteError(path, QStringLiteral("the program reading it did not take the data in time"));
}

void writeAll(const QString &path, int fd, const QByteArray &bytes, const std::optional<Deadline> &deadline = {})
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // Checked before every write, not only when the reader stalls: one
        // that takes a little now and then never stalls for long, yet can
        // keep the writer for minutes.
        if (deadline && deadline->left().count() <= 0)
            failTooSlow(path);
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count >= 0) {
            written += count;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || !deadline)
            fail(path, errno);
        const std::chrono::milliseconds left = deadline->left();
        if (left.count() <= 0)
            failTooSlow(path);
        pollfd writable{fd, POLLOUT, 0};
        const int ready = ::poll(&writable, 1, int(std::min<std::chrono::milliseconds::rep>(left.count(), INT_MAX)));
        if (ready == 0)
            failTooSlow(path);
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
    std::optional<Deadline> deadline;
    if (!options.waitForReader) {
        auto now = options.clock ? options.clock : [] { return std::chrono::steady_clock::now(); };
        const auto end = now() + options.readerDeadline;
        deadline = Deadline{std::move(now), end};
    }
    writeAll(path, file.get(), bytes, deadline);
    if (file.close() != 0)
        fail(path, errno);
}

QByteArray folderOf(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
}

QByteArray fileNameOf(const QByteArray &target)
{
    return target.mid(target.lastIndexOf('/') + 1);
}

// A hidden name beside the target: ".<name>.<hex>.tmp", the hex part being
// one to eight lower-case digits.
QByteArray temporaryName(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + '.' + fileNameOf(target) + '.'
        + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
}

bool isTemporaryNameOf(QByteArrayView entry, QByteArrayView name)
{
    constexpr QByteArrayView suffix(".tmp");
    if (entry.size() < name.size() + 3 + suffix.size() || !entry.startsWith('.') || !entry.endsWith(suffix))
        return false;
    entry = entry.sliced(1, entry.size() - 1 - suffix.size());
    if (!entry.startsWith(name) || entry.at(name.size()) != '.')
        return false;
    const QByteArrayView hex = entry.sliced(name.size() + 1);
    if (hex.isEmpty() || hex.size() > 8)
        return false;
    return std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The lock that tells a live writer's temporary file from an abandoned one.
// It waits only while another writer looks the file over (see below). A file
// system without locks leaves the file unlocked, and such a file system lets
// nobody remove it either.
void holdAsWriter(int fd)
{
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// A writer of the named kind creates its file empty and locks it a moment
// later; an empty file as new as this may be in that moment.
constexpr time_t freshSeconds = 60;

void removeIfAbandoned(int folder, const char *name)
{
    // Not followed and never waited on: anything but a regular file is left.
    const Descriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    if (status.st_size == 0 && std::time(nullptr) - status.st_mtime < freshSeconds)
        return;
    // The name still leads to the file locked: a writer's new file cannot
    // take a name that is in use, so nothing else is removed below.
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != status.st_dev
        || named.st_ino != status.st_ino)
        return;
    ::unlinkat(folder, name, 0);
}

// Leftovers of writes that died between linking the new file and renaming it,
// or in the middle of a named write. Best effort: the write that follows
// reports whatever is wrong with the folder.
void removeLeftovers(const QByteArray &target)
{
    const int folder = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    DIR *listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    const QByteArray name = fileNameOf(target);
    while (const dirent *entry = ::readdir(listing)) {
        if (isTemporaryNameOf(QByteArrayView(entry->d_name), name))
            removeIfAbandoned(folder, entry->d_name);
    }
    ::closedir(listing);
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
    // Locked before it has a name, so no other writer ever takes it for
    // a leftover.
    holdAsWriter(file.get());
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
    // The lock lasts while any descriptor of the file is open: this one
    // keeps it through the rename, after the close that reports errors.
    const Descriptor lock(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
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
    holdAsWriter(file.get());
    const Descriptor lock(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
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
    removeLeftovers(target);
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
            throw NotARegularFileError(path);
        writeInPlace(path, encoded, bytes, options);
    };
    if (!S_ISREG(status.st_mode))
        return refuseOrWriteInPlace();

    // The links' text must lead to the file that was opened. /dev/stdout
    // and other links under /proc name a pipe or a deleted file by a text
    // that is no path; such a file is written through the link instead.
    // Without a link there is nothing to compare, and another process that
    // replaced the file since the look above is no reason to refuse.
    const QByteArray target = followLinks(path, encoded);
    struct stat targetStatus {};
    if (target != encoded
        && (::stat(target.constData(), &targetStatus) != 0 || targetStatus.st_dev != status.st_dev
            || targetStatus.st_ino != status.st_ino))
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
