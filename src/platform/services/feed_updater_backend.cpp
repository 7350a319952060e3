#include "feed_updater_backend.h"

#include "service_url.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace brindlecap {

namespace {

// Fixed texts: never the feed's address, the server's words or Qt's error text.
PlatformError unreachable()
{
    return PlatformError(UpdaterBackend::errorDomain, UpdaterBackend::feedUnreachable,
                         QStringLiteral("The update feed could not be reached."));
}

PlatformError malformed()
{
    return PlatformError(UpdaterBackend::errorDomain, UpdaterBackend::feedMalformed,
                         QStringLiteral("The update feed could not be read."));
}

PlatformError noneNewer()
{
    return PlatformError(UpdaterBackend::errorDomain, UpdaterBackend::noUpdateFound,
                         QStringLiteral("No newer version is available."));
}

std::optional<QUrl> releasePageURL(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

FeedUpdaterBackend::FeedUpdaterBackend(std::optional<QString> feedURL, QString installedVersion,
                                       QSettings &settings, QNetworkAccessManager *network,
                                       ReplyLimits limits, std::chrono::milliseconds interval,
                                       QObject *parent)
    : UpdaterBackend(parent)
    , m_feed(feedURL ? serviceURL(*feedURL) : std::nullopt)
    , m_installed(VersionNumber::parse(installedVersion))
    , m_settings(settings)
    , m_network(network ? network : new QNetworkAccessManager(this))
    , m_limits(limits)
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, [this] { check(false); });
}

void FeedUpdaterBackend::start()
{
    if (!isUsable() || m_started)
        return;
    m_started = true;
    setCanCheck(true);
    if (automaticallyChecksForUpdates()) {
        QMetaObject::invokeMethod(this, [this] { check(false); }, Qt::QueuedConnection);
        m_timer.start();
    }
}

bool FeedUpdaterBackend::automaticallyChecksForUpdates() const
{
    // The INI and native formats give back a bool that an earlier process
    // wrote as the text "true".
    const QVariant value = m_settings.value(automaticChecksKey);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("true");
}

void FeedUpdaterBackend::setAutomaticallyChecksForUpdates(bool on)
{
    m_settings.setValue(automaticChecksKey, on);
    // Written at once, as the settings record is: the window mode ends the
    // process without the destructor that would flush it. Sent as the event
    // of QSettings' own deferred write, so that the application's filters
    // can hold it back from a settings file swapped for something else.
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&m_settings, &update);
    if (!on)
        m_timer.stop();
    else if (isUsable() && m_started && !m_timer.isActive())
        m_timer.start();
}

void FeedUpdaterBackend::checkForUpdates()
{
    check(true);
}

void FeedUpdaterBackend::check(bool userInitiated)
{
    if (!isUsable() || m_checking)
        return;
    m_checking = true;
    setCanCheck(false);
    QNetworkRequest request(*m_feed);
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    // Qt would otherwise add the user's locale; the feed is the same for
    // every language, and the program sends the locale nowhere.
    request.setRawHeader(QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("*"));
    limitRequest(request, m_limits);
    QNetworkReply *reply = m_network->get(request);
    BoundedReply *bounded = BoundedReply::watch(reply, m_limits);
    // Deleted when it ends, also if this backend is gone by then.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, bounded, userInitiated] { finish(reply, bounded, userInitiated); });
}

void FeedUpdaterBackend::finish(QNetworkReply *reply, BoundedReply *bounded, bool userInitiated)
{
    m_checking = false;
    setCanCheck(true);

    const std::optional<QByteArray> body = bounded->takeBody();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!body || reply->error() != QNetworkReply::NoError || status != 200) {
        fail(unreachable(), userInitiated);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(*body);
    const QJsonObject feed = document.object();
    const QJsonValue versionValue = feed.value(QLatin1String("version"));
    const std::optional<VersionNumber> version =
        versionValue.isString() ? VersionNumber::parse(versionValue.toString()) : std::nullopt;
    const std::optional<QUrl> releasePage = releasePageURL(feed.value(QLatin1String("releasePage")));
    if (!document.isObject() || !version || !releasePage) {
        fail(malformed(), userInitiated);
        return;
    }
    if (*version > *m_installed) {
        emit updateFound(version->raw, *releasePage);
        return;
    }
    emit updateAborted(noneNewer());
    if (userInitiated)
        emit upToDate();
}

void FeedUpdaterBackend::fail(const PlatformError &error, bool userInitiated)
{
    emit updateAborted(error);
    if (userInitiated)
        emit checkFailed(error);
}

void FeedUpdaterBackend::setCanCheck(bool canCheck)
{
    m_canCheck = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

} // namespace brindlecap
