#pragma once

#include "error.h"

#include <QByteArray>
#include <QString>

#include <chrono>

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

// Where the new content waits until it takes the file's name. An unnamed
// file leaves nothing behind when the process dies mid-write; file systems
// that cannot make one get a hidden ".<name>.<hex>.tmp" beside the target.
// Callers keep the default; namedOnly forces the fallback.
enum class Staging { unnamedWherePossible, namedOnly };

// Replaces the file with `bytes` through a temporary file in the same folder,
// so a reader (or a crash) sees either the old content or the new one, never
// a mix; on failure the old file stays as it was. A symbolic link is followed
// and its target replaced. The file is readable by its owner only, whatever
// the umask: it holds what the user keeps about their devices. A target that
// is not a regular file (a FIFO, a device) is refused. Creates no folders.
void writeFileAtomically(const QString &path, const QByteArray &bytes,
                         Staging staging = Staging::unnamedWherePossible);

struct UserFileOptions {
    // Whether a write in place may wait on the program at the other end for
    // as long as it takes, as a command in a pipeline does. Off, a FIFO
    // without a reader fails at once and a reader that takes nothing for
    // `readerPatience` fails the write: a window must never freeze on it.
    bool waitForReader = true;
    std::chrono::milliseconds readerPatience = std::chrono::seconds(5);
    Staging staging = Staging::unnamedWherePossible;
};

// For a file the user named, such as an export. A regular file, or none, is
// replaced as writeFileAtomically does, but keeps the old file's permission
// bits (a new file gets the umask's). Anything else (a FIFO, /dev/stdout, a
// terminal) cannot be replaced and is written in place.
void writeUserFile(const QString &path, const QByteArray &bytes, const UserFileOptions &options = {});

} // namespace brindlecap
