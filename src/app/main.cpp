#include "cli_command.h"
#include "command_line_tool.h"
#include "legacy_folders.h"
#include "quiet_message_handler.h"
#include "simulator_tools.h"
#include "standard_streams.h"
#include "translations.h"
#include "window_mode.h"

#ifdef BRINDLECAP_WINDOW_PROBE
#include "window_probe.h"
#endif

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <variant>

namespace {

using namespace brindlecap;

// The process ends here and nowhere else. _Exit rather than exit: static
// destructors would tear down the device thread, the USB watcher and a poll
// still running, and Qt aborts on a thread destroyed while it runs.
QCoro::Task<void> runCommand(CLICommand command)
{
    CommandLineTool tool(CommandLineTool::processRegistry(), SimulatorTools{});
    QCoro::Task<int> running = tool.run(command);
    const int status = co_await std::move(running);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

} // namespace

int main(int argc, char **argv)
{
    // A write past the file-size limit (ulimit -f) then fails with EFBIG and
    // its own error, instead of ending the process silently and leaving a
    // partial temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);

    migrateLegacyFolders();

    // Parsed from the raw vector, before any application object exists: a
    // GUI application object would take options such as "-style X" out of
    // argv first.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    std::optional<CLICommand> command = CLICommand::parse(arguments);

    if (!command) {
        std::function<void()> onStarted;
#ifdef BRINDLECAP_WINDOW_PROBE
        // Only the end-to-end runs ask for the probe; otherwise the test
        // variant keeps its window open over the fakes like the shipped one.
        if (qEnvironmentVariable("BRINDLECAP_WINDOW_PROBE") == QLatin1String("1"))
            onStarted = brindlecap::installWindowProbe;
#endif
        return runWindowApplication(argc, argv, onStarted);
    }
    // File names pass through Qt as UTF-8: a dump path whose bytes are not
    // would be written under another name than the one typed. The command
    // refuses it at its write step, after the device has been found.
    // argv: the program, "--dump", the device, then the path as typed.
    if (auto *dump = std::get_if<CLICommand::Dump>(&command->value))
        dump->pathIsUTF8 = QFile::encodeName(dump->outputPath) == QByteArray(argv[3]);

    installQuietMessageHandler();
    CommandLineTool::releaseLargeBlocksWhenFreed();
    // No platform plugin and no display: the command mode runs anywhere.
    QCoreApplication app(argc, argv);
    installTranslations();
    const CLICommand parsed = *command;
    QTimer::singleShot(0, &app, [parsed] { runCommand(parsed); });
    return app.exec();
}
