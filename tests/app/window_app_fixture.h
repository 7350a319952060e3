#pragma once

#include "app_menus.h"
#include "app_updater.h"
#include "brindlecap_application.h"
#include "fake_updater_backend.h"
#include "main_window.h"
#include "view_fixture.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace brindlecap::test {

// Collects Qt's warnings while it lives, for checks such as "no ambiguous
// shortcut"; they still reach the previous handler.
class WarningRecorder
{
public:
    WarningRecorder();
    ~WarningRecorder();
    QStringList messages() const;
};

// The window application over ViewFixture's state, with a recording
// telemetry set-up, an optional updater over FakeUpdaterBackend, fake dump
// dialogs and the fixture's recording workspace.
class WindowAppTest : public ::testing::Test
{
protected:
    void TearDown() override;

    // The fake backend behind an updater that start() hands to the window.
    // The updater reads `canCheck` as it is made.
    FakeUpdaterBackend &withUpdater(bool canCheck = false);
    BrindlecapApplication::Options options();
    BrindlecapApplication &start();
    MainWindow &window() { return *app->mainWindow(); }
    const AppMenus &menus() { return app->menus(); }
    AppState &state() { return fixture.state(); }
    // Shows the catalogue on Ada's iPhone in the shown, active main window.
    void showCatalogueWindow();

    ViewFixture fixture;
    QTemporaryDir folder;
    // The store start() reads the usage-sharing choice from.
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // "telemetry true", "updater", "state", in call order.
    QStringList log;

    // The dump dialogs: the path the save dialog answers, and the errors shown.
    std::function<QString()> chooseFile = [] { return QString(); };
    QStringList suggestedNames;
    QStringList shownErrors;

    std::unique_ptr<AppUpdater> updater;
    FakeUpdaterBackend *backend = nullptr;
    // Last, so that it goes first: its windows and state use everything above.
    std::unique_ptr<BrindlecapApplication> app;
};

} // namespace brindlecap::test
