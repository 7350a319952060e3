/*
 * Tests the menu bar through a running window from the fixture: the items and their letters, the
 * about box, and the delete, refresh, update and export actions. Tests start the window, bring the
 * state or a fake device into a situation, then trigger an action or send a key and check the
 * result. What arrives through the event loop is awaited with spinUntil, which also reports
 * whether the condition came true. Helpers find the delete sheet among the top-level widgets and
 * read the Delete item as if its menu were opening.
 */
#include "window_app_fixture.h"

#include "app_table.h"
#include "application_icon.h"
#include "case_name.h"
#include "device_menu.h"
#include "gate.h"
#include "spin_until.h"
#include "view_checks.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace brindlecap::test {
namespace {

// ---- structure ----

// "text|shortcut", "---" for a separator, "text>" for a submenu.
QStringList menuItems(const QMenu &menu)
{
    // An item without a shortcut keeps its bar, as in "&Edit" holding "&Delete|", so a shortcut
    // added by mistake shows up in the comparison.
    QStringList items;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator())
            items.append("---");
        else if (action->menu())
            items.append(action->text() + ">");
        else
            items.append(action->text() + "|" + action->shortcut().toString(QKeySequence::PortableText));
    }
    return items;
}

TEST_F(WindowAppTest, TheMenusHoldTheirItemsInOrder)
{
    start();
    QList<std::pair<QString, QStringList>> shown;
    for (const QAction *action : window().menuBar()->actions())
        shown.append({action->text(), menuItems(*action->menu())});

    const QList<std::pair<QString, QStringList>> expected{
        {"&Brindlecap",
         {"&About Brindlecap|", "Check for &Updates\u2026|", "---", "&Settings\u2026|Ctrl+,", "---", "&Quit|Ctrl+Q"}},
        {"&Edit", {"&Delete|"}},
        {"&Device", {"&Switch Device>", "&Refresh|Ctrl+R", "---", "&Export Raw Device Data\u2026|"}},
    };
    EXPECT_EQ(shown, expected);

    // Each menu's letters are its own: Alt and the letter reach one item.
    const auto mnemonic = [](const QString &text) { return QKeySequence::mnemonic(text).toString(); };
    // A set drops duplicates, so equal sizes mean no letter is used twice in a menu. A text
    // without an ampersand yields an empty string, which is checked for separately.
    QStringList barLetters;
    for (const QAction *menu : window().menuBar()->actions()) {
        barLetters.append(mnemonic(menu->text()));
        QStringList letters;
        for (const QAction *action : menu->menu()->actions()) {
            EXPECT_FALSE(shownText(action->text()).startsWith("New")) << action->text().toStdString();
            if (!action->isSeparator())
                letters.append(mnemonic(action->text()));
        }
        EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()).size(), letters.size()) << letters.join(' ').toStdString();
        EXPECT_FALSE(letters.contains(QString())) << menu->text().toStdString();
    }
    EXPECT_EQ(barLetters, (QStringList{"Alt+B", "Alt+E", "Alt+D"}));
    EXPECT_TRUE(qobject_cast<DeviceMenu *>(menus().switchDevice));
}

TEST_F(WindowAppTest, TheAboutBoxShowsTheProgramsOwnIcon)
{
    start();
    menus().about->trigger();
    QMessageBox *box = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        box = window().findChild<QMessageBox *>(QStringLiteral("aboutBox"));
        return box && box->isVisible();
    }));
    const QPixmap shown = box->iconPixmap();
    ASSERT_FALSE(shown.isNull());
    // The icon is rendered at the size and pixel ratio the box shows, so the comparison holds on
    // scaled displays too. QImage equality also compares formats, hence the conversion.
    const QImage expected =
        applicationIcon().pixmap(shown.deviceIndependentSize().toSize(), shown.devicePixelRatio()).toImage();
    EXPECT_EQ(shown.toImage().convertToFormat(expected.format()), expected);
    EXPECT_GE(shown.deviceIndependentSize().width(), 48);
    box->close();
}

// ---- keyboard ----

TEST_F(WindowAppTest, AltAndAMenusLetterOpensTheMenu)
{
    showCatalogueWindow();

    QTest::keyClick(&window(), Qt::Key_D, Qt::AltModifier);

    // The other menu is checked after this wait, when the key press has taken effect.
    EXPECT_TRUE(spinUntil([this] { return menus().device->isVisible(); }));
    EXPECT_FALSE(menus().application->isVisible());
    menus().device->close();
}

// ---- Edit → Delete ----

QDialog *shownSheet()
{
    // A dialog with a parent is still a top-level widget, so the sheet is found here. The
    // visibility test passes over a sheet that is closed but not yet deleted.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "deleteSheet" && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    }
    return nullptr;
}

// Gives false while no sheet shows, so it can be polled until the sheet appears.
bool sheetTitled(const QString &title)
{
    QDialog *sheet = shownSheet();
    if (!sheet)
        return false;
    for (const QLabel *label : sheet->findChildren<QLabel *>()) {
        if (label->text() == title)
            return true;
    }
    return false;
}

