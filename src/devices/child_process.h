#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlecap {

// What a child wrote and how it ended.
struct ChildOutcome {
    QByteArray stdoutBytes;
    QByteArray stderrBytes;
    // The exit status, or the number of the signal that ended the child.
    int status = 0;
};

// Starts `executable` (a path, no shell, no search) with the arguments and
// blocks until both of its outputs are at their end and it has exited. An
// output stays open while anything the child started still holds it, and all
// of it is wanted, so the wait is for the pipes, not only for the exit. With
// stdinData the child reads exactly those bytes, written while its outputs
// are drained; without it the child reads our standard input. Throws
// ProcessRunner::LaunchError when the child cannot be started, and kills it
// and throws ProcessRunner::OutputTooLarge once one output passes
// ProcessRunner::maxOutputBytes.
ChildOutcome runChildToEnd(const QString &executable, const QStringList &arguments,
                           const std::optional<QByteArray> &stdinData);

} // namespace brindlecap
