#include "http_analytics_client.h"

#include "iso8601.h"
#include "service_url.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

namespace brindlecap {

namespace {

// Made once per process and kept only in memory, so it ties together the
// events of one run and nothing more.
const QString &sessionID()
{
    static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return id;
}

QUrl endpoint(QUrl base, const QString &suffix)
{
    QString path = base.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    base.setPath(path + suffix);
    return base;
}

QByteArray compact(const QVariantMap &object)
{
    return QJsonDocument(QJsonObject::fromVariantMap(object)).toJson(QJsonDocument::Compact);
}

QString now()
{
    return Iso8601::format(QDateTime::currentDateTimeUtc());
}

} // namespace

HttpAnalyticsClient::HttpAnalyticsClient(QNetworkAccessManager *network, ReplyLimits limits, QObject *parent)
    : QObject(parent)
    , m_network(network ? network : new QNetworkAccessManager(this))
    , m_limits(limits)
{
}

TelemetryProperties HttpAnalyticsClient::baseProperties()
{
    return {
        {QStringLiteral("$lib"), QStringLiteral("brindlecap-linux")},
        {QStringLiteral("$os"), QStringLiteral("Linux")},
        {QStringLiteral("$app_version"), QCoreApplication::applicationVersion()},
        {QStringLiteral("$session_id"), sessionID()},
    };
}

void HttpAnalyticsClient::setUp(const AnalyticsConfig &config)
{
    if (m_setUpCalled)
        return;
    m_setUpCalled = true;
    const std::optional<QUrl> host = serviceURL(config.host);
    if (!host || host->hasQuery())
        return;
    m_config = config;
    m_eventsEndpoint = endpoint(*host, QStringLiteral("/v1/events"));
    m_logsEndpoint = endpoint(*host, QStringLiteral("/v1/logs"));
}

void HttpAnalyticsClient::optIn()
{
    m_optedIn = true;
}

void HttpAnalyticsClient::optOut()
{
    m_optedIn = false;
}

void HttpAnalyticsClient::registerSuperProperties(const TelemetryProperties &properties)
{
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        m_superProperties.insert(it.key(), it.value());
}

void HttpAnalyticsClient::capture(const QString &event, const TelemetryProperties &properties)
{
    if (sending())
        send(event, merged(properties));
}

void HttpAnalyticsClient::captureException(const PlatformError &error, const TelemetryProperties &properties)
{
    if (!sending())
        return;
    TelemetryProperties exception = merged(properties);
    const QVariantMap mechanism{{QStringLiteral("type"), QStringLiteral("generic")},
                                {QStringLiteral("handled"), true}};
    const QVariantMap entry{{QStringLiteral("type"), error.domain()},
                            {QStringLiteral("value"), error.description()},
                            {QStringLiteral("mechanism"), mechanism}};
    exception.insert(QStringLiteral("$exception_list"), QVariantList{entry});
    QVariantList steps;
    for (const QString &step : m_steps)
        steps.append(step);
    exception.insert(QStringLiteral("$breadcrumbs"), steps);
    send(QStringLiteral("$exception"), exception);
}

void HttpAnalyticsClient::addStep(const QString &step)
{
    // Steps travel only with an event sent while opted in; one kept while
    // opted out would leave later than the user allowed.
    if (!sending())
        return;
    m_steps.append(step);
    if (m_steps.size() > maxSteps)
        m_steps.remove(0, m_steps.size() - maxSteps);
}

void HttpAnalyticsClient::log(const QString &line, int severity)
{
    if (!sending())
        return;
    const QVariantMap body{{QStringLiteral("service"), m_config->logServiceName},
                           {QStringLiteral("environment"), m_config->logEnvironment},
                           {QStringLiteral("severity"), severity},
                           {QStringLiteral("message"), line},
                           {QStringLiteral("timestamp"), now()}};
    post(m_logsEndpoint, compact(body));
}

bool HttpAnalyticsClient::sending() const
{
    return m_config.has_value() && m_optedIn;
}

TelemetryProperties HttpAnalyticsClient::merged(const TelemetryProperties &properties) const
{
    TelemetryProperties all = baseProperties();
    for (auto it = m_superProperties.cbegin(); it != m_superProperties.cend(); ++it)
        all.insert(it.key(), it.value());
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

void HttpAnalyticsClient::send(const QString &event, const TelemetryProperties &properties)
{
    std::optional<TelemetryProperties> filtered = properties;
    if (m_config->beforeSend)
        filtered = m_config->beforeSend(event, properties);
    if (!filtered)
        return;
    const QVariantMap body{{QStringLiteral("event"), event},
                           {QStringLiteral("timestamp"), now()},
                           {QStringLiteral("properties"), *filtered}};
    post(m_eventsEndpoint, compact(body));
}

void HttpAnalyticsClient::post(const QUrl &endpoint, const QByteArray &body)
{
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The only place the token goes.
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + m_config->projectToken.toUtf8());
    // Qt would send the Authorization header again to wherever a redirect
    // points, so no redirect is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    limitRequest(request, m_limits);
    // Qt adds "Accept-Language" with the system's locale to every request
    // that has none, and cannot be told to leave it out; the locale is
    // something this client never sends, so the header says "any language".
    request.setRawHeader(QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("*"));
    QNetworkReply *reply = m_network->post(request, body);
    BoundedReply::watch(reply, m_limits);
    // Fire and forget: a failure is dropped without a word.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace brindlecap
