#pragma once

#include <QByteArray>

namespace brindlecap {

// Writes all the bytes to a file descriptor with ::write, as one call when
// the descriptor takes them at once: no stream buffer and no encoding step,
// so what reaches a pipe is exactly these bytes. Partial writes and EINTR
// continue; any other error drops the rest, since there is nowhere left to
// report it.
void writeAll(int fd, const QByteArray &bytes);

void writeStandardOutput(const QByteArray &bytes);
void writeStandardError(const QByteArray &bytes);

} // namespace brindlecap
