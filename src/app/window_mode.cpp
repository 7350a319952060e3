#include "window_mode.h"

#include "app_services.h"
#include "brindlecap_application.h"
#include "settings_file_guard.h"
#include "translations.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brindlecap {

namespace {

bool isSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

// Whether Qt has anything to open a window on. Without a display, a platform
// chosen in the environment or a "-platform" option, it would abort with a
// message meant for a broken installation.
bool displayAvailable(int argc, char **argv)
{
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

[[noreturn]] void sayNoDisplayAndEnd()
{
    std::fputs("Brindlecap cannot open its window: no display is available.\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

QtMessageHandler qtOwnHandler = nullptr;

// A display that is named but cannot be reached (its server is gone, or the
// platform chosen is not installed) makes Qt end the process with a fatal
// message meant for a broken installation, and a core dump. While the
// application object is made, that fatal message ends the process the way
// a missing display does; Qt's warnings before it, which name the display,
// still show.
void endPlainlyWithoutDisplay(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg)
        sayNoDisplayAndEnd();
    qtOwnHandler(type, context, message);
}

} // namespace

int runWindowApplication(int argc, char **argv, std::function<void()> onStarted)
{
    if (!displayAvailable(argc, argv))
        sayNoDisplayAndEnd();

    // Before any QSettings exists: they choose the file every QSettings() uses.
    QCoreApplication::setOrganizationName(QStringLiteral("durmane"));
    QCoreApplication::setApplicationName(QStringLiteral("Brindlecap"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRINDLECAP_VERSION));
    // X11 shows it for the main window, whose own title stays empty.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brindlecap"));
    useSettingsFilesOnlyIfUsable();
    // Wayland matches the window to the installed desktop entry, and so to
    // its name and icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("brindlecap"));

    qtOwnHandler = qInstallMessageHandler(endPlainlyWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtOwnHandler);
    installTranslations();
    // Made before the windows, so that it outlives them.
    AppServices services;
    BrindlecapApplication brindlecap(BrindlecapApplication::Options::production());
    brindlecap.start();
    if (onStarted)
        onStarted();
    return services.finish(app.exec());
}

} // namespace brindlecap
