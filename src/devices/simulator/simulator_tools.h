#pragma once

#include "platform_paths.h"
#include "process_runner.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brindlecap {

using RunFunction =
    std::function<QCoro::Task<ProcessRunner::Result>(QString, QStringList, std::optional<QByteArray>)>;

// Where the simulator tools live and how they are run. The paths are fixed
// when the program is built; tests replace the whole value.
struct SimulatorTools {
    QString xcrun = builtInPlatformPaths().xcrun;
    QString plutil = builtInPlatformPaths().plutil;
    QString du = builtInPlatformPaths().du;
    RunFunction run = ProcessRunner::run;
};

} // namespace brindlecap