bool editDeleteEnabled(const AppMenus &menus)
{
    // A menu sends this signal just before it opens. Emitting it by hand runs whatever is
    // connected to it, without a popup that would take the keyboard.
    emit menus.edit->aboutToShow();
    return menus.deleteSelection->isEnabled();
}

class EditDelete : public WindowAppTest
{
protected:
    // The tests start with the table focused and nothing selected, because the Delete item depends
    // on both.
    void SetUp() override
    {
        showCatalogueWindow();
        ASSERT_NE(window().table(), nullptr);
        window().table()->setFocus();
        spinUntil([this] { return QApplication::focusWidget() == window().table(); });
    }

    // Gives the first removable app in the order the rows are visible, or an empty string if there
    // is none.
    QString firstRemovable()
    {
        for (const AppRow &row : state().visibleRows()) {
            if (row.app.isRemovable)
                return row.app.bundleID;
        }
        return {};
    }
};

TEST_F(EditDelete, IsEnabledOnlyForAFocusedTableWithASelection)
{
    // The steps change one condition at a time: no selection, then a selection, then the focus
    // moved to the device switcher, then no table at all.
    EXPECT_FALSE(editDeleteEnabled(menus())) << "empty selection";

    state().setSelection({firstRemovable()});
    EXPECT_TRUE(editDeleteEnabled(menus()));

    window().findChild<QToolButton *>("deviceSwitcher")->setFocus();
    spinUntil([] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "deviceSwitcher"; });
    EXPECT_FALSE(editDeleteEnabled(menus())) << "focus outside the table";

    // Without rows the window shows an empty page, and table() becomes null.
    internals(state()).setRows({});
    spinUntil([this] { return window().table() == nullptr; });
    EXPECT_FALSE(editDeleteEnabled(menus())) << "no table";
}

TEST_F(EditDelete, OpensTheSheetAsTheTablesOwnCommandDoes)
{
    state().setSelection({firstRemovable()});
    ASSERT_TRUE(editDeleteEnabled(menus()));

    menus().deleteSelection->trigger();

    // The title counts the one selected app, so it shows that the selection reached the sheet.
    EXPECT_TRUE(spinUntil([] { return sheetTitled("Delete 1 app?"); }));
    shownSheet()->reject();
}

TEST_F(EditDelete, TheDeleteKeyInTheTableStillOpensTheSheet)
{
    WarningRecorder warnings;
    state().setSelection({firstRemovable()});
    // Brings the menu action into its enabled state before the key press. Qt warns of an ambiguous
    // shortcut when two enabled shortcuts share a key, so a disabled action would hide such a
    // clash.
    editDeleteEnabled(menus());

    QTest::keyClick(window().table(), Qt::Key_Delete);

    EXPECT_TRUE(spinUntil([] { return sheetTitled("Delete 1 app?"); }));
    for (const QString &message : warnings.messages())
        EXPECT_FALSE(message.contains("Ambiguous shortcut overload")) << message.toStdString();
    shownSheet()->reject();
}

// ---- Ctrl+R ----

enum class Situation { idle, refreshHeld, noDevice };

// PrintTo makes GoogleTest name the case in its messages instead of dumping the bytes of the
// struct.
struct RefreshKeyCase {
    std::string name;
    Situation situation;
    friend void PrintTo(const RefreshKeyCase &c, std::ostream *os) { *os << c.name; }
};

class RefreshKey : public WindowAppTest, public ::testing::WithParamInterface<RefreshKeyCase> {};

TEST_P(RefreshKey, StartsExactlyOneFullRefresh)
{
    Gate gate;
    WarningRecorder warnings;
    start();
    showAndActivate(window());
    if (GetParam().situation == Situation::idle)
        fixture.showCatalogue();
    if (GetParam().situation == Situation::refreshHeld) {
        // The hold is set before the device is selected, so the refresh that the selection starts
        // stops at its apps call. Waiting for one held call makes sure the key press lands in the
        // middle of that refresh.
        fixture.device->hold(FakeDeviceProvider::Op::apps, &gate);
        state().setSelectedDeviceID(devices::adasIPhone);
        spinUntil([this] { return fixture.device->waiting() == 1; });
    }
    // The counts are taken after the setup, so the differences below come from the key press
    // alone.
    const qint64 generation = internals(state()).refreshGeneration();
    const qsizetype appsCalls = fixture.device->calls().filter("apps(").size();
    const qsizetype sizesCalls = fixture.device->calls().filter("sizes(").size();

    QTest::keyClick(&window(), Qt::Key_R, Qt::ControlModifier);
    // Opening the gate lets the held refresh go on; in the other two situations nothing waits at
    // it.
    gate.open();
    fixture.settle();

    EXPECT_EQ(internals(state()).refreshGeneration(), generation + 1);
    // Without a device the refresh still raises the generation by one, but there is no device to
    // ask for apps.
    const qsizetype moreApps = GetParam().situation == Situation::noDevice ? 0 : 1;
    EXPECT_EQ(fixture.device->calls().filter("apps(").size(), appsCalls + moreApps);
    if (GetParam().situation == Situation::idle) {
        // Full: every app is measured again, also those measured before.
        EXPECT_EQ(fixture.device->calls().filter("sizes(").size(), sizesCalls + 1) << fixture.device->calls().join(" ").toStdString();
    }
    for (const QString &message : warnings.messages())
        EXPECT_FALSE(message.contains("Ambiguous shortcut overload")) << message.toStdString();
}

