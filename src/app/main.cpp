#include "cli_command.h"
#include "command_line_tool.h"
#include "legacy_folders.h"
#include "quiet_message_handler.h"
#include "simulator_tools.h"
#include "standard_streams.h"
#include "translations.h"
#include "window_mode.h"
#include "window_started.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <variant>

namespace {

using namespace brindlecap;

// The command's process ends here and nowhere else, as soon as the command
// has its status: it saves nothing, and a device call that outlived its
// time-out may still hold the device thread. _Exit rather than exit: static
// destructors would tear down that thread, the USB watcher and a poll still
// running, and Qt aborts on a thread destroyed while it runs.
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

    if (!command)
        return runWindowApplication(argc, argv, onWindowStarted);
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
