/*
 * Blocking child runs are moved to a background job that a coroutine awaits; an exit status other
 * than 0 becomes an exception, so a returned Result has status 0.
 */
#include "process_runner.h"

#include "background.h"
#include "child_process.h"

namespace brindlecap::ProcessRunner {

namespace {

Result runToCompletion(const QString &executable, const QStringList &arguments,
                       const std::optional<QByteArray> &stdinData)
{
    ChildOutcome outcome = runChildToEnd(executable, arguments, stdinData);
    Result result{std::move(outcome.stdoutBytes), std::move(outcome.stderrBytes), outcome.status};
    // A signal number is also non-zero, so a child ended by signal 9 throws here too, and its
    // standard output is dropped.
    if (result.status != 0)
        throw Failure(commandText(executable, arguments), result.status, result.stderrText());
    return result;
}

} // namespace

// The base is built before the members, so the message reads both strings before they are moved
// from; only the message is trimmed.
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

// Parameters are taken by value because a coroutine's frame keeps copies, where references could
// dangle across the suspension.
QCoro::Task<Result> run(QString executable, QStringList arguments, std::optional<QByteArray> stdinData)
{
    // A named job (docs/named-tasks-before-co_await.md).
    auto job = [executable, arguments, stdinData] { return runToCompletion(executable, arguments, stdinData); };
    co_return co_await runInBackground(std::move(job));
}

} // namespace brindlecap::ProcessRunner