// GoogleTest allows no spaces in test names, so caseName turns the readable names into usable
// ones, with the index to help.
INSTANTIATE_TEST_SUITE_P(WindowApp, RefreshKey,
                         ::testing::Values(RefreshKeyCase{"idle", Situation::idle},
                                           RefreshKeyCase{"while a refresh is held", Situation::refreshHeld},
                                           RefreshKeyCase{"no device selected", Situation::noDevice}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

// ---- Check for Updates… ----

TEST_F(WindowAppTest, CheckForUpdatesIsDisabledWithoutAnUpdater)
{
    start();
    // Runs what the start has queued, so an item enabled a moment later would be caught as well.
    flushQueuedEvents();
    EXPECT_FALSE(menus().checkForUpdates->isEnabled());
}

TEST_F(WindowAppTest, CheckForUpdatesFollowsTheUpdaterAndAsksItToCheck)
{
    // The updater has to be in place before start() builds the window.
    withUpdater(true);
    start();
    EXPECT_FALSE(menus().checkForUpdates->isEnabled()) << "the updater has not delivered its value yet";
    spinUntil([this] { return menus().checkForUpdates->isEnabled(); });

    // Switching off and on again shows that the item follows later changes in both directions, not
    // just the first value.
    backend->changeCanCheck(false);
    spinUntil([this] { return !menus().checkForUpdates->isEnabled(); });
    backend->changeCanCheck(true);
    spinUntil([this] { return menus().checkForUpdates->isEnabled(); });

    menus().checkForUpdates->trigger();
    EXPECT_EQ(backend->calls.count("checkForUpdates"), 1);
}

// ---- Export enabled state ----

TEST_F(WindowAppTest, ExportIsEnabledExactlyWhileThereAreRows)
{
    start();
    EXPECT_FALSE(menus().exportDump->isEnabled());

    fixture.showCatalogue();
    EXPECT_TRUE(menus().exportDump->isEnabled());

    // Rows are set and cleared without opening the menu, so the enabled state has to follow them
    // directly.
    internals(state()).setRows({});
    EXPECT_FALSE(menus().exportDump->isEnabled());
}

// ---- Export onto a FIFO ----

TEST_F(WindowAppTest, ExportOntoAFifoNobodyReadsFailsAtOnceAndTheWindowAnswers)
{
    // Opening a FIFO for writing normally blocks until a reader opens it, and a non-blocking open
    // fails at once when there is none.
    const QString fifo = folder.filePath(QStringLiteral("dump.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Supplies the FIFO's path as the chosen file, so no file dialog has to be answered.
    chooseFile = [fifo] { return fifo; };
    showCatalogueWindow();

    // Should the export wait for a reader after all, this one turns up late
    // and lets it finish, so the test fails instead of hanging. It comes only
    // once the export has had far longer than a refused open takes on a
    // loaded machine, counted from the export's start, not the window's.
    std::atomic<bool> exportDone = false;
    // Both flags are atomic because the test's thread and the reader's thread use them at the same
    // time.
    std::atomic<bool> rescued = false;
    std::thread lateReader([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!exportDone && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (exportDone)
            return;
        // Set before the open, so the flag records that the export overran its 30 seconds whether
        // or not the open succeeds.
        rescued = true;
        QFile reading(fifo);
        if (reading.open(QIODevice::ReadOnly))
            reading.readAll();
    });
    // A blocked export would hold this thread here, leaving exportDone false until the reader
    // steps in.
    menus().exportDump->trigger();
    exportDone = true;
    // The join comes before any ASSERT, because leaving the test with the thread still joinable
    // would end the whole program. It also makes the value of rescued final.
    lateReader.join();

    EXPECT_FALSE(rescued) << "the export waited for a reader";
    ASSERT_EQ(shownErrors.size(), 1);
    EXPECT_EQ(shownErrors.first(), "Could not write \"" + fifo + "\": no program is reading from it");
    struct stat status {};
    // The path must still be a FIFO, which shows that the failed export did not replace it with a
    // regular file. lstat looks at the entry itself and does not follow a link.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    bool answered = false;
    // A zero timer fires once the event loop runs, so its callback proves that the window's thread
    // still handles events after the failure.
    QTimer::singleShot(0, &window(), [&answered] { answered = true; });
    EXPECT_TRUE(spinUntil([&answered] { return answered; }));
    EXPECT_TRUE(window().isVisible());
}

} // namespace
} // namespace brindlecap::test
