#pragma once

#include "simulator_device.h"
#include "simulator_tools.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

// The one place that talks to the simulator tool. Tool failures
// (ProcessRunner::Failure, ProcessRunner::LaunchError) pass through as thrown.
namespace brindlecap::Simctl {

// The booted simulators, sorted by name in code-point order.
QCoro::Task<QList<SimulatorDevice>> bootedDevices(SimulatorTools tools = {});

// The tool's device list, read strictly: any missing required field or value
// of the wrong JSON type throws DecodingError and no partial list is given.
QList<SimulatorDevice> parseBootedDevices(const QByteArray &json);

// "com.apple.CoreSimulator.SimRuntime.iOS-17-2" -> "iOS 17.2".
QString runtimeName(const QString &runtimeIdentifier);

// The simulator's app list as JSON (the tool prints an old-style property
// list, which plutil converts). Throws InvalidToolArgument for a UDID that
// begins with "-".
QCoro::Task<QByteArray> listApps(QString udid, SimulatorTools tools = {});

// Throws InvalidToolArgument, without running anything, when the UDID or the
// bundle ID begins with "-".
QCoro::Task<void> uninstall(QString udid, QString bundleID, SimulatorTools tools = {});

} // namespace brindlecap::Simctl
