/*
 * Follows a trust request from the fake device framework up to the prompt AppState shows. SetUp
 * builds a state over a registry, records each prompt change and announces an unpaired device. The
 * test then asks that device's provider for its apps, which leads to pairing, and expects the
 * prompt to appear and clear again.
 */
#include "app_state.h"
#include "app_state_test_access.h"
#include "fake_http_client.h"
#include "fake_mobile_device_scope.h"
#include "recording_telemetry_sink.h"
#include "run_task.h"
#include "spin_until.h"
#include "usb_device_provider.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

constexpr const char *udid = "00008110-TRUST";

// A state over a registry on the fake framework, with one USB device that
// does not trust this computer yet and accepts the first pairing request.
class TrustPrompt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto registry = std::make_unique<DeviceRegistry>(MobileDeviceLoadResult{md});
        registry->usb()->start();
        AppStateOptions options;
        options.httpClient = std::make_shared<FakeHTTPClient>();
        options.paths = AppPaths{dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache"))};
        options.settingsStore =
            std::make_shared<QSettings>(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
        options.registry = std::move(registry);
        state = std::make_unique<AppState>(std::move(options));
        internals(*state).setTelemetryOverride(std::make_shared<RecordingTelemetrySink>(false));
        QObject::connect(state.get(), &AppState::trustPromptChanged, state.get(),
                         [this] { prompts.append(state->trustPrompt()); });

        device = fakemd_add_device(udid, 1);
        // Set before the device is announced, so the registry first meets it unpaired.
        fakemd_set_paired(device, 0);
        ASSERT_EQ(fakemd_notify(device, 1, 0), 0);
        // The test looks the provider up by this udid, so setup ends only once the registry has
        // identified the device.
        ASSERT_TRUE(spinUntil([this] {
            return state->registry()->usb()->entries().value(QString::fromLatin1(udid)).identified;
        }));
    }

    void TearDown() override
    {
        fakemd_notify(device, 2, 0);
        state.reset();
    }

    // Members are destroyed in reverse order, so the scope declared first outlives the library
    // handle and the state.
    FakeMobileDeviceScope scope;
    std::shared_ptr<const MobileDevice> md = MobileDevice::load(QStringLiteral(FAKE_MD_PATH));
    QTemporaryDir dir;
    md_device_ref device = nullptr;
    // One entry per trustPromptChanged, holding the prompt at that moment; nullopt means none is
    // shown.
    QList<std::optional<QString>> prompts;
    std::unique_ptr<AppState> state;
};

TEST_F(TrustPrompt, AUSBProviderFromTheRegistryShowsAndClearsThePrompt)
{
    const std::shared_ptr<DeviceProvider> provider = internals(*state).provider(QString::fromLatin1(udid));
    ASSERT_NE(dynamic_cast<USBDeviceProvider *>(provider.get()), nullptr);

    runTask(provider->apps(true));

    ASSERT_TRUE(spinUntil([this] { return prompts.size() == 2; }));
    EXPECT_EQ(prompts, (QList<std::optional<QString>>{QStringLiteral("Tap Trust on your iPhone\u2026"), std::nullopt}));
    // One pairing request is enough, as the fake accepts the first.
    EXPECT_EQ(FakeMobileDeviceScope::callLog("pair").size(), 1u);
}

} // namespace
