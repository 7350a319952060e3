#pragma once

#include "platform_paths.h"
#include "process_runner.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brindlecap {

using RunFunction =
    std::function<QCoro::Task<ProcessRunner::Result>(QString, QStringList, std::optional<QByteArray>)>;

// Where the simulator tools live and how they are run. The paths are fixed
// when the program is built; the whole value can be replaced, runner
// included.
struct SimulatorTools {
    QString xcrun = builtInPlatformPaths().xcrun;
    QString plutil = builtInPlatformPaths().plutil;
    QString du = builtInPlatformPaths().du;
    RunFunction run = ProcessRunner::run;
    // Whether a file or folder is at a path. It asks the file system, which
    // can hang on a slow or stale mount: never called on the main thread.
    std::function<bool(const QString &)> exists = [](const QString &path) { return QFileInfo::exists(path); };
};

} // namespace brindlecap
