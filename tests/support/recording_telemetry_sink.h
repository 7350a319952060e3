#pragma once

#include "telemetry_sink.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace brindlecap::test {

// A TelemetrySink that records every call in order, with whether the sink
// was enabled at that moment. sent() keeps what Telemetry would pass on to
// the analytics client: calls made while enabled, and every setEnabled.
class RecordingTelemetrySink final : public TelemetrySink
{
public:
    struct Call {
        // "capture", "recordError", "breadcrumb", "log" or "setEnabled".
        QString what;
        // The event name, the report's description, the step's text, the
        // log line, or "true"/"false" for setEnabled.
        QString name;
        // The event's properties; {"context"} of an error report; {"level"}
        // of a log line.
        TelemetryProperties properties;
        bool whileEnabled = false;

        // "capture tab_viewed {\"tab\":\"all\"}", "setEnabled true", …
        QString line() const;
    };

    explicit RecordingTelemetrySink(bool enabled)
        : m_enabled(enabled)
    {
    }

    bool enabled() const override { return m_enabled; }
    void capture(const TelemetryEvent &event) override;
    void recordError(const std::exception &error, ErrorContext context) override;
    void breadcrumb(Breadcrumb breadcrumb) override;
    void setEnabled(bool enabled) override;
    void log(LogMessage message, AppLog::Level level) override;

    const QList<Call> &calls() const { return m_calls; }
    QList<Call> sent() const;

    // One line() per call.
    static QStringList lines(const QList<Call> &calls);
    QStringList sentLines() const { return lines(sent()); }
    void clear() { m_calls.clear(); }

private:
    void record(QString what, QString name, TelemetryProperties properties = {});

    bool m_enabled;
    QList<Call> m_calls;
};

} // namespace brindlecap::test
