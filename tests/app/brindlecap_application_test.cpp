/*
 * Runs the window application in-process and checks its start-up order, its windows and their
 * keys, the message boxes that report update results, and its saves when the settings file is
 * replaced by a link. The WindowAppTest tests put stored settings or an updater in place before
 * start(), then act through menus, key clicks or backend signals. Effects that arrive through the
 * event loop are awaited with spinUntil() or fixture.settle() before they are asserted. What
 * depends on the program really quitting runs inside QApplication::exec(), with a guard timer that
 * ends the loop if nothing else does.
 */
#include "window_app_fixture.h"

#include "app_settings.h"
#include "application_icon.h"
#include "case_name.h"
#include "device_menu.h"
#include "feed_updater_backend.h"
#include "settings_window.h"
#include "spin_until.h"
#include "view_checks.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <optional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace brindlecap::test {
namespace {

// ---- start-up ----

struct StoredSettingsCase {
    std::string name;
    // With nullopt the key is never written, which is a different case from a stored value that
    // cannot be parsed.
    std::optional<QByteArray> stored;
    // The value telemetry must be started with, not the value stored: true when nothing is stored,
    // but false when the stored bytes are no JSON.
    bool shareUsageData;
    friend void PrintTo(const StoredSettingsCase &c, std::ostream *os) { *os << c.name; }
};

class StartUp : public WindowAppTest, public ::testing::WithParamInterface<StoredSettingsCase> {};

TEST_P(StartUp, ConfiguresTelemetryFromTheStoredChoiceThenMakesTheUpdaterThenTheState)
{
    // Written before the application is constructed, so that start() already finds the choice.
    if (GetParam().stored)
        settings->setValue(AppSettings::settingsKey, *GetParam().stored);
    BrindlecapApplication application(options());
    EXPECT_EQ(log, QStringList()) << "nothing happens before start()";

    application.start();

    const QString telemetry = GetParam().shareUsageData ? "telemetry true" : "telemetry false";
    // The whole list is compared, so a missing, repeated or reordered step fails. With sharing
    // stored as off it has to be "telemetry false", "updater", "state".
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
    // The second round asks again when the settings window already exists.
    for (int i = 0; i < 2; ++i)
        menus().settings->trigger();
    // Emitting aboutToShow runs whatever is connected to a menu's opening without popping the menu
    // up.
    for (QMenu *menu : {menus().application, menus().edit, menus().device})
        emit menu->aboutToShow();
    emit menus().switchDevice->aboutToShow();

    EXPECT_EQ(log.count("state"), 1);
}

TEST_F(WindowAppTest, StartingPollsNoRegistryUntilTheEventLoopRuns)
{
    int polls = 0;
    // Connected before start(), so that a poll made during start() itself would be counted and
    // fail the zero check below.
    QObject::connect(state().registry(), &DeviceRegistry::pollTaskChanged, [&polls] { ++polls; });

    start();
    EXPECT_EQ(polls, 0);

    spinUntil([&polls] { return polls == 1; });
    // Gives a second poll that is already queued the chance to run, so that the count of one is
    // not just read too early.
    flushQueuedEvents();
    EXPECT_EQ(polls, 1);
}

TEST_F(WindowAppTest, TheWindowsShowTheProgramsOwnIcon)
{
    start();
    // The fixed pixel ratio of 1.0 keeps the image at 64 by 64 pixels whatever the scale of the
    // screen.
    const QImage drawn = applicationIcon().pixmap(QSize(64, 64), 1.0).toImage();
    ASSERT_EQ(drawn.size(), QSize(64, 64)) << "the icon's SVG does not load";
    // Counts the pixels with full alpha. More than 2048 of the 4096 must be opaque, because a
    // blank icon would have the right size and would also equal itself in the comparisons below.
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
    // A QVariant because the bundle can hold a value of another type than text, as the case with a
    // number does. With nullopt the key is left out of the bundle.
    std::optional<QVariant> feed;
    QString installedVersion;
    bool usable;
    friend void PrintTo(const FeedCase &c, std::ostream *os) { *os << c.name; }
};

class FeedBackend : public ::testing::TestWithParam<FeedCase> {};

TEST_P(FeedBackend, IsUsableOnlyWithAnAddressAndAVersion)
{
    QTemporaryDir folder;
    // The settings live in the temporary folder, away from the user's own. The folder is declared
    // first and so is destroyed last, after the settings have written their file.
    QSettings settings(folder.filePath("updates.ini"), QSettings::IniFormat);
    BundleInfo bundle;
    if (GetParam().feed)
        bundle.insert(BundleKeys::updateFeedURL, *GetParam().feed);

    EXPECT_EQ(feedBackend(bundle, GetParam().installedVersion, settings)->isUsable(), GetParam().usable);
}

// Only the row with both a text address and a version is usable. The last row keeps the good
// address and empties the version, so it fails for the version alone.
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
    // topLevelWidgets() lists hidden windows too, so a second settings window that was made and
    // then hidden still counts.
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += qobject_cast<SettingsWindow *>(widget) ? 1 : 0;
    return count;
}

