#pragma once

#include "analytics_client.h"
#include "bounded_reply.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace brindlecap {

// The analytics client: each accepted event or log line becomes one JSON POST
// to the service, at once. Nothing is queued, retried or written to disk, so
// nothing can be sent later than the moment the user allowed it. Main thread
// only.
class HttpAnalyticsClient : public QObject, public AnalyticsClient
{
    Q_OBJECT

public:
    // There is no crash reporter on this platform: captureCrashes is accepted
    // and ignored, and nothing is written that a later start could send.
    static constexpr bool supportsCrashCapture = false;
    // Steps kept for the next exception event.
    static constexpr qsizetype maxSteps = 20;

    // A null network makes the client own one. The service's answers are
    // never read, yet Qt would hold all of one: an answer past the limits
    // is cut off.
    explicit HttpAnalyticsClient(QNetworkAccessManager *network = nullptr,
                                 ReplyLimits limits = {.idleTimeout = std::chrono::seconds(10)},
                                 QObject *parent = nullptr);

    // Acts on the first call only. A host that serviceURL refuses, or that
    // carries a query, leaves the client inert for the rest of the process.
    void setUp(const AnalyticsConfig &config) override;
    void optIn() override;
    void optOut() override;
    void registerSuperProperties(const TelemetryProperties &properties) override;
    void capture(const QString &event, const TelemetryProperties &properties) override;
    void captureException(const PlatformError &error, const TelemetryProperties &properties) override;
    void addStep(const QString &step) override;
    void log(const QString &line, int severity) override;

    // "$lib", "$os", "$app_version" and "$session_id": everything the client
    // adds of its own to an event. Nothing that identifies the machine or the
    // user, because the privacy filter lets "$" keys through.
    static TelemetryProperties baseProperties();

private:
    bool sending() const;
    TelemetryProperties merged(const TelemetryProperties &properties) const;
    void send(const QString &event, const TelemetryProperties &properties);
    void post(const QUrl &endpoint, const QByteArray &body);

    QNetworkAccessManager *m_network;
    ReplyLimits m_limits;
    bool m_setUpCalled = false;
    bool m_optedIn = false;
    // Present only after a set-up with a usable host.
    std::optional<AnalyticsConfig> m_config;
    QUrl m_eventsEndpoint;
    QUrl m_logsEndpoint;
    TelemetryProperties m_superProperties;
    QStringList m_steps;
};

} // namespace brindlecap
