#include "app_menus.h"

#include "app_state.h"
#include "app_table.h"
#include "app_updater.h"
#include "application_icon.h"
#include "brindlecap_application.h"
#include "default_browser.h"
#include "device_menu.h"
#include "main_window.h"
#include "raw_dump_export.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

namespace brindlecap {

namespace {

// The picture the desktop shows for the program, at the size of a
// dialog's own symbol and then some.
constexpr int kAboutIconSize = 64;

struct AppMenusText {
    Q_DECLARE_TR_FUNCTIONS(AppMenus)
};

// Window-modal over the main window, gone once answered.
QMessageBox *messageBox(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Information);
    // The version comes from the update feed; nothing in it is markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

void showAbout(QWidget *parent)
{
    QMessageBox *box = messageBox(parent, QStringLiteral("aboutBox"),
                                  QStringLiteral("Brindlecap ") + QCoreApplication::applicationVersion());
    box->setWindowTitle(AppMenusText::tr("About Brindlecap"));
    box->setIconPixmap(applicationIcon().pixmap(QSize(kAboutIconSize, kAboutIconSize), box->devicePixelRatioF()));
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

// Every menu and item carries a mnemonic, so that Alt and a letter reach it
// from the keyboard; within one menu no letter is taken twice.
void addApplicationMenu(AppMenus &menus, BrindlecapApplication &app, QMenuBar *bar)
{
    menus.application = bar->addMenu(QStringLiteral("&Brindlecap"));
    QWidget *window = app.mainWindow();
    menus.about = menus.application->addAction(AppMenusText::tr("&About Brindlecap"));
    QObject::connect(menus.about, &QAction::triggered, window, [window] { showAbout(window); });

    AppUpdater *updater = app.updater();
    menus.checkForUpdates = menus.application->addAction(AppMenusText::tr("Check for &Updates\u2026"));
    menus.checkForUpdates->setEnabled(updater && updater->canCheckForUpdates());
    if (updater) {
        QObject::connect(updater, &AppUpdater::canCheckForUpdatesChanged, menus.checkForUpdates,
                         &QAction::setEnabled);
        QObject::connect(menus.checkForUpdates, &QAction::triggered, updater, &AppUpdater::checkForUpdates);
    }
    menus.application->addSeparator();

    // Written out: the desktop theme supplies the standard keys, and without
    // a desktop session Preferences (and offscreen also Quit) has none.
    menus.settings = menus.application->addAction(AppMenusText::tr("&Settings\u2026"));
    QObject::connect(menus.settings, &QAction::triggered, &app, &BrindlecapApplication::showSettings);
    menus.settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The menu bar lives in the main window; these keys also work from the
    // settings window.
    menus.settings->setShortcutContext(Qt::ApplicationShortcut);
    menus.application->addSeparator();
    menus.quit = menus.application->addAction(AppMenusText::tr("&Quit"));
    QObject::connect(menus.quit, &QAction::triggered, qApp, &QCoreApplication::quit);
    menus.quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    menus.quit->setShortcutContext(Qt::ApplicationShortcut);
}

void addEditMenu(AppMenus &menus, BrindlecapApplication &app, QMenuBar *bar)
{
    menus.edit = bar->addMenu(AppMenusText::tr("&Edit"));
    MainWindow *window = app.mainWindow();
    // No shortcut: the table's own action holds Delete and Backspace, and a
    // second enabled action on the same key would leave both ambiguous.
    menus.deleteSelection = menus.edit->addAction(AppMenusText::tr("&Delete"));
    QObject::connect(menus.deleteSelection, &QAction::triggered, window, [window] {
        if (AppTable *table = window->table())
            table->deleteSelection();
    });
    menus.deleteSelection->setEnabled(false);
    QAction *action = menus.deleteSelection;
    AppState *state = &app.state();
    QObject::connect(menus.edit, &QMenu::aboutToShow, action, [action, window, state] {
        action->setEnabled(canDeleteFromEditMenu(window->table(), QApplication::focusWidget(), state->selection()));
    });
}

void addDeviceMenu(AppMenus &menus, BrindlecapApplication &app, QMenuBar *bar)
{
    menus.device = bar->addMenu(AppMenusText::tr("&Device"));
    menus.switchDevice = new DeviceMenu(app.environment(), menus.device);
    menus.switchDevice->setTitle(AppMenusText::tr("&Switch Device"));
    menus.device->addMenu(menus.switchDevice);

    AppState *state = &app.state();
    // The only Ctrl+R: two enabled actions with one shortcut are ambiguous,
    // and Qt then fires neither. The toolbar's Refresh has none.
    menus.refresh = menus.device->addAction(AppMenusText::tr("&Refresh"));
    QObject::connect(menus.refresh, &QAction::triggered, state, [state] { state->refresh(RefreshMode::full); });
    menus.refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    menus.refresh->setShortcutContext(Qt::ApplicationShortcut);
    menus.device->addSeparator();

    MainWindow *window = app.mainWindow();
    const DumpExportSeams seams = app.options().dumpExport;
    menus.exportDump = menus.device->addAction(AppMenusText::tr("&Export Raw Device Data\u2026"));
    QObject::connect(menus.exportDump, &QAction::triggered, window,
                     [state, window, seams] { exportDump(*state, window, seams); });
    QAction *exportAction = menus.exportDump;
    const auto followRows = [exportAction, state] { exportAction->setEnabled(!state->rows().isEmpty()); };
    followRows();
    QObject::connect(state, &AppState::rowsChanged, exportAction, followRows);
}

} // namespace

bool canDeleteFromEditMenu(const QWidget *table, const QWidget *focus, const QSet<QString> &selection)
{
    return table && focus && (focus == table || table->isAncestorOf(focus)) && !selection.isEmpty();
}

std::unique_ptr<AppMenus> installAppMenus(BrindlecapApplication &app)
{
    auto menus = std::make_unique<AppMenus>();
    QMenuBar *bar = app.mainWindow()->menuBar();
    addApplicationMenu(*menus, app, bar);
    addEditMenu(*menus, app, bar);
    addDeviceMenu(*menus, app, bar);
    return menus;
}

void showUpdateFound(QWidget *parent, const QString &version, const QUrl &releasePage, Workspace &workspace)
{
    QMessageBox *box = messageBox(parent, QStringLiteral("updateFoundAlert"),
                                  AppMenusText::tr("Brindlecap %1 is available.").arg(version));
    QPushButton *open = box->addButton(AppMenusText::tr("Open Release Page"), QMessageBox::AcceptRole);
    box->addButton(AppMenusText::tr("Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(open);
    Workspace *target = &workspace;
    QObject::connect(open, &QPushButton::clicked, box, [releasePage, target] { DefaultBrowser::open(releasePage, *target); });
    box->open();
}

void showUpToDate(QWidget *parent)
{
    QMessageBox *box =
        messageBox(parent, QStringLiteral("upToDateAlert"), AppMenusText::tr("Brindlecap is up to date."));
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

void showCheckFailed(QWidget *parent, const QString &reason)
{
    QMessageBox *box = messageBox(parent, QStringLiteral("updateCheckFailedAlert"),
                                  AppMenusText::tr("Brindlecap could not check for updates."));
    box->setIcon(QMessageBox::Warning);
    box->setInformativeText(reason);
    // Qt guesses the informative text's format on its own.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

void presentUpdateResults(AppUpdater &updater, QWidget *parent, Workspace &workspace)
{
    Workspace *target = &workspace;
    QObject::connect(&updater, &AppUpdater::updateFound, parent,
                     [parent, target](const QString &version, const QUrl &releasePage) {
                         showUpdateFound(parent, version, releasePage, *target);
                     });
    QObject::connect(&updater, &AppUpdater::upToDate, parent, [parent] { showUpToDate(parent); });
    QObject::connect(&updater, &AppUpdater::checkFailed, parent,
                     [parent](const PlatformError &error) { showCheckFailed(parent, error.description()); });
}

} // namespace brindlecap
