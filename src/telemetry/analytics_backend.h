#pragma once

#include "analytics_client.h"
#include "telemetry_backend.h"

#include <memory>

namespace brindlecap {

// Configures and drives the analytics client for Telemetry.
class AnalyticsBackend final : public TelemetryBackend
{
public:
    // Builds the configuration and starts nothing.
    AnalyticsBackend(QString token, QString host, QString channel, std::shared_ptr<AnalyticsClient> client);

    const AnalyticsConfig &config() const { return m_config; }
    QString channel() const { return m_channel; }

    // Starts the client, opts in and registers the channel for every later event.
    void setUp() override;
    void optIn() override;
    void optOut() override;
    void send(const QString &event, const TelemetryProperties &properties) override;
    void sendException(const PlatformError &error, const TelemetryProperties &properties) override;
    void addStep(const QString &step) override;
    void sendLog(const QString &line, int severity) override;

private:
    AnalyticsConfig m_config;
    QString m_channel;
    std::shared_ptr<AnalyticsClient> m_client;
};

} // namespace brindlecap
