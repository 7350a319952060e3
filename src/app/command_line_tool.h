#pragma once

#include "cli_command.h"
#include "device_descriptor.h"
#include "device_provider.h"
#include "simulator_tools.h"

#include <QByteArray>
#include <QJsonObject>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brindlecap {

class DeviceRegistry;

// Runs one command of the command-line mode against the devices directly,
// through the registry and one device's provider: no settings, history,
// caches or telemetry. Main thread only. JSON and success lines go to the
// output writer (a long JSON text in several calls, each a run of its bytes),
// one line per failure to the error writer.
class CommandLineTool
{
public:
    // One pause of the device wait. It must let the event loop run: the
    // attach and identification of the device waited for happen during it.
    using Pause = std::function<QCoro::Task<void>()>;
    using Writer = std::function<void(const QByteArray &)>;

    struct Connection {
        QList<DeviceDescriptor> devices;
        std::shared_ptr<DeviceProvider> provider; // null without an id or when not found
    };

    static constexpr int waitAttempts = 15;

    // `tools` must be the value the registry was given.
    CommandLineTool(std::shared_ptr<DeviceRegistry> registry, SimulatorTools tools, Pause pause = defaultPause(),
                    Writer output = defaultOutput(), Writer error = defaultError());

    // The registry of this process: made on first use and never destroyed,
    // so the USB watcher, its device handles and the simulator poll live
    // until the process ends.
    static std::shared_ptr<DeviceRegistry> processRegistry();

    // For the process that runs one command, before any thread starts: a
    // freed block of 128 KiB or more goes back to the system at once. By
    // default the allocator raises that bar to the largest block freed so
    // far, and a listing's texts and lists then stay in the pool threads'
    // arenas as resident memory long after use. glibc's allocator only, in
    // a build with the Linux fast paths; otherwise nothing.
    static void releaseLargeBlocksWhenFreed();

    static Pause defaultPause();  // 0.2 s on a timer
    static Writer defaultOutput(); // standard output
    static Writer defaultError();  // standard error

    // The exit status: 0 on success, 1 after one line on the error writer.
    QCoro::Task<int> run(CLICommand command);

    // Starts the registry, reads the booted simulators once and, when USB
    // devices can be watched, waits up to 15 pauses for the named device
    // (all 15 without an id).
    QCoro::Task<Connection> connect(std::optional<QString> id);

    // Writes the message and one line break in a single write; returns code.
    int fail(const QString &message, int code);

private:
    QCoro::Task<int> perform(const CLICommand &command);
    // A command that names a device, once it is found.
    QCoro::Task<int> performOn(const CLICommand &command, DeviceProvider &provider);
    QCoro::Task<int> listDevices();
    QCoro::Task<int> list(CLICommand::List command, DeviceProvider &provider);
    QCoro::Task<int> deleteApp(CLICommand::Delete command, DeviceProvider &provider);
    QCoro::Task<int> dump(CLICommand::Dump command, DeviceProvider &provider);

    bool isReady(const QString &id) const;
    int unreadable(const QString &what, const QString &identifier);
    void print(QByteArray line);
    // The array and its line break, written in pieces: a listing of
    // thousands of apps is never held as one text.
    void printObjects(qsizetype count, const std::function<QJsonObject(qsizetype)> &element);

    std::shared_ptr<DeviceRegistry> m_registry;
    SimulatorTools m_tools;
    Pause m_pause;
    Writer m_output;
    Writer m_error;
};

} // namespace brindlecap
