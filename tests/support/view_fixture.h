#pragma once

#include "app_state.h"
#include "device_descriptor.h"
#include "fake_device_provider.h"
#include "fake_http_client.h"
#include "fake_mobile_device_scope.h"
#include "icon_cache.h"
#include "recording_icon_fetcher.h"
#include "recording_runner.h"
#include "recording_telemetry_sink.h"
#include "recording_workspace.h"
#include "refresh_counter.h"
#include "view_environment.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace brindlecap::test {

// The devices of the view tests.
namespace devices {
inline const QString adasIPhone = QStringLiteral("00008120-001A2B3C4D5E6F01");
inline const QString adasIPad = QStringLiteral("00008103-001A2B3C4D5E6F02");
inline const QString iPadAir = QStringLiteral("6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F1");
inline const QString iPhone16 = QStringLiteral("0E1D2C3B-4A59-4687-9584-A3B2C1D0E9F8");

DeviceDescriptor adasIPhoneDescriptor();
DeviceDescriptor adasIPadDescriptor();
DeviceDescriptor iPadAirDescriptor();
DeviceDescriptor iPhone16Descriptor();
} // namespace devices

inline const QString kUnavailableReason =
    QStringLiteral("MobileDevice.framework could not be loaded: no such file or directory");

struct ViewFixtureOptions {
    // The test provider, serving the catalogue; none: the registry's devices.
    std::optional<DeviceDescriptor> testDevice = devices::adasIPhoneDescriptor();
    // The registry over a reason text, or over the fake framework (no device,
    // no reason). Either way its simulator poll runs through `runner`.
    enum class Registry { unavailable, fakeFramework };
    Registry registry = Registry::unavailable;
    QString unavailableReason = kUnavailableReason;
    // Whether the recording sink is enabled; launch and settings events are
    // captured only then.
    bool telemetryEnabled = false;
};

// One AppState for a view over fakes only: folders and settings in a
// temporary folder, the clock at 15 December 2026, a scripted HTTP client
// that nothing should ask (App Store checks are stored off first), a
// recording sink, icons from a recording fetcher that knows the catalogue's
// artwork, and a recording workspace.
class ViewFixture
{
public:
    using Options = ViewFixtureOptions;

    explicit ViewFixture(Options options = {});
    ~ViewFixture();

    ViewFixture(const ViewFixture &) = delete;
    ViewFixture &operator=(const ViewFixture &) = delete;

    AppState &state() { return *m_stateView; }
    ViewEnvironment env() { return ViewEnvironment{m_stateView, &icons, &workspace}; }
    // Hands the state to an owner that goes before this fixture, such as the
    // window application; state() and the helpers keep using it.
    std::unique_ptr<AppState> takeState() { return std::move(m_state); }
    QDateTime now() const { return m_now; }

    // Every refresh asked for so far has run to its end.
    void settle() { counter.settle(); }

    // Selects the device, lets its refresh end and shows the catalogue's
    // rows, built in code so that no view test depends on the lookup. The
    // same id posts no refresh, so a second call returns at once.
    void showCatalogue(const QString &id = devices::adasIPhone);

    // Adds (or removes) Ada's iPad and the two simulators beside the test
    // provider, each serving the catalogue's apps.
    void setExtras(bool shown);

    QTemporaryDir dir;
    // Declared before everything that may hold framework values.
    std::optional<FakeMobileDeviceScope> frameworkScope;
    std::shared_ptr<QSettings> defaults;
    std::shared_ptr<FakeHTTPClient> http = std::make_shared<FakeHTTPClient>();
    std::shared_ptr<RecordingTelemetrySink> sink;
    RecordingRunner runner;
    std::shared_ptr<RecordingIconFetcher> fetcher = std::make_shared<RecordingIconFetcher>();
    IconCache icons{fetcher};
    RecordingWorkspace workspace;
    std::shared_ptr<FakeDeviceProvider> device;
    QList<std::shared_ptr<FakeDeviceProvider>> extras;
    RefreshCounter counter;

private:
    QDateTime m_now;
    // Last, so that it goes first, before the fakes it uses.
    std::unique_ptr<AppState> m_state;
    AppState *m_stateView = nullptr;
};

} // namespace brindlecap::test
