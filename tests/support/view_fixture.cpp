/*
 * Builds one AppState over fakes, with its files in a temporary folder and a fixed clock, and
 * tears it down in an order the fakes survive. The constructor prepares settings, scripted answers
 * and the registry first, because the state takes them all in one options value. Tests then reach
 * the state through a plain pointer that stays usable after ownership has moved out. Helpers that
 * replace rows or providers go through internals().
 */
#include "view_fixture.h"

#include "app_settings.h"
#include "mobile_device.h"
#include "row_fixtures.h"
#include "view_catalogue.h"

namespace brindlecap::test {

namespace devices {

DeviceDescriptor adasIPhoneDescriptor()
{
    return DeviceDescriptor{adasIPhone, QStringLiteral("Ada's iPhone"), DeviceKind::usb,
                            QStringLiteral("iOS 18.2"), QStringLiteral("iPhone15,2")};
}

DeviceDescriptor adasIPadDescriptor()
{
    return DeviceDescriptor{adasIPad, QStringLiteral("Ada's iPad"), DeviceKind::usb, QStringLiteral("iOS 18.2"),
                            QStringLiteral("iPad13,4")};
}

DeviceDescriptor iPadAirDescriptor()
{
    return DeviceDescriptor{iPadAir, QStringLiteral("iPad Air (5th generation)"), DeviceKind::simulator,
                            QStringLiteral("iOS 18.2"), QStringLiteral("Simulator")};
}

DeviceDescriptor iPhone16Descriptor()
{
    return DeviceDescriptor{iPhone16, QStringLiteral("iPhone 16"), DeviceKind::simulator, QStringLiteral("iOS 18.2"),
                            QStringLiteral("Simulator")};
}

} // namespace devices

namespace {

std::shared_ptr<FakeDeviceProvider> catalogueDevice(const DeviceDescriptor &descriptor)
{
    auto provider = std::make_shared<FakeDeviceProvider>(descriptor);
    provider->setApps(catalogueApps());
    return provider;
}

} // namespace

ViewFixture::ViewFixture(Options options)
    : m_now(utc(2026, 12, 15))
{
    defaults = std::make_shared<QSettings>(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    AppSettings settings;
    settings.checkAppStore = false;
    // Stored before the state is built over the same settings store, so that it starts with App
    // Store checks off.
    settings.save(*defaults);

    sink = std::make_shared<RecordingTelemetrySink>(options.telemetryEnabled);
    // Every tool call gets a device list without entries, so the registry's simulator poll adds
    // nothing beside the test providers.
    runner.setResponder([](const RecordedCall &) { return ToolReply::output(QByteArrayLiteral("{\"devices\":{}}")); });

    const QHash<QUrl, QByteArray> artwork = catalogueArtwork();
    for (auto it = artwork.cbegin(); it != artwork.cend(); ++it)
        fetcher->answer(it.key(), it.value());

    AppStateOptions stateOptions;
    if (options.testDevice) {
        device = catalogueDevice(*options.testDevice);
        stateOptions.testProvider = device;
    }
    stateOptions.httpClient = http;
    stateOptions.historyDirectory = dir.filePath(QStringLiteral("history"));
    stateOptions.paths = AppPaths{dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache"))};
    stateOptions.settingsStore = defaults;
    const QDateTime clock = m_now;
    // Captures a copy, so the clock holds no reference to this fixture and gives the same instant
    // on each call.
    stateOptions.now = [clock] { return clock; };
    if (options.registry == Options::Registry::fakeFramework) {
        // Opened before the fake framework is loaded.
        frameworkScope.emplace();
        stateOptions.registry =
            std::make_unique<DeviceRegistry>(MobileDevice::load(QStringLiteral(FAKE_MD_PATH)), runner.tools());
    } else {
        stateOptions.registry = std::make_unique<DeviceRegistry>(options.unavailableReason, runner.tools());
    }

    m_state = std::make_unique<AppState>(std::move(stateOptions));
    // takeState() empties m_state, so the helpers use this pointer; it must not be used once the
    // new owner has destroyed the state.
    m_stateView = m_state.get();
    internals(*m_state).setTelemetryOverride(sink);
    counter.watch(*m_state);
}

ViewFixture::~ViewFixture()
{
    // Runs still posted or waiting end before the fakes they use go.
    if (m_state && counter.refreshesAsked() != 0)
        settle();
    m_state.reset();
}

void ViewFixture::showCatalogue(const QString &id)
{
    m_stateView->setSelectedDeviceID(id);
    settle();
    // Comes after settle(), so that the refresh posted by the selection has ended before the rows
    // are replaced.
    internals(*m_stateView).setRows(catalogueRows(m_now));
}

void ViewFixture::setExtras(bool shown)
{
    // A repeated call with true keeps the existing providers, so pointers a test took from
    // `extras` still name the ones in use.
    if (shown && extras.isEmpty()) {
        extras = {catalogueDevice(devices::adasIPadDescriptor()), catalogueDevice(devices::iPadAirDescriptor()),
                  catalogueDevice(devices::iPhone16Descriptor())};
    } else if (!shown) {
        extras.clear();
    }
    // A list of fakes does not convert to a list of the base type, so it is copied item by item;
    // after a removal it is empty.
    QList<std::shared_ptr<DeviceProvider>> providers;
    for (const auto &extra : extras)
        providers.append(extra);
    internals(*m_stateView).setExtraTestProviders(providers);
}

} // namespace brindlecap::test
