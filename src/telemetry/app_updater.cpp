#include "app_updater.h"

#include "app_log.h"
#include "error_report.h"

namespace brindlecap {

namespace {

// Never deleted: it lives as long as the process.
AppUpdater *sharedUpdater = nullptr;

} // namespace

UpdaterErrorReporter::UpdaterErrorReporter(std::function<Telemetry *()> telemetry, QObject *parent)
    : QObject(parent)
    , m_telemetry(std::move(telemetry))
{
}

void UpdaterErrorReporter::updaterDidAbort(const PlatformError &error)
{
    if (error.domain() == UpdaterBackend::errorDomain
        && (error.code() == UpdaterBackend::noUpdateFound || error.code() == UpdaterBackend::cancelled))
        return;
    const PlatformError record = errorReport(error, ErrorContext::update);
    Telemetry *telemetry = m_telemetry ? m_telemetry() : nullptr;
    // recordError scrubs the record again; a record of a record reads the same.
    if (telemetry && telemetry->enabled())
        telemetry->recordError(record, ErrorContext::update);
    AppLog::report(AppLog::Level::error, LogMessage::updateFailed, telemetry);
}

AppUpdater::AppUpdater(std::unique_ptr<UpdaterBackend> backend, std::function<Telemetry *()> telemetry,
                       QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_reporter(new UpdaterErrorReporter(std::move(telemetry), this))
{
    // Direct, so that an abort is reported inside the backend's callback.
    connect(m_backend.get(), &UpdaterBackend::updateAborted, m_reporter, &UpdaterErrorReporter::updaterDidAbort,
            Qt::DirectConnection);
    connect(m_backend.get(), &UpdaterBackend::updateFound, this, &AppUpdater::updateFound);
    connect(m_backend.get(), &UpdaterBackend::upToDate, this, &AppUpdater::upToDate);
    connect(m_backend.get(), &UpdaterBackend::checkFailed, this, &AppUpdater::checkFailed);
    m_backend->start();

    m_automaticallyChecksForUpdates = m_backend->automaticallyChecksForUpdates();

    // Mirrored through the event loop, the current value included. With this
    // object as the context, calls still queued when it is destroyed are
    // dropped.
    connect(m_backend.get(), &UpdaterBackend::canCheckForUpdatesChanged, this, &AppUpdater::setCanCheckForUpdates,
            Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this, [this, canCheck = m_backend->canCheckForUpdates()] { setCanCheckForUpdates(canCheck); },
        Qt::QueuedConnection);
}

AppUpdater::~AppUpdater() = default;

AppUpdater *AppUpdater::shared()
{
    return sharedUpdater;
}

AppUpdater &AppUpdater::createShared(std::unique_ptr<UpdaterBackend> backend)
{
    if (!sharedUpdater)
        sharedUpdater = new AppUpdater(std::move(backend));
    return *sharedUpdater;
}

void AppUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    const bool old = m_automaticallyChecksForUpdates;
    m_automaticallyChecksForUpdates = on;
    if (old != on)
        emit automaticallyChecksForUpdatesChanged(on);
    // Written also when unchanged: the backend keeps the flag.
    m_backend->setAutomaticallyChecksForUpdates(m_automaticallyChecksForUpdates);
}

void AppUpdater::checkForUpdates()
{
    m_backend->checkForUpdates();
}

void AppUpdater::setCanCheckForUpdates(bool canCheck)
{
    if (m_canCheckForUpdates == canCheck)
        return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

} // namespace brindlecap