// The settings window the application made, or null before it made one.
SettingsWindow *settingsWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *settings = qobject_cast<SettingsWindow *>(widget))
            return settings;
    }
    return nullptr;
}

// Searches the toolbars at any depth below the window and returns the first action whose text
// matches exactly, or null when there is none.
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
    // Three menu triggers here and one from the toolbar below must together leave a single window.
    for (int i = 0; i < 3; ++i)
        menus().settings->trigger();
    QAction *toolbarSettings = toolbarAction(window(), "Settings");
    ASSERT_NE(toolbarSettings, nullptr);
    toolbarSettings->trigger();

    EXPECT_EQ(settingsWindowCount(), 1);
    SettingsWindow *settings = settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    // Without this attribute Qt leaves the window out when it decides whether the last window has
    // closed, so open settings do not keep the program running.
    EXPECT_FALSE(settings->testAttribute(Qt::WA_QuitOnClose));
    spinUntil([settings] { return settings->isActiveWindow(); });
}

// lastWindowClosed is emitted only inside the application's event loop.
int lastWindowClosedSignals(const std::function<void()> &whileRunning)
{
    // The spy exists before the loop starts, so no emission is missed.
    QSignalSpy closed(qApp, &QGuiApplication::lastWindowClosed);
    QTimer::singleShot(0, qApp, whileRunning);
    // The guard ends the loop when nothing quits it; it is no time limit.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
    // The guard is local and stops when the function returns, so it cannot end a later loop.
    guard.start(2000);
    QApplication::exec();
    return int(closed.count());
}

TEST_F(WindowAppTest, ClosingTheMainWindowEndsTheProgramEvenWithTheSettingsOpen)
{
    start();
    showAndActivate(window());
    menus().settings->trigger();

    // Closing the settings quits nothing, so this loop runs until the guard ends it after two
    // seconds and the count stays 0. The second call opens the settings again and closes the main
    // window beside them, which must give exactly one signal.
    EXPECT_EQ(lastWindowClosedSignals([] { settingsWindow()->close(); }), 0);
    EXPECT_EQ(lastWindowClosedSignals([this] {
                  menus().settings->trigger();
                  window().close();
              }),
              1);
}

// ---- keys in the settings window ----

enum class KeyEffect { refreshes, quits, closesSettings, keepsSettings };

struct SettingsKeyCase {
    std::string name;
    QKeySequence key;
    // The one thing the key may do. The test also checks that the other effects do not happen.
    KeyEffect effect;
    friend void PrintTo(const SettingsKeyCase &c, std::ostream *os) { *os << c.name; }
};

class SettingsKey : public WindowAppTest, public ::testing::WithParamInterface<SettingsKeyCase> {};

// The exit code of an event loop in which `whileRunning` runs; 7 when
// nothing ended it. The guard is no time limit.
int exitCodeOfLoop(const std::function<void()> &whileRunning)
{
    QTimer::singleShot(0, qApp, whileRunning);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
    guard.start(2000);
    return QApplication::exec();
}

