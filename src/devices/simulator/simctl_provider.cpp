#include "simctl_provider.h"

#include "background.h"
#include "home_screen_layout.h"
#include "simctl.h"
#include "simctl_app_record.h"
#include "simulator_usage.h"

#include <QSet>

namespace brindlecap {

namespace {

// Free coroutines with copied arguments: a suspended operation must not
// depend on the provider, which may be gone by the time it resumes.

QCoro::Task<QList<InstalledApp>> listedApps(SimulatorDevice device, SimulatorTools tools, bool includeSystem)
{
    const QByteArray json = co_await Simctl::listApps(device.udid, tools);
    const QString dataRoot = device.dataRoot.toLocalFile();
    // Decoding, the Info.plist reads, the install dates and the icon state
    // all touch files: none of it runs on the caller's (main) thread.
    // Named jobs (docs/named-tasks-before-co_await.md).
    auto job = [json, dataRoot, includeSystem] {
        QList<InstalledApp> apps = admitApps(SimctlAppRecord::installedApps(json), includeSystem);
        for (InstalledApp &app : apps) {
            const auto container = app.rawAttributes.constFind(QStringLiteral("BundleContainer"));
            app.installedOn = SimulatorUsage::installDate(
                container == app.rawAttributes.cend() ? std::nullopt : std::optional<QString>(*container));
        }
        if (const auto layout = HomeScreenLayout::fromSimulatorDataRoot(dataRoot))
            apps = layout->apply(std::move(apps));
        return apps;
    };
    co_return co_await runInBackground(std::move(job));
}

// The folders of one app that du can measure, found on the background pool.
struct MeasurableFolders {
    QString bundleID;
    std::optional<QString> bundle;
    std::optional<QString> data;
};

QList<MeasurableFolders> measurableFolders(const QList<InstalledApp> &apps, const SimulatorTools &tools)
{
    const auto measurable = [&tools](const std::optional<QString> &path) {
        return SimulatorUsage::isMeasurable(path, tools) ? path : std::nullopt;
    };
    QList<MeasurableFolders> folders;
    folders.reserve(apps.size());
    for (const InstalledApp &app : apps)
        folders.append(MeasurableFolders{app.bundleID, measurable(app.path), measurable(app.containerPath)});
    return folders;
}

QCoro::Task<QHash<QString, AppSizes>> measuredSizes(SimulatorDevice device, SimulatorTools tools,
                                                     QStringList bundleIDs)
{
    QByteArray json = co_await Simctl::listApps(device.udid, tools);
    QSet<QString> wanted(bundleIDs.cbegin(), bundleIDs.cend());
    // Moved all the way in, so the listing's text is gone once parsed. Which
    // folders exist is asked here too, rather than in a trip to the pool of
    // its own for each folder.
    auto decode = [json = std::move(json), wanted = std::move(wanted), tools]() mutable {
        return measurableFolders(SimctlAppRecord::locatedApps(std::move(json), wanted), tools);
    };
    const QList<MeasurableFolders> folders = co_await runInBackground(std::move(decode));

    QHash<QString, AppSizes> sizes;
    for (const MeasurableFolders &app : folders) {
        std::optional<qint64> staticBytes;
        std::optional<qint64> dynamicBytes;
        if (app.bundle)
            staticBytes = co_await SimulatorUsage::measurableDiskUsage(*app.bundle, tools);
        if (app.data)
            dynamicBytes = co_await SimulatorUsage::measurableDiskUsage(*app.data, tools);
        if (staticBytes || dynamicBytes)
            sizes.insert(app.bundleID, AppSizes{staticBytes, dynamicBytes});
    }
    co_return sizes;
}

} // namespace

SimctlProvider::SimctlProvider(SimulatorDevice device, SimulatorTools tools)
    : m_device(std::move(device))
    , m_descriptor(descriptorFor(m_device))
    , m_tools(std::move(tools))
{
}

DeviceDescriptor SimctlProvider::descriptorFor(const SimulatorDevice &device)
{
    return DeviceDescriptor{device.udid, device.name, DeviceKind::simulator, device.runtimeName,
                            QStringLiteral("Simulator")};
}

QCoro::Task<QList<InstalledApp>> SimctlProvider::apps(bool includeSystem)
{
    return listedApps(m_device, m_tools, includeSystem);
}

QCoro::Task<QHash<QString, AppSizes>> SimctlProvider::sizes(QStringList bundleIDs)
{
    return measuredSizes(m_device, m_tools, std::move(bundleIDs));
}

QCoro::Task<void> SimctlProvider::deleteApp(QString bundleID)
{
    return Simctl::uninstall(m_device.udid, std::move(bundleID), m_tools);
}

} // namespace brindlecap
