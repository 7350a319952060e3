// Scenes of the main window, on a device with 30 apps: the window at two
// sizes, each tab, the inspector, and the delete sheet before, during and
// after a delete, and a delete refused.
#include "app_inspector.h"
#include "app_table.h"
#include "delete_sheet.h"
#include "gallery.h"
#include "gallery_rows.h"
#include "main_window.h"
#include "spin_until.h"
#include "status_tabs.h"
#include "view_catalogue.h"
#include "view_fixture.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <stdexcept>

namespace brindlecap::test {
namespace {

using namespace std::chrono_literals;

// One main window over the 30-app device, Ada's iPhone, with a row selected.
struct MainScene {
    // The device is filled in before any window exists, which leaves tests room to change the
    // state or the fake device between construction and show().
    MainScene() { showGalleryDevice(fixture); }

    // Shows the window at `size`, with its first-show work and icon loads done.
    MainWindow &show(QSize size)
    {
        window = std::make_unique<MainWindow>(fixture.env(), nullptr);
        window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        spinUntil([this] { return window->findChild<AppInspector *>()->isVisible(); });
        // Checked before the icons, because an icon queue can also be empty while the rows are
        // still on their way.
        spinUntil([this] { return !fixture.state().isLoading(); });
        // Icons load a few at a time once the rows are on screen.
        spinUntil([this] { return fixture.icons.queued() == 0 && fixture.icons.running() == 0; });
        // Idle icon queues mean that the loads are done, not that the window has repainted; this
        // gives the event loop time for that.
        spinFor(100ms);
        return *window;
    }

    // The same, as the active window, for the keyboard's focus marks.
    MainWindow &showActive(QSize size)
    {
        MainWindow &shown = show(size);
        shown.activateWindow();
        // Qt gives keyboard focus only to widgets of the active window, so a window that is merely
        // exposed would leave the focus checks of the callers waiting.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
        return shown;
    }