TEST_P(SettingsKey, WorksWhileTheSettingsWindowIsActive)
{
    // Made before start(), so that warnings logged while the windows and their shortcuts are set
    // up are recorded as well.
    WarningRecorder warnings;
    start();
    showAndActivate(window());
    fixture.showCatalogue();
    menus().settings->trigger();
    SettingsWindow *settings = settingsWindow();
    ASSERT_NE(settings, nullptr);
    // Shortcuts depend on which window is active, so the key is pressed only after the settings
    // window has become active.
    ASSERT_TRUE(spinUntil([settings] { return settings->isActiveWindow(); }));
    // Read after the catalogue is shown, so that the difference below comes from the key press and
    // not from the set-up.
    const qint64 generation = internals(state()).refreshGeneration();
    // A QKeySequence can hold several chords. Each case here has one, and only the first is
    // pressed.
    const QKeyCombination key = GetParam().key[0];
    const auto press = [settings, key] { QTest::keyClick(settings, key.key(), key.keyboardModifiers()); };

    // A quit takes effect only in a running event loop, so this case presses the key from inside
    // one. Exit code 0 tells a real quit from the guard's 7.
    if (GetParam().effect == KeyEffect::quits) {
        // Quitting closes every window on its way out.
        EXPECT_EQ(exitCodeOfLoop(press), 0);
    } else {
        press();
        fixture.settle();
        // Only closesSettings may hide the window. Refreshing and asking for the settings again
        // both leave it visible.
        EXPECT_EQ(settings->isVisible(), GetParam().effect != KeyEffect::closesSettings);
        EXPECT_TRUE(window().isVisible()) << "the main window stays";
    }

    // The refresh key must raise the generation by exactly one, for example from 3 to 4. Any other
    // key must leave it as it was.
    EXPECT_EQ(internals(state()).refreshGeneration(), generation + (GetParam().effect == KeyEffect::refreshes ? 1 : 0));
    // Still one after Escape or Ctrl+W, since a closed settings window is hidden and kept, and the
    // count includes hidden windows.
    EXPECT_EQ(settingsWindowCount(), 1);
    // Qt logs this warning when two enabled actions claim the same key in the same context, and
    // then triggers neither of them.
    for (const QString &message : warnings.messages())
        EXPECT_FALSE(message.contains("Ambiguous shortcut overload")) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    WindowApp, SettingsKey,
    ::testing::Values(SettingsKeyCase{"refresh", QKeySequence(Qt::CTRL | Qt::Key_R), KeyEffect::refreshes},
                      SettingsKeyCase{"quit", QKeySequence(Qt::CTRL | Qt::Key_Q), KeyEffect::quits},
                      SettingsKeyCase{"settings", QKeySequence(Qt::CTRL | Qt::Key_Comma), KeyEffect::keepsSettings},
                      SettingsKeyCase{"escape", QKeySequence(Qt::Key_Escape), KeyEffect::closesSettings},
                      SettingsKeyCase{"close", QKeySequence(Qt::CTRL | Qt::Key_W), KeyEffect::closesSettings}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// ---- update results ----

QMessageBox *shownBox(const QString &objectName)
{
    QMessageBox *found = nullptr;
    // Keeps looking while events run, because the box may be shown by queued work. If spinUntil()
    // gives up, the result stays null, so callers assert it before use.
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

    // The test plays the backend's part and emits the signal itself, so no feed is read.
    emit backend->updateFound("1.4.2", page);

    QMessageBox *box = shownBox("updateFoundAlert");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("1.4.2")) << box->text().toStdString();
    // The version is text from outside the program, and as plain text any markup in it is shown
    // rather than rendered.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    QPushButton *open = nullptr;
    // Looked up by text, since the order of a message box's buttons depends on the platform's
    // style.
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == "Open Release Page")
            open = qobject_cast<QPushButton *>(button);
    }
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(box->buttons().size(), 2);
    open->click();

    // The fixture's workspace records what is opened, so the page can be compared without a
    // browser.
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
    // Dismisses the box, so that it is not still open when the fixture is torn down.
    box->buttons().first()->click();
}

// A loopback port that was free a moment ago and has no listener now.
quint16 closedPort()
{
    // Port 0 lets the system choose a free port. The server closes when it goes out of scope, so a
    // connection to the returned port is refused.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    return server.serverPort();
}

struct FailedCheckCase {
    std::string name;
    bool onRequest; // the user's Check for Updates…, else an automatic check
    friend void PrintTo(const FailedCheckCase &c, std::ostream *os) { *os << c.name; }
};

class FailedCheck : public WindowAppTest, public ::testing::WithParamInterface<FailedCheckCase> {};

