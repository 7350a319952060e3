#pragma once

#include "error.h"

#include <QByteArray>
#include <QString>

namespace brindlecap {

// A file that could not be written; the description names the file and the
// file system's reason.
class FileWriteError : public Error
{
public:
    FileWriteError(const QString &path, const QString &reason)
        : Error(QStringLiteral("Could not write \"") + path + QStringLiteral("\": ") + reason)
        , m_reason(reason)
    {
    }

    QString typeName() const override { return QStringLiteral("FileWriteError"); }

    // Only the cause ("No space left on device"), for messages that name the
    // file their own way.
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

// Replaces the file with `bytes` through a temporary file in the same folder,
// so a reader (or a crash) sees either the old content or the new one, never
// a mix; on failure the old file stays as it was. A symbolic link is followed
// and its target replaced. The file is readable by its owner only, whatever
// the umask: it holds what the user keeps about their devices. A target that
// is not a regular file (a FIFO, a device) is refused. Creates no folders.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

// For a file the user named, such as an export. A regular file, or none, is
// replaced as writeFileAtomically does, but keeps the old file's permission
// bits (a new file gets the umask's). Anything else (a FIFO, /dev/stdout, a
// terminal) cannot be replaced and is written in place.
void writeUserFile(const QString &path, const QByteArray &bytes);

} // namespace brindlecap