    // Members are destroyed in reverse order, so the window goes first. It is built on the
    // fixture's environment and needs the fixture alive; keep this order.
    ViewFixture fixture;
    std::unique_ptr<MainWindow> window;
};

// Each run of the callback builds its own MainScene, so no state carries over from one palette to
// the other. `arrange` runs after the device is filled in and before the window is created, so the
// window starts out with the arranged state; `main.window` is still null at that point.
void shootMainWindow(const QString &scene, QSize size, const std::function<void(MainScene &)> &arrange = {})
{
    shootBothPalettes(scene, [&](const QString &name) {
        MainScene main;
        if (arrange)
            arrange(main);
        MainWindow &window = main.show(size);
        saveScreenOf(window, name);
        // Nothing of the toolbar may move into its overflow menu.
        for (QAction *action : window.findChild<QToolBar *>()->actions()) {
            // An action that has moved to the overflow menu still counts as visible itself, while
            // its button in the toolbar is hidden. Comparing the two catches that, and actions
            // hidden on purpose are skipped.
            if (action->isVisible()) {
                EXPECT_TRUE(window.findChild<QToolBar *>()->widgetForAction(action)->isVisible())
                    << action->text().toStdString();
            }
        }
    });
}

// Polls, because the sheet may not be on screen yet when requestDelete returns. Sheets that are
// not visible are passed over, and the result is null if the wait ends without an exposed one.
DeleteSheet *openSheet(MainWindow &window)
{
    DeleteSheet *found = nullptr;
    spinUntil([&] {
        for (DeleteSheet *sheet : window.findChildren<DeleteSheet *>()) {
            if (sheet->isVisible() && QTest::qWaitForWindowExposed(sheet))
                found = sheet;
        }
        return found != nullptr;
    });
    spinFor(100ms);
    return found;
}

// DeleteFinished makes the delete of catalogue::stale fail, so that app has to stay in this list
// for its scene to show a failure.
const QStringList kThreeApps{catalogue::upToDate, catalogue::stale, catalogue::notRemovable};

TEST(GalleryWindows, Main1200x720)
{
    shootMainWindow(QStringLiteral("main-1200x720"), QSize(1200, 720));
}

TEST(GalleryWindows, Main900x520)
{
    shootMainWindow(QStringLiteral("main-900x520"), QSize(900, 520));
}

class GalleryTab : public ::testing::TestWithParam<AppTab>
{};

TEST_P(GalleryTab, Shows)
{
    const AppTab tab = GetParam();
    shootMainWindow(QStringLiteral("tab-") + tab.telemetryName(), QSize(1200, 720),
                    [tab](MainScene &main) { main.fixture.state().setTab(tab); });
}

// The tabs come from the tab row's own order, so a pill added there gets a scene without a change
// here. telemetryName() has to be unique and fit for a test name.
INSTANTIATE_TEST_SUITE_P(GalleryWindows, GalleryTab, ::testing::ValuesIn(StatusTabs::pillOrder()),
                         [](const auto &info) { return info.param.telemetryName().toStdString(); });

TEST(GalleryWindows, Inspector)
{
    // Used only for its fixture: show() is not called, so the inspector is shot alone, without a
    // main window.
    MainScene main;
    main.fixture.state().setSelection({catalogue::updateAvailable});
    shootScene(QStringLiteral("inspector"), QSize(320, 900),
               [&main] { return std::make_unique<AppInspector>(main.fixture.env()); });
}

TEST(GalleryWindows, BannerWithALongMessage)
{
    shootMainWindow(QStringLiteral("banner-long"), QSize(1200, 720), [](MainScene &main) {
        internals(main.fixture.state()).setBanner(QStringLiteral(
            "Could not read the apps of Ada's iPhone: the connection to the device was reset while the list of "
            "installed apps was being read, and the partial answer was dropped. Check the cable, unlock the device "
            "and try again."));
    });
}

TEST(GalleryWindows, ToolbarDuringARefresh)
{
    shootBothPalettes(QStringLiteral("toolbar-refreshing"), [](const QString &name) {
        MainScene main;
        MainWindow &window = main.show(QSize(1200, 720));
        // Set only after show(), which waits for loading to end and would otherwise wait on a flag
        // that nothing clears.
        internals(main.fixture.state()).setIsLoading(true);
        internals(main.fixture.state()).setProgressMessage(QStringLiteral("Asking the App Store about 30 apps\u2026"));
        spinFor(100ms);
        saveScreenOf(window, name);
        internals(main.fixture.state()).setIsLoading(false);
        internals(main.fixture.state()).setProgressMessage(std::nullopt);
    });
}

TEST(GalleryWindows, KeyboardFocusOnAToolbarButton)
{
    shootBothPalettes(QStringLiteral("toolbar-focus"), [](const QString &name) {
        MainScene main;
        MainWindow &window = main.showActive(QSize(1200, 720));
        QWidget *switcher = window.findChild<QWidget *>(QStringLiteral("deviceSwitcher"));
        // The Tab reason makes this count as keyboard focus; a style may leave out the focus mark
        // for other reasons.
        switcher->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([switcher] { return switcher->hasFocus(); }));
        // Refresh, then Settings: the mark a keyboard user follows.
        QTest::keyClick(switcher, Qt::Key_Tab);
        // keyClick sends the key to the widget it is given, not to the focused one, so the second
        // Tab has to go to whichever widget the first one reached.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        spinFor(100ms);
        saveScreenOf(window, name);
    });
}

// The inspector takes the focus after the table, then its groups' titles.
TEST(GalleryWindows, KeyboardFocusInTheInspector)
{
    shootBothPalettes(QStringLiteral("inspector-focus"), [](const QString &name) {
        MainScene main;
        // Selected before the window is built, so the inspector has an app to show when Tab
        // reaches it.
        main.fixture.state().setSelection({catalogue::updateAvailable});
        MainWindow &window = main.showActive(QSize(1200, 720));
        AppTable *table = window.table();
        table->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([table] { return table->hasFocus(); }));
        QTest::keyClick(table, Qt::Key_Tab);
        spinFor(100ms);
        saveScreenOf(window, name);
    });
    shootBothPalettes(QStringLiteral("inspector-group-focus"), [](const QString &name) {
        MainScene main;
        main.fixture.state().setSelection({catalogue::updateAvailable});
        MainWindow &window = main.showActive(QSize(1200, 720));
        auto *attributes = window.findChild<QWidget *>(QStringLiteral("inspectorAttributes"));
        ASSERT_NE(attributes, nullptr);
        auto *inspector = window.findChild<AppInspector *>();
        inspector->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([inspector] { return inspector->hasFocus(); }));
        // Tab brings the focused title into view, as a user sees it.
        for (int i = 0; i < 30 && !attributes->isAncestorOf(QApplication::focusWidget()); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The loop stops on arrival or after 30 presses; this check tells the two apart. On
        // failure it leaves only this callback, before a picture is saved.
        ASSERT_TRUE(attributes->isAncestorOf(QApplication::focusWidget()));
        spinFor(100ms);
        saveScreenOf(window, name);
    });
}

