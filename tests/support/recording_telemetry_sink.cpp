/*
 * Records calls to a telemetry sink as plain text and properties, whether or not the sink is
 * enabled. The public overrides translate their typed arguments and pass through record(), which
 * stamps the current enabled state; sent() later filters by that stamp.
 */
#include "recording_telemetry_sink.h"

#include "recording_telemetry.h"

namespace brindlecap::test {

namespace {

QString levelName(AppLog::Level level)
{
    switch (level) {
    case AppLog::Level::info: return QStringLiteral("info");
    case AppLog::Level::warning: return QStringLiteral("warning");
    case AppLog::Level::error: return QStringLiteral("error");
    }
    // A value outside the three enumerators is undefined behaviour here, so a new level needs its
    // own case.
    Q_UNREACHABLE();
}

} // namespace

QString RecordingTelemetrySink::Call::line() const
{
    QString text = what + u' ' + name;
    // Without properties the line ends after the name, with no "{}" as compactJson would give.
    if (!properties.isEmpty())
        text += u' ' + compactJson(properties);
    return text;
}

void RecordingTelemetrySink::record(QString what, QString name, TelemetryProperties properties)
{
    m_calls.append(Call{std::move(what), std::move(name), std::move(properties), m_enabled});
}

void RecordingTelemetrySink::capture(const TelemetryEvent &event)
{
    record(QStringLiteral("capture"), event.name(), event.properties());
}

void RecordingTelemetrySink::recordError(const std::exception &error, ErrorContext context)
{
    record(QStringLiteral("recordError"), errorReport(error, context).description(),
           {{QStringLiteral("context"), reportName(context)}});
}

void RecordingTelemetrySink::breadcrumb(Breadcrumb breadcrumb)
{
    record(QStringLiteral("breadcrumb"), text(breadcrumb));
}

void RecordingTelemetrySink::setEnabled(bool enabled)
{
    // Recorded with the state before the call, like every other call.
    record(QStringLiteral("setEnabled"), enabled ? QStringLiteral("true") : QStringLiteral("false"));
    // Changed only after recording: switching an enabled sink off is stored with whileEnabled
    // true, switching it on again with false.
    m_enabled = enabled;
}

void RecordingTelemetrySink::log(LogMessage message, AppLog::Level level)
{
    record(QStringLiteral("log"), text(message), {{QStringLiteral("level"), levelName(level)}});
}

QList<RecordingTelemetrySink::Call> RecordingTelemetrySink::sent() const
{
    QList<Call> kept;
    for (const Call &call : m_calls) {
        // setEnabled is matched by name because the call that switches the sink on carries
        // whileEnabled false.
        if (call.whileEnabled || call.what == QStringLiteral("setEnabled"))
            kept.append(call);
    }
    return kept;
}

QStringList RecordingTelemetrySink::lines(const QList<Call> &calls)
{
    QStringList result;
    for (const Call &call : calls)
        result.append(call.line());
    return result;
}

} // namespace brindlecap::test
