#include "atomic_file_writer.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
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

void writeAll(const QString &path, int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(path, errno);
        }
        written += count;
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

void writeInPlace(const QString &path, const QByteArray &encoded, const QByteArray &bytes)
{
    Descriptor file(::open(encoded.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (file.get() < 0)
        fail(path, errno);
    writeAll(path, file.get(), bytes);
    if (file.close() != 0)
        fail(path, errno);
}

// A new file next to the target; the kernel applies the umask to `mode`.
int createTemporary(const QString &path, const QByteArray &target, mode_t mode, QByteArray &name)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1);
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        name = folder + '.' + base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            fail(path, errno);
    }
    fail(path, EEXIST);
}

void replaceFile(const QString &path, const QByteArray &target, const QByteArray &bytes, Kind kind,
                 const struct stat *existing)
{
    QByteArray temporary;
    Descriptor file(createTemporary(path, target, kind == Kind::privateFile ? 0600 : 0666, temporary));
    try {
        // Set explicitly: a umask such as 0277 would leave even the owner
        // unable to write the file next time.
        if (kind == Kind::privateFile && ::fchmod(file.get(), 0600) != 0)
            fail(path, errno);
        if (kind == Kind::userFile && existing && ::fchmod(file.get(), existing->st_mode & 07777) != 0)
            fail(path, errno);
        writeAll(path, file.get(), bytes);
        // On disk before the rename, so a crash cannot leave the new name
        // on an empty file.
        if (::fsync(file.get()) != 0)
            fail(path, errno);
        if (file.close() != 0)
            fail(path, errno);
        if (::rename(temporary.constData(), target.constData()) != 0)
            fail(path, errno);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
}

void writeFile(const QString &path, const QByteArray &bytes, Kind kind)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status {};
    if (::stat(encoded.constData(), &status) != 0) {
        if (errno != ENOENT)
            fail(path, errno);
        // Missing, or a link to nothing yet: the link is kept and its
        // target created.
        replaceFile(path, followLinks(path, encoded), bytes, kind, nullptr);
        return;
    }

    const auto refuseOrWriteInPlace = [&] {
        if (kind == Kind::privateFile)
            throw FileWriteError(path, QStringLiteral("it is not a regular file"));
        writeInPlace(path, encoded, bytes);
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
    replaceFile(path, target, bytes, kind, &status);
}

} // namespace

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    writeFile(path, bytes, Kind::privateFile);
}

void writeUserFile(const QString &path, const QByteArray &bytes)
{
    writeFile(path, bytes, Kind::userFile);
}

} // namespace brindlecap
