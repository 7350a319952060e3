#include "window_mode.h"

#include "brindlecap_application.h"

#include <QApplication>
#include <QSettings>

#include <cstdio>
#include <cstdlib>

namespace brindlecap {

int runWindowApplication(int argc, char **argv, std::function<void()> onStarted)
{
    // Before any QSettings exists: they choose the file every QSettings() uses.
    QCoreApplication::setOrganizationName(QStringLiteral("durmane"));
    QCoreApplication::setApplicationName(QStringLiteral("Brindlecap"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRINDLECAP_VERSION));
    // X11 shows it for the main window, whose own title stays empty.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brindlecap"));
    // Wayland matches the window to the installed desktop entry, and so to
    // its name and icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("brindlecap"));

    QApplication app(argc, argv);
    BrindlecapApplication brindlecap(BrindlecapApplication::Options::production());
    brindlecap.start();
    if (onStarted)
        onStarted();
    const int status = app.exec();

    // Ends like the command mode: the device thread, the USB watcher and the
    // simulator poll run until the process ends, and static destructors
    // tearing them down would make Qt abort. Writes still pending in any
    // QSettings on the file (the table's column layout) are flushed first.
    QSettings().sync();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

} // namespace brindlecap
