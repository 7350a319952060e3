/*
 * Fills in the client's configuration in the constructor, hands it over in setUp() and passes the
 * other calls straight on to the shared client. No record is kept here of being set up or opted
 * in, so the order of calls is the caller's to keep.
 */
#include "analytics_backend.h"

#include "privacy_filter.h"

namespace brindlecap {

AnalyticsBackend::AnalyticsBackend(QString token, QString host, QString channel,
                                   std::shared_ptr<AnalyticsClient> client)
    : m_channel(std::move(channel))
    , m_client(std::move(client))
{
    m_config.projectToken = std::move(token);
    m_config.host = std::move(host);
    m_config.createPersonProfiles = false;
    m_config.defaultPersonProperties = false;
    m_config.captureLifecycleEvents = false;
    m_config.captureScreenViews = false;
    m_config.preloadFeatureFlags = false;
    m_config.captureCrashes = true;
    m_config.logServiceName = QStringLiteral("brindlecap-mac");
    // Taken from the member: the parameter was moved from in the initializer list.
    m_config.logEnvironment = m_channel;
    m_config.beforeSend = &sanitizeTelemetry;
}

void AnalyticsBackend::setUp()
{
    m_client->setUp(m_config);
    m_client->optIn();
    // Follows setUp(), so the client is already configured; send() and sendException() therefore
    // need not add the channel themselves.
    m_client->registerSuperProperties({{QStringLiteral("channel"), m_channel}});
}

void AnalyticsBackend::optIn()
{
    m_client->optIn();
}

void AnalyticsBackend::optOut()
{
    m_client->optOut();
}

void AnalyticsBackend::send(const QString &event, const TelemetryProperties &properties)
{
    m_client->capture(event, properties);
}

void AnalyticsBackend::sendException(const PlatformError &error, const TelemetryProperties &properties)
{
    m_client->captureException(error, properties);
}

void AnalyticsBackend::addStep(const QString &step)
{
    m_client->addStep(step);
}

void AnalyticsBackend::sendLog(const QString &line, int severity)
{
    m_client->log(line, severity);
}

} // namespace brindlecap
