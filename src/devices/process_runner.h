#pragma once

#include "error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// Runs one outside tool to completion and hands back what it wrote.
namespace brindlecap::ProcessRunner {

// A child that exited with status 0. (`stdout` and `stderr` are C macros,
// hence the longer field names.)
struct Result {
    QByteArray stdoutBytes;
    QByteArray stderrBytes;
    int status = 0;

    // Invalid UTF-8 becomes U+FFFD; decoding never fails.
    QString stdoutText() const { return QString::fromUtf8(stdoutBytes); }
    QString stderrText() const { return QString::fromUtf8(stderrBytes); }
};

// A child that exited with another status, or was ended by a signal. The
// description is what users see for a failed simulator operation.
class Failure : public Error
{
public:
    Failure(QString command, int status, QString stderrText);

    QString typeName() const override { return QStringLiteral("Failure"); }

    // The executable and its arguments joined with single blanks, unquoted.
    QString command;
    int status;
    QString stderrText;
};

// A child that could not be started at all (missing or not executable).
class LaunchError : public Error
{
public:
    explicit LaunchError(QString errorString)
        : Error(std::move(errorString))
    {
    }

    QString typeName() const override { return QStringLiteral("LaunchError"); }
};

// A child that wrote more than maxOutputBytes on one of its outputs. It was
// killed: such output is no answer the program could use, and reading on
// would only fill the memory.
class OutputTooLarge : public Error
{
public:
    explicit OutputTooLarge(const QString &command)
        : Error(command + QStringLiteral(" wrote more than 64 MiB"))
    {
    }

    QString typeName() const override { return QStringLiteral("OutputTooLarge"); }
};

inline constexpr qsizetype maxOutputBytes = 64 * 1024 * 1024;

QString commandText(const QString &executable, const QStringList &arguments);

// Runs `executable` (an absolute path, no shell) on the background pool and
// waits without a time limit. Without stdinData the child reads our own
// standard input. Throws Failure for a non-zero status, LaunchError when the
// child cannot start, OutputTooLarge when it writes too much. Cancelling the awaiting task does not stop the child.
QCoro::Task<Result> run(QString executable, QStringList arguments,
                        std::optional<QByteArray> stdinData = std::nullopt);

} // namespace brindlecap::ProcessRunner
