#include "command_line_tool.h"

#include "atomic_file_writer.h"
#include "build_options.h"
#include "device_registry.h"
#include "error.h"
#include "json_encoder.h"
#include "simctl.h"
#include "standard_streams.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <exception>

#if BRINDLECAP_LINUX_FAST_PATHS
#include <malloc.h>
#endif

// Every awaited task below is first held in a named local
// (docs/named-tasks-before-co_await.md).

namespace brindlecap {

namespace {

// The human-readable lines; the JSON stays as it is.
struct CLIText {
    Q_DECLARE_TR_FUNCTIONS(CommandLineTool)
};

QCoro::Task<void> pauseOnTimer()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(200));
}

template <typename T>
QByteArray encodeArray(const QList<T> &values)
{
    return sharedJSONEncoder().encodeObjects(values.size(), [&values](qsizetype i) { return toJson(values.at(i)); });
}

// main decodes the arguments as UTF-8 and turns bytes that are not into
// U+FFFD, which no device or bundle identifier holds. Such an identifier
// would reach the device as other text than the one typed.
bool isReadable(const QString &identifier)
{
    return !identifier.contains(QChar::ReplacementCharacter);
}

// The device a command works on; none for the device listing.
std::optional<QString> namedDevice(const CLICommand &command)
{
    return std::visit(
        [](const auto &named) -> std::optional<QString> {
            if constexpr (requires { named.deviceID; })
                return named.deviceID;
            else
                return std::nullopt;
        },
        command.value);
}

// The identifiers a command hands on, each with its name in the failure line.
QList<std::pair<QString, QString>> identifiers(const CLICommand &command)
{
    QList<std::pair<QString, QString>> result;
    if (const std::optional<QString> device = namedDevice(command))
        result.append({CLIText::tr("device ID"), *device});
    if (const auto *deletion = std::get_if<CLICommand::Delete>(&command.value))
        result.append({CLIText::tr("bundle ID"), deletion->bundleID});
    return result;
}

} // namespace

CommandLineTool::CommandLineTool(std::shared_ptr<DeviceRegistry> registry, SimulatorTools tools, Pause pause,
                                 Writer output, Writer error)
    : m_registry(std::move(registry))
    , m_tools(std::move(tools))
    , m_pause(std::move(pause))
    , m_output(std::move(output))
    , m_error(std::move(error))
{
}

std::shared_ptr<DeviceRegistry> CommandLineTool::processRegistry()
{
    // Deliberately never deleted: destroying the watcher or the poll while
    // device work may still be running gains nothing at process exit.
    static const std::shared_ptr<DeviceRegistry> registry(
        new DeviceRegistry(MobileDevice::shared(), SimulatorTools{}), [](DeviceRegistry *) {});
    return registry;
}

