#include "brindlecap_application.h"

#include "app_menus.h"
#include "application_icon.h"
#include "app_settings.h"
#include "app_state.h"
#include "app_updater.h"
#include "feed_updater_backend.h"
#include "http_analytics_client.h"
#include "main_window.h"
#include "settings_file_guard.h"
#include "settings_window.h"
#include "telemetry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSettings>

namespace brindlecap {

std::unique_ptr<FeedUpdaterBackend> feedBackend(const BundleInfo &bundle, const QString &installedVersion,
                                                QSettings &settings)
{
    const QVariant feed = bundle.value(BundleKeys::updateFeedURL);
    std::optional<QString> feedURL;
    if (feed.typeId() == QMetaType::QString)
        feedURL = feed.toString();
    return std::make_unique<FeedUpdaterBackend>(feedURL, installedVersion, settings);
}

BrindlecapApplication::Options BrindlecapApplication::Options::production()
{
    const BundleInfo bundle = loadBundleInfo(defaultBundleInfoPath());
    Options options;
    // The state keeps its default, AppState(); the settings store is the
    // standard one, which the updater's backend shares for as long as the
    // application runs.
    auto settings = std::make_shared<QSettings>();
    options.settings = settings;
    options.configureTelemetry = [bundle](bool shareUsageData) {
        Telemetry::configure(shareUsageData, bundle, std::make_shared<HttpAnalyticsClient>());
    };
    options.makeUpdater = [bundle, settings]() -> AppUpdater * {
        return &AppUpdater::createShared(feedBackend(bundle, QCoreApplication::applicationVersion(), *settings));
    };
    return options;
}

BrindlecapApplication::BrindlecapApplication(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Before any setting of the run can change.
    new SettingsSaveGuard(this);
    if (!m_options.settings)
        m_options.settings = std::make_shared<QSettings>();
}

BrindlecapApplication::~BrindlecapApplication() = default;

AppState &BrindlecapApplication::state()
{
    if (!m_state)
        m_state = m_options.makeState ? m_options.makeState() : std::make_unique<AppState>();
    return *m_state;
}

const ViewEnvironment &BrindlecapApplication::environment()
{
    if (!m_environment)
        m_environment = m_options.makeEnvironment(&state());
    return *m_environment;
}

void BrindlecapApplication::start()
{
    // Only the usage-sharing choice is needed here; the state reads the
    // settings again when it is made.
    const AppSettings settings = AppSettings::load(*m_options.settings);
    if (m_options.configureTelemetry)
        m_options.configureTelemetry(settings.shareUsageData);
    m_updater = m_options.makeUpdater ? m_options.makeUpdater() : nullptr;

    QApplication::setWindowIcon(applicationIcon());
    m_mainWindow = std::make_unique<MainWindow>(environment(), m_updater);
    connect(m_mainWindow.get(), &MainWindow::settingsRequested, this, &BrindlecapApplication::showSettings);
    m_mainWindow->restorePlace();
    m_menus = installAppMenus(*this);
    if (m_updater)
        presentUpdateResults(*m_updater, m_mainWindow.get(), *environment().workspace);
    m_mainWindow->show();
}

void BrindlecapApplication::showSettings()
{
    // Closing it alone never ends the program (the window sees to that);
    // closing the main window does.
    if (!m_settingsWindow)
        m_settingsWindow = std::make_unique<SettingsWindow>(environment(), m_updater);
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

} // namespace brindlecap
