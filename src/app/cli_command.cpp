/*
 * Matches the first argument against the option names and checks the argument count before
 * indexing, so no list access runs past the end.
 */
#include "cli_command.h"

namespace brindlecap {

std::optional<CLICommand> CLICommand::parse(const QStringList &argv)
{
    // An empty vector gives an empty list here too.
    const QStringList args = argv.mid(1);
    if (args.isEmpty())
        return std::nullopt;
    const QString &option = args.first();
    // Counts the option itself: "--delete D B" gives 3.
    const qsizetype n = args.size();
    if (option == QLatin1String("--list-devices"))
        return CLICommand{ListDevices{}};
    // "--system" counts anywhere after "--list", the device position included.
    if (option == QLatin1String("--list") && n >= 2)
        return CLICommand{List{args[1], args.mid(1).contains(QStringLiteral("--system"))}};
    if (option == QLatin1String("--delete") && n >= 3)
        return CLICommand{Delete{args[1], args[2]}};
    if (option == QLatin1String("--dump") && n >= 3)
        return CLICommand{Dump{args[1], args[2]}};
    // "--dump D" ends here with n = 2, and main then opens the window.
    return std::nullopt;
}

} // namespace brindlecap
