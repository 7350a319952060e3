// Scenes of the window application as it starts: the main window with its
// menu bar, each menu open, and the boxes of About and of an update check.
#include "app_inspector.h"
#include "app_menus.h"
#include "app_updater.h"
#include "brindlecap_application.h"
#include "fake_updater_backend.h"
#include "gallery.h"
#include "gallery_rows.h"
#include "main_window.h"
#include "spin_until.h"
#include "view_fixture.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

using namespace std::chrono_literals;

// The application over the gallery's device, with an updater that can check.
struct AppScene {
    AppScene()
    {
        showGalleryDevice(fixture);
        auto backend = std::make_unique<FakeUpdaterBackend>();
        backend->canCheck = true;
        this->backend = backend.get();
        updater = std::make_unique<AppUpdater>(std::move(backend), [] { return static_cast<Telemetry *>(nullptr); });

        BrindlecapApplication::Options options;
        options.makeState = [this] { return fixture.takeState(); };
        options.settings = std::make_shared<QSettings>(folder.filePath(QStringLiteral("settings.ini")),
                                                       QSettings::IniFormat);
        options.configureTelemetry = [](bool) {};
        options.makeUpdater = [this] { return updater.get(); };
        options.makeEnvironment = [this](AppState *) { return fixture.env(); };
        app = std::make_unique<BrindlecapApplication>(std::move(options));
    }

    ~AppScene() { fixture.settle(); }

    // Starts the application and waits until the window has settled.
    MainWindow &start()
    {
        app->start();
        MainWindow &window = *app->mainWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        spinUntil([&window] { return window.findChild<AppInspector *>()->isVisible(); });
        spinUntil([this] { return !fixture.state().isLoading() && app->menus().checkForUpdates->isEnabled(); });
        // Icons load a few at a time once the rows are on screen.
        spinUntil([this] { return fixture.icons.queued() == 0 && fixture.icons.running() == 0; });
        spinFor(100ms);
        return window;
    }

    ViewFixture fixture;
    QTemporaryDir folder;
    FakeUpdaterBackend *backend = nullptr;
    std::unique_ptr<AppUpdater> updater;
    // Last, so that it goes first: its windows use everything above.
    std::unique_ptr<BrindlecapApplication> app;
};

// Waits until the top-level widget named `objectName` is on the screen.
QWidget *waitForShown(const QString &objectName)
{
    QWidget *found = nullptr;
    spinUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == objectName && widget->isVisible() && QTest::qWaitForWindowExposed(widget))
                found = widget;
        }
        return found != nullptr;
    });
    spinFor(100ms);
    return found;
}

TEST(GalleryApp, MainWindowWithMenuBar)
{
    shootBothPalettes(QStringLiteral("app-main"), [](const QString &name) {
        AppScene scene;
        saveScreenOf(scene.start(), name);
    });
}

class GalleryMenu : public ::testing::TestWithParam<int>
{};

// Each menu opened from the bar, as a click on its title opens it.
TEST_P(GalleryMenu, Open)
{
    static const QStringList names{QStringLiteral("brindlecap"), QStringLiteral("edit"), QStringLiteral("device")};
    const int index = GetParam();
    shootBothPalettes(QStringLiteral("app-menu-") + names[index], [index](const QString &name) {
        AppScene scene;
        MainWindow &window = scene.start();
        const AppMenus &menus = scene.app->menus();
        QMenu *menu = QList<QMenu *>{menus.application, menus.edit, menus.device}[index];
        window.menuBar()->setActiveAction(menu->menuAction());
        ASSERT_TRUE(spinUntil([menu] { return menu->isVisible() && QTest::qWaitForWindowExposed(menu); }));
        spinFor(100ms);
        saveScreenOf(window, name);
        menu->hide();
    });
}

INSTANTIATE_TEST_SUITE_P(GalleryApp, GalleryMenu, ::testing::Values(0, 1, 2),
                         [](const auto &info) { return std::to_string(info.param); });

TEST(GalleryApp, UpdateFound)
{
    shootBothPalettes(QStringLiteral("app-update-found"), [](const QString &name) {
        AppScene scene;
        MainWindow &window = scene.start();
        emit scene.backend->updateFound(QStringLiteral("1.4.2"), QUrl(QStringLiteral("https://example.com/r")));
        ASSERT_NE(waitForShown(QStringLiteral("updateFoundAlert")), nullptr);
        saveScreenOf(window, name);
    });
}

TEST(GalleryApp, UpToDate)
{
    shootBothPalettes(QStringLiteral("app-up-to-date"), [](const QString &name) {
        AppScene scene;
        MainWindow &window = scene.start();
        emit scene.backend->upToDate();
        ASSERT_NE(waitForShown(QStringLiteral("upToDateAlert")), nullptr);
        saveScreenOf(window, name);
    });
}

TEST(GalleryApp, About)
{
    shootBothPalettes(QStringLiteral("app-about"), [](const QString &name) {
        // The test main sets no version; the program sets its own.
        const QString savedVersion = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        AppScene scene;
        MainWindow &window = scene.start();
        scene.app->menus().about->trigger();
        QCoreApplication::setApplicationVersion(savedVersion);
        ASSERT_NE(waitForShown(QStringLiteral("aboutBox")), nullptr);
        saveScreenOf(window, name);
    });
}

} // namespace
} // namespace brindlecap::test
