#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace brindlecap {

class AppUpdater;
class BrindlecapApplication;
class DeviceMenu;
class Workspace;

// The menus of the main window's menu bar. Linux has no application menu,
// so a first menu named after the program holds what it would.
struct AppMenus {
    QMenu *application = nullptr;
    QAction *about = nullptr;
    QAction *checkForUpdates = nullptr;
    QAction *settings = nullptr;
    QAction *quit = nullptr;

    QMenu *edit = nullptr;
    QAction *deleteSelection = nullptr;

    QMenu *device = nullptr;
    DeviceMenu *switchDevice = nullptr;
    QAction *refresh = nullptr;
    QAction *exportDump = nullptr;
};

// Builds the menus into the application's main window and keeps their
// enabled states current.
std::unique_ptr<AppMenus> installAppMenus(BrindlecapApplication &app);

// The Edit menu's Delete acts only on a shown table that has the focus and a
// selection; the Delete key of the table itself follows the same rule.
bool canDeleteFromEditMenu(const QWidget *table, const QWidget *focus, const QSet<QString> &selection);

// The results of an update check, which the update machinery presents itself
// on other systems. Boxes are window-modal over `parent`.
void showUpdateFound(QWidget *parent, const QString &version, const QUrl &releasePage, Workspace &workspace);
void showUpToDate(QWidget *parent);
// A check the user asked for that could not be made.
void showCheckFailed(QWidget *parent, const QString &reason);
void presentUpdateResults(AppUpdater &updater, QWidget *parent, Workspace &workspace);

} // namespace brindlecap
