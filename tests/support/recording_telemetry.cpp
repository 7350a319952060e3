/*
 * Two recorders that turn each telemetry call into a Call appended to a public list, and render
 * that list as text lines for comparison. Nothing is filtered: a send or capture that follows
 * optOut is recorded like the rest, so a test sees what its caller really did. The text is built
 * only when calls() runs, from the stored arguments, and both classes share compactJson and
 * errorLine, which keeps their lines in one format.
 */
#include "recording_telemetry.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace brindlecap::test {

namespace {

// Puts operation, domain, code, quoted description and properties on one line, such as:
// sendException Net 7 "lost" {"a":1}. The description is not escaped, so a quote inside it appears
// as it is.
QString errorLine(const QString &operation, const PlatformError &error, const TelemetryProperties &properties)
{
    return operation + u' ' + error.domain() + u' ' + QString::number(error.code()) + QStringLiteral(" \"") +
           error.description() + QStringLiteral("\" ") + compactJson(properties);
}

} // namespace

QString compactJson(const QVariantMap &properties)
{
    // An empty map gives "{}", so the lines for events and errors end in a JSON object even
    // without properties.
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(properties)).toJson(QJsonDocument::Compact));
}

void RecordingTelemetryBackend::setUp()
{
    // The values go by position in the order of Call's fields: op, text, properties, error,
    // severity. A field added in the middle would shift them in every append below.
    recorded.append({Call::Op::setUp, {}, {}, {}, 0});
}

void RecordingTelemetryBackend::optIn()
{
    recorded.append({Call::Op::optIn, {}, {}, {}, 0});
}

void RecordingTelemetryBackend::optOut()
{
    recorded.append({Call::Op::optOut, {}, {}, {}, 0});
}

void RecordingTelemetryBackend::send(const QString &event, const TelemetryProperties &properties)
{
    recorded.append({Call::Op::send, event, properties, {}, 0});
}

void RecordingTelemetryBackend::sendException(const PlatformError &error, const TelemetryProperties &properties)
{
    recorded.append({Call::Op::sendException, {}, properties, error, 0});
}

void RecordingTelemetryBackend::addStep(const QString &step)
{
    recorded.append({Call::Op::addStep, step, {}, {}, 0});
}

void RecordingTelemetryBackend::sendLog(const QString &line, int severity)
{
    recorded.append({Call::Op::sendLog, line, {}, {}, severity});
}

QStringList RecordingTelemetryBackend::calls() const
{
    QStringList lines;
    for (const Call &call : recorded) {
        // There is no default case, so an operation missing here would add no line, and the result
        // would be shorter than the record.
        switch (call.op) {
        case Call::Op::setUp: lines << QStringLiteral("setUp"); break;
        case Call::Op::optIn: lines << QStringLiteral("optIn"); break;
        case Call::Op::optOut: lines << QStringLiteral("optOut"); break;
        case Call::Op::send:
            lines << QStringLiteral("send ") + call.text + u' ' + compactJson(call.properties);
            break;
        case Call::Op::sendException:
            lines << errorLine(QStringLiteral("sendException"), call.error, call.properties);
            break;
        case Call::Op::addStep: lines << QStringLiteral("addStep ") + call.text; break;
        case Call::Op::sendLog:
            // arg() runs before the text is joined on, so a "%1" inside the log line stays
            // untouched. Severity 2 with the text "lost" gives "sendLog 2 lost".
            lines << QStringLiteral("sendLog %1 ").arg(call.severity) + call.text;
            break;
        }
    }
    return lines;
}

void RecordingAnalyticsClient::setUp(const AnalyticsConfig &config)
{
    // This is the one operation that fills config, the last field; lastConfig() reads it back from
    // here.
    recorded.append({Call::Op::setUp, {}, {}, {}, 0, config});
}

void RecordingAnalyticsClient::optIn()
{
    recorded.append({Call::Op::optIn, {}, {}, {}, 0, {}});
}

void RecordingAnalyticsClient::optOut()
{
    recorded.append({Call::Op::optOut, {}, {}, {}, 0, {}});
}

void RecordingAnalyticsClient::registerSuperProperties(const TelemetryProperties &properties)
{
    recorded.append({Call::Op::registerSuperProperties, {}, properties, {}, 0, {}});
}

void RecordingAnalyticsClient::capture(const QString &event, const TelemetryProperties &properties)
{
    recorded.append({Call::Op::capture, event, properties, {}, 0, {}});
}

void RecordingAnalyticsClient::captureException(const PlatformError &error, const TelemetryProperties &properties)
{
    recorded.append({Call::Op::captureException, {}, properties, error, 0, {}});
}

void RecordingAnalyticsClient::addStep(const QString &step)
{
    recorded.append({Call::Op::addStep, step, {}, {}, 0, {}});
}

void RecordingAnalyticsClient::log(const QString &line, int severity)
{
    recorded.append({Call::Op::log, line, {}, {}, severity, {}});
}

QStringList RecordingAnalyticsClient::calls() const
{
    QStringList lines;
    for (const Call &call : recorded) {
        switch (call.op) {
        case Call::Op::setUp: lines << QStringLiteral("setUp"); break;
        case Call::Op::optIn: lines << QStringLiteral("optIn"); break;
        case Call::Op::optOut: lines << QStringLiteral("optOut"); break;
        case Call::Op::registerSuperProperties:
            lines << QStringLiteral("registerSuperProperties ") + compactJson(call.properties);
            break;
        case Call::Op::capture:
            lines << QStringLiteral("capture ") + call.text + u' ' + compactJson(call.properties);
            break;
        case Call::Op::captureException:
            lines << errorLine(QStringLiteral("captureException"), call.error, call.properties);
            break;
        case Call::Op::addStep: lines << QStringLiteral("addStep ") + call.text; break;
        case Call::Op::log: lines << QStringLiteral("log %1 ").arg(call.severity) + call.text; break;
        }
    }
    return lines;
}

std::optional<AnalyticsConfig> RecordingAnalyticsClient::lastConfig() const
{
    // Searches from the newest call, so after setUp(A), a capture and setUp(B) the result is B's
    // configuration. Without a setUp it is nullopt.
    for (auto it = recorded.crbegin(); it != recorded.crend(); ++it) {
        if (it->op == Call::Op::setUp)
            return it->config;
    }
    return std::nullopt;
}

} // namespace brindlecap::test
