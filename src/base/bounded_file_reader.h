#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace brindlecap {

// The contents of a regular file of at most maxBytes, or nullopt. Folders,
// FIFOs and devices are refused without blocking, and a file that grows past
// the limit while it is read is refused too.
std::optional<QByteArray> readBoundedRegularFile(const QString &path, qint64 maxBytes = 16 * 1024 * 1024);

} // namespace brindlecap
