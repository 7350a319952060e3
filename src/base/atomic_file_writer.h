#pragma once

#include "error.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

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

// A file of the program's own whose path names something other than a
// regular file (a FIFO, a device, a folder, links followed): it is left as it
// is, since replacing it would destroy what someone put there.
class NotARegularFileError : public FileWriteError
{
public:
    explicit NotARegularFileError(const QString &path)
        : FileWriteError(path, QStringLiteral("it is not a regular file"))
    {
    }

    QString typeName() const override { return QStringLiteral("NotARegularFileError"); }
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
// the umask: it holds what the user keeps about their devices. What the path
// names is looked at on every call, and a target that is not a regular file
// (a FIFO, a device, a folder) is refused with NotARegularFileError and left
// alone. Creates no folders.
//
// Every replacement first removes the hidden temporary files that writes of
// the same target by processes that died midway left beside it: regular
// files named exactly ".<name>.<hex>.tmp" that no live writer holds. A writer
// holds its temporary file's lock from before the file has its name until the
// rename.
void writeFileAtomically(const QString &path, const QByteArray &bytes,
                         Staging staging = Staging::unnamedWherePossible);

// The longest a write in place that must not wait (see UserFileOptions) may
// take in all: a few seconds, which a reader that keeps up needs for far more
// than any dump, and which a window can be frozen for without the user
// thinking it hung.
inline constexpr std::chrono::milliseconds maxReaderTime = std::chrono::seconds(5);

struct UserFileOptions {
    // Whether a write in place may wait on the program at the other end for
    // as long as it takes, as a command in a pipeline does. Off, a FIFO
    // without a reader fails at once, and a reader that has not taken
    // everything within `readerDeadline` of the start fails the write,
    // however little it stalls each time: a window must never freeze on it.
    bool waitForReader = true;
    std::chrono::milliseconds readerDeadline = maxReaderTime;
    // The clock the deadline is measured on; null: the steady clock. Tests
    // move their own.
    std::function<std::chrono::steady_clock::time_point()> clock;
    Staging staging = Staging::unnamedWherePossible;
};

// For a file the user named, such as an export. A regular file, or none, is
// replaced as writeFileAtomically does, but keeps the old file's permission
// bits (a new file gets the umask's). Anything else (a FIFO, /dev/stdout, a
// terminal) cannot be replaced and is written in place.
void writeUserFile(const QString &path, const QByteArray &bytes, const UserFileOptions &options = {});

} // namespace brindlecap
