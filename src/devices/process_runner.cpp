#include "process_runner.h"

#include "background.h"

#include <QProcess>

namespace brindlecap::ProcessRunner {

namespace {

Result runToCompletion(const QString &executable, const QStringList &arguments,
                       const std::optional<QByteArray> &stdinData)
{
    QProcess process;
    if (!stdinData)
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(executable, arguments);
    if (!process.waitForStarted(-1))
        throw LaunchError(process.errorString());
    if (stdinData) {
        // Buffered: waitForFinished writes it while it drains both outputs, so
        // a child that fills one pipe before reading never deadlocks the run.
        // A child that stops reading early makes the write fail quietly
        // (QProcess ignores SIGPIPE) and the exit status decides.
        process.write(*stdinData);
        process.closeWriteChannel();
    }
    // A false return with the child still running is not an exit: keep waiting.
    while (!process.waitForFinished(-1) && process.state() != QProcess::NotRunning) {
    }

    Result result{process.readAllStandardOutput(), process.readAllStandardError(), process.exitCode()};
    if (process.exitStatus() == QProcess::CrashExit && result.status == 0)
        result.status = -1;  // ended by a signal is never a success
    if (result.status != 0)
        throw Failure(commandText(executable, arguments), result.status, result.stderrText());
    return result;
}

} // namespace

Failure::Failure(QString command, int status, QString stderrText)
    : Error(command + QStringLiteral(" failed (") + QString::number(status) + QStringLiteral("): ")
            + stderrText.trimmed())
    , command(std::move(command))
    , status(status)
    , stderrText(std::move(stderrText))
{
}

QString commandText(const QString &executable, const QStringList &arguments)
{
    return (QStringList{executable} + arguments).join(QLatin1Char(' '));
}

QCoro::Task<Result> run(QString executable, QStringList arguments, std::optional<QByteArray> stdinData)
{
    // A named job, not a lambda inside the co_await: g++ 12 destroys such a
    // temporary twice when the awaited task throws.
    auto job = [executable, arguments, stdinData] { return runToCompletion(executable, arguments, stdinData); };
    co_return co_await runInBackground(std::move(job));
}

} // namespace brindlecap::ProcessRunner
