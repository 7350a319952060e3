#pragma once

#include "app_state.h"
#include "app_store_lookup.h"
#include "fake_device_provider.h"
#include "fake_http_client.h"
#include "gate.h"
#include "recording_telemetry_sink.h"
#include "refresh_counter.h"
#include "row_fixtures.h"
#include "spin_until.h"

#include <QObject>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace brindlecap::test {

inline DeviceDescriptor usbDevice(const QString &id, const QString &name = QStringLiteral("Anna's iPhone"),
                                  const QString &model = QStringLiteral("iPhone15,2"))
{
    return DeviceDescriptor{id, name, DeviceKind::usb, QStringLiteral("iOS 17.4"), model};
}

inline DeviceDescriptor simulatorDevice(const QString &id, const QString &name = QStringLiteral("iPhone 15"))
{
    return DeviceDescriptor{id, name, DeviceKind::simulator, QStringLiteral("iOS 17.2"), QStringLiteral("Simulator")};
}

inline InstalledApp removableApp(const QString &bundleID, const QString &name = {}, bool removable = true)
{
    InstalledApp app = storeApp(bundleID, name);
    app.isRemovable = removable;
    return app;
}

inline QStringList rowIDs(const QList<AppRow> &rows)
{
    QStringList ids;
    for (const AppRow &row : rows)
        ids.append(row.app.bundleID);
    return ids;
}

// One AppState over fakes only: a fake device A as the test provider, a
// scripted HTTP client, folders and settings in a temporary folder, a
// fixed clock and a recording telemetry sink. RefreshCounter's watch() and
// settle() follow the refreshes of `state`. Nothing reaches the network,
// the user's folders or a real device.
class AppStateTest : public ::testing::Test, protected RefreshCounter
{
protected:
    AppStateOptions options(std::shared_ptr<DeviceProvider> testProvider)
    {
        AppStateOptions options;
        options.testProvider = std::move(testProvider);
        options.httpClient = http;
        options.paths = paths;
        options.settingsStore = defaults;
        options.registry = std::make_unique<DeviceRegistry>(MobileDeviceLoadResult{QStringLiteral("no framework")});
        options.now = [this] { return clock; };
        return options;
    }

    void makeState(std::shared_ptr<DeviceProvider> testProvider)
    {
        state = std::make_unique<AppState>(options(std::move(testProvider)));
        internals(*state).setTelemetryOverride(sink);
        watch(*state);
    }

    void makeState() { makeState(deviceA); }

    // Selects A with two rows on screen, as after a finished read.
    void showDeviceA()
    {
        state->setSelectedDeviceID(QStringLiteral("A"));
        settle();
        internals(*state).setRows({rowOf(appA1), rowOf(appA2)});
    }

    QTemporaryDir dir;
    AppPaths paths{dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache"))};
    std::shared_ptr<QSettings> defaults =
        std::make_shared<QSettings>(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    std::shared_ptr<FakeHTTPClient> http = std::make_shared<FakeHTTPClient>();
    std::shared_ptr<RecordingTelemetrySink> sink = std::make_shared<RecordingTelemetrySink>(true);
    QDateTime clock = utc(2024, 6, 1, 12);

    InstalledApp appA1 = removableApp(QStringLiteral("com.example.alpha"), QStringLiteral("Alpha"));
    InstalledApp appA2 = removableApp(QStringLiteral("com.example.beta"), QStringLiteral("Beta"));
    InstalledApp appB1 = removableApp(QStringLiteral("com.example.gamma"), QStringLiteral("Gamma"));
    std::shared_ptr<FakeDeviceProvider> deviceA = [this] {
        auto device = std::make_shared<FakeDeviceProvider>(usbDevice(QStringLiteral("A")));
        device->setApps({appA1, appA2});
        return device;
    }();
    std::shared_ptr<FakeDeviceProvider> deviceB = [this] {
        auto device = std::make_shared<FakeDeviceProvider>(usbDevice(QStringLiteral("B"), QStringLiteral("Ben's iPad"),
                                                                     QStringLiteral("iPad13,1")));
        device->setApps({appB1});
        return device;
    }();

    // Last, so that it goes first, before the fakes it uses.
    std::unique_ptr<AppState> state;
};

} // namespace brindlecap::test