TEST(GalleryWindows, DeleteSheet)
{
    shootBothPalettes(QStringLiteral("delete-sheet"), [](const QString &name) {
        MainScene main;
        MainWindow &window = main.show(QSize(1200, 720));
        window.requestDelete(kThreeApps);
        openSheet(window);
        saveScreenOf(window, name);
    });
}

TEST(GalleryWindows, DeleteSheetRunning)
{
    shootBothPalettes(QStringLiteral("delete-sheet-running"), [](const QString &name) {
        // Declared before the scene so that it is destroyed after it: the fake device keeps a
        // pointer to the gate.
        Gate gate;
        MainScene main;
        main.fixture.device->hold(FakeDeviceProvider::Op::deleteApp, &gate);
        MainWindow &window = main.show(QSize(1200, 720));
        window.requestDelete(kThreeApps);
        QTest::keyClick(openSheet(window), Qt::Key_Return);
        // One delete is now held at the gate, so the sheet stays in its running state for as long
        // as the picture takes.
        spinUntil([&] { return main.fixture.device->waiting() == 1; });
        spinFor(100ms);
        saveScreenOf(window, name);
        // The held delete has to finish before the scene is torn down; the message box that
        // appears shows that it has.
        gate.open();
        spinUntil([&] { return window.findChild<QMessageBox *>() != nullptr; });
    });
}

TEST(GalleryWindows, DeleteFinished)
{
    shootBothPalettes(QStringLiteral("delete-finished"), [](const QString &name) {
        MainScene main;
        // Arranged before the delete starts, so that the closing alert has a failure to report
        // with its reason.
        main.fixture.device->failDelete(catalogue::stale,
                                        std::make_exception_ptr(std::runtime_error("The device is locked.")));
        MainWindow &window = main.show(QSize(1200, 720));
        window.requestDelete(kThreeApps);
        QTest::keyClick(openSheet(window), Qt::Key_Return);
        QMessageBox *alert = nullptr;
        // The alert does not exist until the deletes are over, so it is looked up again on each
        // turn and then must also be exposed before the picture is taken.
        spinUntil([&] {
            alert = window.findChild<QMessageBox *>(QStringLiteral("deleteFinishedAlert"));
            return alert && QTest::qWaitForWindowExposed(alert);
        });
        spinFor(100ms);
        saveScreenOf(window, name);
    });
}

// Confirmed on the simulator, which shut down before Return: nothing was
// sent, and the iPhone shown now has no banner.
TEST(GalleryWindows, DeleteRefused)
{
    shootBothPalettes(QStringLiteral("delete-refused"), [](const QString &name) {
        MainScene main;
        main.fixture.setExtras(true);
        MainWindow &window = main.show(QSize(1200, 720));
        // Switches to the simulator before the request, so the sheet belongs to that device and
        // not to the iPhone shown at first.
        main.fixture.showCatalogue(devices::iPhone16);
        window.requestDelete({catalogue::upToDate});
        DeleteSheet *sheet = openSheet(window);
        // Keeps the other providers and drops only the simulator, which makes it vanish while its
        // sheet is still open.
        QList<std::shared_ptr<DeviceProvider>> kept;
        for (const auto &extra : internals(main.fixture.state()).extraTestProviders()) {
            if (extra->descriptor().id != devices::iPhone16)
                kept.append(extra);
        }
        internals(main.fixture.state()).setExtraTestProviders(kept);
        // The state has to take in the missing simulator before Return is pressed; otherwise the
        // delete could still find its device.
        main.fixture.settle();
        QTest::keyClick(sheet, Qt::Key_Return);
        QMessageBox *alert = nullptr;
        spinUntil([&] {
            alert = window.findChild<QMessageBox *>(QStringLiteral("deleteRefusedAlert"));
            return alert && QTest::qWaitForWindowExposed(alert);
        });
        spinFor(100ms);
        saveScreenOf(window, name);
    });
}

} // namespace
} // namespace brindlecap::test
