#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace brindlecap {

// One command of the command-line mode.
struct CLICommand {
    struct List {
        QString deviceID;
        bool includeSystem = false;
        bool operator==(const List &) const = default;
    };
    struct Delete {
        QString deviceID;
        QString bundleID;
        bool operator==(const Delete &) const = default;
    };
    struct Dump {
        QString deviceID;
        QString outputPath;
        // False when the path's bytes as typed were not UTF-8, so that
        // outputPath names another file. The entry point finds out.
        bool pathIsUTF8 = true;
        bool operator==(const Dump &) const = default;
    };
    struct ListDevices {
        bool operator==(const ListDevices &) const = default;
    };

    std::variant<List, Delete, Dump, ListDevices> value;

    bool operator==(const CLICommand &) const = default;

    // The whole argument vector, program path first. Only the first argument
    // after it names a command, compared exactly; anything else, or too few
    // arguments, is no command. Never prints.
    static std::optional<CLICommand> parse(const QStringList &argv);
};

} // namespace brindlecap
