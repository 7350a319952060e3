#include "window_app_fixture.h"

#include "application_icon.h"
#include "case_name.h"
#include "device_menu.h"
#include "feed_updater_backend.h"
#include "settings_window.h"
#include "spin_until.h"
#include "view_checks.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

#include <optional>

namespace brindlecap::test {
namespace {

// ---- start-up ----

struct StoredSettingsCase {
    std::string name;
    std::optional<QByteArray> stored;
    bool shareUsageData;
    friend void PrintTo(const StoredSettingsCase &c, std::ostream *os) { *os << c.name; }
};

class StartUp : public WindowAppTest, public ::testing::WithParamInterface<StoredSettingsCase> {};

TEST_P(StartUp, ConfiguresTelemetryFromTheStoredChoiceThenMakesTheUpdaterThenTheState)
{
    if (GetParam().stored)
        settings->setValue(AppSettings::settingsKey, *GetParam().stored);
    BrindlecapApplication application(options());
    EXPECT_EQ(log, QStringList()) << "nothing happens before start()";

    application.start();

    const QString telemetry = GetParam().shareUsageData ? "telemetry true" : "telemetry false";
    EXPECT_EQ(log, (QStringList{telemetry, "updater", "state"}));
    fixture.settle();
}

INSTANTIATE_TEST_SUITE_P(
    WindowApp, StartUp,
    ::testing::Values(StoredSettingsCase{"nothing stored", std::nullopt, true},
                      StoredSettingsCase{"sharing off", QByteArray(R"({"shareUsageData":false})"), false},
                      StoredSettingsCase{"garbage fails closed", QByteArray("\x01not json"), false}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(WindowAppTest, TheStateIsMadeOnceWhateverTheMenusAndWindowsAsk)
{
    start();
    showAndActivate(window());
    for (int i = 0; i < 2; ++i)
        menus().settings->trigger();
    for (QMenu *menu : {menus().application, menus().edit, menus().device})
        emit menu->aboutToShow();
    emit menus().switchDevice->aboutToShow();

    EXPECT_EQ(log.count("state"), 1);
}

TEST_F(WindowAppTest, StartingPollsNoRegistryUntilTheEventLoopRuns)
{
    int polls = 0;
    QObject::connect(state().registry(), &DeviceRegistry::pollTaskChanged, [&polls] { ++polls; });

    start();
    EXPECT_EQ(polls, 0);

    spinUntil([&polls] { return polls == 1; });
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(polls, 1);
}

TEST_F(WindowAppTest, TheWindowsShowTheProgramsOwnIcon)
{
    start();
    const QImage drawn = applicationIcon().pixmap(QSize(64, 64), 1.0).toImage();
    ASSERT_EQ(drawn.size(), QSize(64, 64)) << "the icon's SVG does not load";
    int opaque = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            opaque += drawn.pixelColor(x, y).alpha() == 255;
    }
    EXPECT_GT(opaque, 64 * 64 / 2);
    EXPECT_EQ(window().windowIcon().pixmap(QSize(64, 64), 1.0).toImage(), drawn);
    menus().settings->trigger();
    SettingsWindow *settingsWindow = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<SettingsWindow *>(widget))
            settingsWindow = found;
    }
    ASSERT_NE(settingsWindow, nullptr);
    EXPECT_EQ(settingsWindow->windowIcon().pixmap(QSize(64, 64), 1.0).toImage(), drawn);
    fixture.settle();
}

TEST_F(WindowAppTest, TheMainWindowHasTheDefaultSizeAndNoTitle)
{
    start();
    EXPECT_EQ(window().size(), QSize(1200, 720));
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().windowTitle(), QString());
}

// ---- the update backend of a deployment ----

struct FeedCase {
    std::string name;
    std::optional<QVariant> feed;
    QString installedVersion;
    bool usable;
    friend void PrintTo(const FeedCase &c, std::ostream *os) { *os << c.name; }
};

class FeedBackend : public ::testing::TestWithParam<FeedCase> {};

