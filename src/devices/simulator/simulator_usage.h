#pragma once

#include "simulator_tools.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

// File-system measurements of simulator apps. Neither ever fails: whatever
// cannot be measured is absent.
namespace brindlecap::SimulatorUsage {

// Bytes that `du -sk` reports for an existing absolute path. A relative path
// is never measured, since du would read a leading "-" as an option.
QCoro::Task<std::optional<qint64>> diskUsage(std::optional<QString> path, SimulatorTools tools = {});

// The birth time (UTC) of the item a file URL names, where the file system
// records one. A plain path is not a file URL and gives nothing.
std::optional<QDateTime> installDate(const std::optional<QString> &bundleContainer);

} // namespace brindlecap::SimulatorUsage
