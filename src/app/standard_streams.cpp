/*
 * Loops over ::write until no bytes are left or an error other than EINTR ends it.
 */
#include "standard_streams.h"

#include <cerrno>
#include <unistd.h>

namespace brindlecap {

void writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // If a pipe takes 4 of 10 bytes, the next call starts at offset 4 with 6 left.
        data += written;
        left -= written;
    }
}

void writeStandardOutput(const QByteArray &bytes)
{
    writeAll(STDOUT_FILENO, bytes);
}

void writeStandardError(const QByteArray &bytes)
{
    writeAll(STDERR_FILENO, bytes);
}

} // namespace brindlecap