TEST_P(FeedBackend, IsUsableOnlyWithAnAddressAndAVersion)
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath("updates.ini"), QSettings::IniFormat);
    BundleInfo bundle;
    if (GetParam().feed)
        bundle.insert(BundleKeys::updateFeedURL, *GetParam().feed);

    EXPECT_EQ(feedBackend(bundle, GetParam().installedVersion, settings)->isUsable(), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(
    WindowApp, FeedBackend,
    ::testing::Values(FeedCase{"no address", std::nullopt, "1.0.0", false},
                      FeedCase{"a number", QVariant(qint64(443)), "1.0.0", false},
                      FeedCase{"an https address", QVariant("https://updates.example/feed.json"), "1.0.0", true},
                      FeedCase{"no installed version", QVariant("https://updates.example/feed.json"), "", false}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// ---- windows ----

int settingsWindowCount()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += qobject_cast<SettingsWindow *>(widget) ? 1 : 0;
    return count;
}

QAction *toolbarAction(QMainWindow &window, const QString &text)
{
    for (QToolBar *bar : window.findChildren<QToolBar *>()) {
        for (QAction *action : bar->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

TEST_F(WindowAppTest, OneSettingsWindowServesTheMenuAndTheToolbar)
{
    start();
    showAndActivate(window());
    for (int i = 0; i < 3; ++i)
        menus().settings->trigger();
    QAction *toolbarSettings = toolbarAction(window(), "Settings");
    ASSERT_NE(toolbarSettings, nullptr);
    toolbarSettings->trigger();

    EXPECT_EQ(settingsWindowCount(), 1);
    ASSERT_NE(app->settingsWindow(), nullptr);
    EXPECT_TRUE(app->settingsWindow()->isVisible());
    EXPECT_FALSE(app->settingsWindow()->testAttribute(Qt::WA_QuitOnClose));
    spinUntil([this] { return app->settingsWindow()->isActiveWindow(); });
}

// lastWindowClosed is emitted only inside the application's event loop.
int lastWindowClosedSignals(const std::function<void()> &whileRunning)
{
    QSignalSpy closed(qApp, &QGuiApplication::lastWindowClosed);
    QTimer::singleShot(0, qApp, whileRunning);
    // The guard ends the loop when nothing quits it; it is no time limit.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
    guard.start(2000);
    QApplication::exec();
    return int(closed.count());
}

TEST_F(WindowAppTest, ClosingTheMainWindowEndsTheProgramEvenWithTheSettingsOpen)
{
    start();
    showAndActivate(window());
    menus().settings->trigger();

    EXPECT_EQ(lastWindowClosedSignals([this] { app->settingsWindow()->close(); }), 0);
    EXPECT_EQ(lastWindowClosedSignals([this] {
                  menus().settings->trigger();
                  window().close();
              }),
              1);
}

// ---- update results ----

QMessageBox *shownBox(const QString &objectName)
{
    QMessageBox *found = nullptr;
    spinUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == objectName && widget->isVisible())
                found = qobject_cast<QMessageBox *>(widget);
        }
        return found != nullptr;
    });
    return found;
}

TEST_F(WindowAppTest, AFoundUpdateOffersItsReleasePage)
{
    withUpdater();
    start();
    showAndActivate(window());
    const QUrl page("https://example.com/r");

    emit backend->updateFound("1.4.2", page);

    QMessageBox *box = shownBox("updateFoundAlert");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("1.4.2")) << box->text().toStdString();
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    QPushButton *open = nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == "Open Release Page")
            open = qobject_cast<QPushButton *>(button);
    }
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(box->buttons().size(), 2);
    open->click();

    spinUntil([this] { return !fixture.workspace.opens().isEmpty(); });
    EXPECT_EQ(fixture.workspace.opens().size(), 1);
    EXPECT_EQ(fixture.workspace.opens().first().url, page);
}

TEST_F(WindowAppTest, NoNewerVersionSaysSo)
{
    withUpdater();
    start();
    showAndActivate(window());

    emit backend->upToDate();

    QMessageBox *box = shownBox("upToDateAlert");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Brindlecap is up to date.");
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->text(), "OK");
    box->buttons().first()->click();
}

} // namespace
} // namespace brindlecap::test