TEST_P(FailedCheck, IsShownOnlyWhenTheUserAskedForIt)
{
    QSettings updateSettings(folder.filePath(QStringLiteral("updates.ini")), QSettings::IniFormat);
    // Automatic checks are on only in the automatic case. In the other case the single abort
    // counted below must therefore come from the menu.
    updateSettings.setValue(FeedUpdaterBackend::automaticChecksKey, !GetParam().onRequest);
    auto feed = std::make_unique<FeedUpdaterBackend>(
        QStringLiteral("http://127.0.0.1:%1/feed").arg(closedPort()), QStringLiteral("1.0.0"), updateSettings);
    // Attached while feed still owns the backend. Moving the unique_ptr below leaves the object at
    // its address, so the spy keeps working.
    QSignalSpy aborted(feed.get(), &UpdaterBackend::updateAborted);
    updater = std::make_unique<AppUpdater>(std::move(feed), [] { return static_cast<Telemetry *>(nullptr); });
    start();
    showAndActivate(window());

    if (!GetParam().onRequest) {
        // Waits for the failure first and then flushes queued events. Without that, the search for
        // a box could pass merely because the check had not ended yet.
        ASSERT_TRUE(spinUntil([&] { return aborted.count() == 1; }));
        flushQueuedEvents();
        for (QWidget *widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QMessageBox *>(widget) && widget->isVisible())
                << widget->objectName().toStdString();
        return;
    }
    // Triggering a disabled action does nothing, so the menu item has to be enabled first.
    ASSERT_TRUE(spinUntil([this] { return menus().checkForUpdates->isEnabled(); }));
    menus().checkForUpdates->trigger();

    QMessageBox *box = shownBox("updateCheckFailedAlert");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(aborted.count(), 1) << "the abort is still reported as before";
    EXPECT_EQ(box->text(), "Brindlecap could not check for updates.");
    EXPECT_EQ(box->informativeText(), "The update feed could not be reached.");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // Qt keeps the informative text in an internal label of this name with a text format of its
    // own, so it is checked separately from the box's main text.
    auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &window());
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->text(), "OK");
    box->buttons().first()->click();
}

INSTANTIATE_TEST_SUITE_P(WindowApp, FailedCheck,
                         ::testing::Values(FailedCheckCase{"on request", true}, FailedCheckCase{"automatic", false}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

// ---- a settings file swapped while the window runs ----

enum class SwappedFor { linkToDevice, linkToFifo };

class SettingsFileSwapped : public WindowAppTest, public ::testing::WithParamInterface<SwappedFor> {};

// The window's saves (the settings record's at once, the window's own
// deferred ones) keep away from a settings file that became a link to a
// device node or a FIFO: the node stays, and nothing waits on it.
TEST_P(SettingsFileSwapped, TheWindowsSavesLeaveWhatItLinksTo)
{
    showCatalogueWindow();
    const QString file = state().settingsStore().fileName();
    const QByteArray encodedFile = QFile::encodeName(file);
    const QByteArray node = QFile::encodeName(folder.filePath(QStringLiteral("node")));
    // Writes out what is pending, so that the file is on disk for the unlink below and no earlier
    // change is left to save.
    state().settingsStore().sync();
    ASSERT_EQ(::unlink(encodedFile.constData()), 0);
    if (GetParam() == SwappedFor::linkToDevice) {
        // The null device's numbers, made here rather than taken from /dev.
        if (::mknod(node.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            GTEST_SKIP() << "device nodes cannot be made here (they need root)";
    } else {
        // Opening a FIFO normally blocks until its other end is opened, so a save that followed
        // the link could hang here.
        ASSERT_EQ(::mkfifo(node.constData(), 0600), 0);
    }
    ASSERT_EQ(::symlink(node.constData(), encodedFile.constData()), 0);
    // lstat() looks at the node itself without following links. A node that has been removed gives
    // 0, which differs from either type made above.
    const auto nodeType = [&node] {
        struct stat status {};
        return ::lstat(node.constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
    };
    const mode_t type = nodeType();

    // Two kinds of save are provoked: the changed record is stored at once, and the resize leads
    // to the window's deferred save, which settle() and the posted events let run.
    AppSettings changed = state().appSettings();
    changed.thresholds.staleMonths = 6;
    state().setAppSettings(changed);
    window().resize(window().size() + QSize(40, 40));
    fixture.settle();
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(nodeType(), type);
    // A save that writes a new file and renames it over the path would leave a regular file here
    // in place of the link.
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_EQ(AppSettings::load(state().settingsStore()), changed) << "kept in memory";
    // What the fixture's objects write as they go comes to a file again.
    ::unlink(encodedFile.constData());
}

INSTANTIATE_TEST_SUITE_P(WindowApp, SettingsFileSwapped,
                         ::testing::Values(SwappedFor::linkToDevice, SwappedFor::linkToFifo),
                         [](const auto &info) {
                             return std::string(info.param == SwappedFor::linkToDevice ? "linkToDevice" : "linkToFifo");
                         });

} // namespace
} // namespace brindlecap::test
