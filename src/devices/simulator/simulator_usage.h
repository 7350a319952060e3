#pragma once

#include "simulator_tools.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

// File-system measurements of simulator apps. Neither ever fails: whatever
// cannot be measured is absent.
namespace brindlecap::SimulatorUsage {

// Whether du may measure the path: absolute and existing (tools.exists). Asks
// the file system, which can hang on a stale mount: not for the main thread.
bool isMeasurable(const std::optional<QString> &path, const SimulatorTools &tools);

// Bytes that `du -sk` reports for a path that isMeasurable found measurable,
// without asking the file system again. A relative path is still never
// measured, since du would read a leading "-" as an option.
QCoro::Task<std::optional<qint64>> measurableDiskUsage(QString path, SimulatorTools tools);

// The birth time (UTC) of the item a file URL names, where the file system
// records one. A plain path is not a file URL and gives nothing.
std::optional<QDateTime> installDate(const std::optional<QString> &bundleContainer);

} // namespace brindlecap::SimulatorUsage
