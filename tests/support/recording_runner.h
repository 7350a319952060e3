#pragma once

#include "process_runner.h"
#include "simulator_tools.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace brindlecap::test {

// One tool run as the code under test asked for it.
struct RecordedCall {
    QString executable;
    QStringList arguments;
    std::optional<QByteArray> stdinData;

    bool operator==(const RecordedCall &) const = default;
};

// What a recorded run answers: output, a non-zero exit or a launch error.
struct ToolReply {
    QByteArray stdoutBytes;
    int status = 0;
    QString stderrText;
    std::optional<QString> launchError;

    static ToolReply output(QByteArray stdoutBytes) { return ToolReply{std::move(stdoutBytes), 0, {}, {}}; }
    static ToolReply failing(int status, QString stderrText = {})
    {
        return ToolReply{{}, status, std::move(stderrText), {}};
    }
    static ToolReply notStarted(QString errorString = QStringLiteral("execvp: No such file or directory"))
    {
        return ToolReply{{}, 0, {}, std::move(errorString)};
    }
};

namespace detail {

// A free coroutine, so that nothing dangles: it owns everything it uses.
inline QCoro::Task<ProcessRunner::Result> replyWith(ToolReply reply, QString command)
{
    if (reply.launchError)
        throw ProcessRunner::LaunchError(*reply.launchError);
    if (reply.status != 0)
        throw ProcessRunner::Failure(command, reply.status, reply.stderrText);
    co_return ProcessRunner::Result{reply.stdoutBytes, {}, 0};
}

} // namespace detail

// Stands in for ProcessRunner::run: records every call and answers it
// through `respond` (empty output by default). Copies of tools() share the
// record, so it survives the copies the code under test makes.
class RecordingRunner
{
public:
    using Responder = std::function<ToolReply(const RecordedCall &)>;

    explicit RecordingRunner(Responder respond = {})
        : m_state(std::make_shared<State>())
    {
        m_state->respond = std::move(respond);
    }

    void setResponder(Responder respond) { m_state->respond = std::move(respond); }
    const QList<RecordedCall> &calls() const { return m_state->calls; }
    void clear() { m_state->calls.clear(); }

    // The simulator tools at their built-in paths, run through this recorder.
    SimulatorTools tools() const
    {
        SimulatorTools tools;
        tools.run = runFunction();
        return tools;
    }

    RunFunction runFunction() const
    {
        return [state = m_state](QString executable, QStringList arguments, std::optional<QByteArray> stdinData) {
            RecordedCall call{executable, arguments, stdinData};
            state->calls.append(call);
            ToolReply reply = state->respond ? state->respond(call) : ToolReply{};
            return detail::replyWith(std::move(reply), ProcessRunner::commandText(executable, arguments));
        };
    }

private:
    struct State {
        QList<RecordedCall> calls;
        Responder respond;
    };
    std::shared_ptr<State> m_state;
};

} // namespace brindlecap::test
