#pragma once

#include "bundle_info.h"
#include "raw_dump_export.h"
#include "view_environment.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace brindlecap {

class AppState;
class AppUpdater;
class FeedUpdaterBackend;
class MainWindow;
class SettingsWindow;
struct AppMenus;

// The update backend of a deployment: the bundle's feed address when it is a
// string, else none, in which case it never checks.
std::unique_ptr<FeedUpdaterBackend> feedBackend(const BundleInfo &bundle, const QString &installedVersion,
                                                QSettings &settings);

// The window application: it configures telemetry and the updater, then
// shows the main window with its menus and, on request, the one settings
// window. Main thread only.
class BrindlecapApplication : public QObject
{
    Q_OBJECT

public:
    struct Options {
        std::function<std::unique_ptr<AppState>()> makeState;
        // The store the start-up reads the usage-sharing choice from.
        std::shared_ptr<QSettings> settings;
        std::function<void(bool shareUsageData)> configureTelemetry;
        // May return null: there is then no update command and no Updates
        // section.
        std::function<AppUpdater *()> makeUpdater;
        std::function<ViewEnvironment(AppState *)> makeEnvironment = &ViewEnvironment::standard;
        DumpExportSeams dumpExport;

        // The program's own wiring: the standard settings, the shared
        // telemetry and updater, the network.
        static Options production();
    };

    explicit BrindlecapApplication(Options options, QObject *parent = nullptr);
    ~BrindlecapApplication() override;

    // Reads the settings, configures telemetry, makes the updater, then shows
    // the main window with its menus. Starts no registry and records no
    // launch: the main window does both at its first show.
    void start();

    // Made on first use, once.
    AppState &state();
    const Options &options() const { return m_options; }
    AppUpdater *updater() const { return m_updater; }
    MainWindow *mainWindow() const { return m_mainWindow.get(); }
    const AppMenus &menus() const { return *m_menus; }
    const ViewEnvironment &environment();

    // Shows and raises the one settings window, making it on first use.
    void showSettings();

private:
    Options m_options;
    AppUpdater *m_updater = nullptr;
    // The windows are declared after the state, so they go first.
    std::unique_ptr<AppState> m_state;
    std::optional<ViewEnvironment> m_environment;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
    std::unique_ptr<AppMenus> m_menus;
};

} // namespace brindlecap
