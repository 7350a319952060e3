// The settings window, with an updater and a device whose App Store country
// was detected, so that every section and the full explanation show.
#include "app_updater.h"
#include "fake_updater_backend.h"
#include "gallery.h"
#include "settings_window.h"
#include "view_fixture.h"

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

TEST(GallerySettings, Settings)
{
    ViewFixture fixture;
    fixture.showCatalogue();
    fixture.state().setDeviceStorefront(QStringLiteral("de"));
    auto backend = std::make_unique<FakeUpdaterBackend>();
    backend->automatic = true;
    AppUpdater updater(std::move(backend), [] { return static_cast<Telemetry *>(nullptr); });
    const auto make = [&] { return std::make_unique<SettingsWindow>(fixture.env(), &updater); };
    const QSize size = make()->sizeHint();
    ASSERT_EQ(size.width(), 520);
    shootScene(QStringLiteral("settings"), size, make);
}

} // namespace
} // namespace brindlecap::test
