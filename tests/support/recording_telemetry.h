#pragma once

#include "analytics_client.h"
#include "telemetry_backend.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlecap::test {

// Properties as compact JSON with sorted keys, which pins the value types:
// QVariant(true) == QVariant(1) holds in Qt 6, but "true" and "1" differ.
QString compactJson(const QVariantMap &properties);

// Records every call, with its arguments, in order. calls() gives one line
// per call ("setUp", "send tab_viewed {\"tab\":\"all\"}", …) for exact
// comparison of a whole sequence.
class RecordingTelemetryBackend final : public TelemetryBackend
{
public:
    struct Call {
        enum class Op { setUp, optIn, optOut, send, sendException, addStep, sendLog };
        Op op;
        QString text; // event name, step or log line
        TelemetryProperties properties;
        PlatformError error;
        int severity = 0;
    };

    void setUp() override;
    void optIn() override;
    void optOut() override;
    void send(const QString &event, const TelemetryProperties &properties) override;
    void sendException(const PlatformError &error, const TelemetryProperties &properties) override;
    void addStep(const QString &step) override;
    void sendLog(const QString &line, int severity) override;

    QStringList calls() const;

    QList<Call> recorded;
};

class RecordingAnalyticsClient final : public AnalyticsClient
{
public:
    struct Call {
        enum class Op { setUp, optIn, optOut, registerSuperProperties, capture, captureException, addStep, log };
        Op op;
        QString text; // event name, step or log line
        TelemetryProperties properties;
        PlatformError error;
        int severity = 0;
        std::optional<AnalyticsConfig> config;
    };

    void setUp(const AnalyticsConfig &config) override;
    void optIn() override;
    void optOut() override;
    void registerSuperProperties(const TelemetryProperties &properties) override;
    void capture(const QString &event, const TelemetryProperties &properties) override;
    void captureException(const PlatformError &error, const TelemetryProperties &properties) override;
    void addStep(const QString &step) override;
    void log(const QString &line, int severity) override;

    // Lines as for RecordingTelemetryBackend; setUp shows no configuration,
    // which holds the token.
    QStringList calls() const;
    // The configuration of the last setUp, if any.
    std::optional<AnalyticsConfig> lastConfig() const;

    QList<Call> recorded;
};

} // namespace brindlecap::test