void CommandLineTool::releaseLargeBlocksWhenFreed()
{
#if BRINDLECAP_LINUX_FAST_PATHS && defined(M_MMAP_THRESHOLD)
    // glibc's initial bar, kept fixed. Elsewhere the allocator is left as it is.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

CommandLineTool::Pause CommandLineTool::defaultPause()
{
    return pauseOnTimer;
}

CommandLineTool::Writer CommandLineTool::defaultOutput()
{
    return writeStandardOutput;
}

CommandLineTool::Writer CommandLineTool::defaultError()
{
    return writeStandardError;
}

QCoro::Task<int> CommandLineTool::run(CLICommand command)
{
    // Before connecting: no device holds such an identifier, so the wait
    // would only end in "No such device".
    for (const auto &[what, identifier] : identifiers(command)) {
        if (!isReadable(identifier))
            co_return unreadable(what, identifier);
    }
    QCoro::Task<int> work = perform(command);
    int status = 1;
    try {
        status = co_await std::move(work);
    } catch (const Error &error) {
        status = fail(error.description(), 1);
    } catch (const std::exception &error) {
        status = fail(QString::fromUtf8(error.what()), 1);
    } catch (...) {
        status = fail(CLIText::tr("Unknown error"), 1);
    }
    co_return status;
}

QCoro::Task<int> CommandLineTool::perform(const CLICommand &command)
{
    const std::optional<QString> id = namedDevice(command);
    if (!id) {
        QCoro::Task<int> listing = listDevices();
        co_return co_await std::move(listing);
    }
    QCoro::Task<Connection> connecting = connect(*id);
    const Connection connection = co_await std::move(connecting);
    if (!connection.provider)
        co_return fail(CLIText::tr("No such device: %1").arg(*id), 1);
    // The connection holds the provider until the command is done.
    QCoro::Task<int> work = performOn(command, *connection.provider);
    co_return co_await std::move(work);
}

QCoro::Task<int> CommandLineTool::performOn(const CLICommand &command, DeviceProvider &provider)
{
    if (const auto *listing = std::get_if<CLICommand::List>(&command.value))
        return list(*listing, provider);
    if (const auto *deletion = std::get_if<CLICommand::Delete>(&command.value))
        return deleteApp(*deletion, provider);
    return dump(std::get<CLICommand::Dump>(command.value), provider);
}

QCoro::Task<CommandLineTool::Connection> CommandLineTool::connect(std::optional<QString> id)
{
    m_registry->start();

    // Read at once rather than waiting for the registry's poll. A failing
    // tool (none on Linux) leaves the list as it is, without a word.
    try {
        QCoro::Task<QList<SimulatorDevice>> reading = Simctl::bootedDevices(m_tools);
        const QList<SimulatorDevice> booted = co_await std::move(reading);
        m_registry->setSimulators(booted);
    } catch (...) {
    }

    if (m_registry->usb()) {
        // Attach notices and identification results reach the watcher
        // through the main thread's event loop, which runs during each
        // pause. No check follows the last one.
        for (int attempt = 0; attempt < waitAttempts; ++attempt) {
            if (id && isReady(*id))
                break;
            try {
                QCoro::Task<void> pausing = m_pause();
                co_await std::move(pausing);
            } catch (...) {
            }
        }
    }

    Connection connection{m_registry->devices(), id ? m_registry->provider(*id) : nullptr};
    co_return connection;
}

bool CommandLineTool::isReady(const QString &id) const
{
    const QList<SimulatorDevice> simulators = m_registry->simulators();
    for (const SimulatorDevice &simulator : simulators) {
        if (simulator.udid == id)
            return true;
    }
    const QHash<QString, USBDeviceWatcher::Entry> entries = m_registry->usb()->entries();
    const auto found = entries.constFind(id);
    return found != entries.cend() && found->identified;
}

int CommandLineTool::fail(const QString &message, int code)
{
    m_error((message + QLatin1Char('\n')).toUtf8());
    return code;
}

int CommandLineTool::unreadable(const QString &what, const QString &identifier)
{
    // One arg() call: an identifier holding "%1" stays as typed.
    return fail(CLIText::tr("Not a valid UTF-8 %1: %2").arg(what, identifier), 1);
}

void CommandLineTool::print(QByteArray line)
{
    line += '\n';
    m_output(line);
}

void CommandLineTool::printObjects(qsizetype count, const std::function<QJsonObject(qsizetype)> &element)
{
    sharedJSONEncoder().writeObjects(count, element, m_output, "\n");
}

QCoro::Task<int> CommandLineTool::listDevices()
{
    QCoro::Task<Connection> connecting = connect(std::nullopt);
    const Connection connection = co_await std::move(connecting);
    const QList<DeviceDescriptor> &devices = connection.devices;
    printObjects(devices.size(), [&devices](qsizetype i) { return toJson(devices.at(i)); });
    co_return 0;
}

QCoro::Task<int> CommandLineTool::list(CLICommand::List command, DeviceProvider &provider)
{
    QCoro::Task<QList<InstalledApp>> reading = provider.apps(command.includeSystem);
    QList<InstalledApp> apps = co_await std::move(reading);

    // Asked also for no apps at all: the device answers, not the tool.
    QStringList bundleIDs;
    for (const InstalledApp &app : std::as_const(apps))
        bundleIDs.append(app.bundleID);
    QCoro::Task<QHash<QString, AppSizes>> measuring = provider.sizes(bundleIDs);
    const QHash<QString, AppSizes> sizes = co_await std::move(measuring);

    for (InstalledApp &app : apps) {
        const auto found = sizes.constFind(app.bundleID);
        if (found != sizes.cend())
            app.sizes = *found;
    }
    printObjects(apps.size(), [&apps](qsizetype i) { return toJson(apps.at(i)); });
    co_return 0;
}

QCoro::Task<int> CommandLineTool::deleteApp(CLICommand::Delete command, DeviceProvider &provider)
{
    // No installed or removable check: the device's answer decides.
    QCoro::Task<void> deleting = provider.deleteApp(command.bundleID);
    co_await std::move(deleting);
    print(CLIText::tr("Uninstalled %1 from %2").arg(command.bundleID, provider.descriptor().name).toUtf8());
    co_return 0;
}

QCoro::Task<int> CommandLineTool::dump(CLICommand::Dump command, DeviceProvider &provider)
{
    QCoro::Task<QList<InstalledApp>> reading = provider.apps(true);
    const QList<InstalledApp> apps = co_await std::move(reading);
    const QByteArray bytes = encodeArray(apps);

    // File names pass through Qt as UTF-8: a path whose bytes are not would
    // be written under another name.
    if (!command.pathIsUTF8)
        co_return fail(CLIText::tr("Could not write to %1: the path is not valid UTF-8").arg(command.outputPath), 1);
    try {
        writeUserFile(command.outputPath, bytes);
    } catch (const FileWriteError &error) {
        co_return fail(CLIText::tr("Could not write to %1: %2").arg(command.outputPath, error.reason()), 1);
    }
    // "apps" for any count: the line stays the same for scripts that read it.
    print(CLIText::tr("Wrote %1 apps to %2").arg(QString::number(apps.size()), command.outputPath).toUtf8());
    co_return 0;
}

} // namespace brindlecap
