#include "bounded_file_reader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlecap {

namespace {

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::optional<QByteArray> readBoundedRegularFile(const QString &path, qint64 maxBytes)
{
    // A NUL would cut the path short: another file would be read.
    const QByteArray name = QFile::encodeName(path);
    if (maxBytes < 0 || name.contains('\0'))
        return std::nullopt;
    // Opening a device may act on it, so only a regular file is opened.
    struct stat status {};
    if (::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;

    // The path may be swapped for a FIFO after the check: O_NONBLOCK keeps
    // the open from waiting for a writer, and fstat decides on what was opened.
    const FileDescriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;

    // One byte past the limit tells a file that grew since the check.
    const qint64 wanted = maxBytes < std::numeric_limits<qint64>::max() ? maxBytes + 1 : maxBytes;
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(wanted, status.st_size + 1)));
    qint64 total = 0;
    while (total < wanted) {
        if (total == bytes.size())
            bytes.resize(qsizetype(std::min<qint64>(wanted, total * 2 + 4096)));
        const ssize_t count = ::read(file.get(), bytes.data() + total, size_t(bytes.size() - total));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (count == 0)
            break;
        total += count;
        // A short read that ends where fstat said the file ends is its end:
        // asking again would only return nothing.
        if (total == status.st_size && total < bytes.size())
            break;
    }
    if (total > maxBytes)
        return std::nullopt;
    bytes.truncate(qsizetype(total));
    return bytes;
}

} // namespace brindlecap
