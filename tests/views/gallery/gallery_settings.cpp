// The settings window, with an updater and a device whose App Store country
// was detected, so that every section and the full explanation show.
#include "app_updater.h"
#include "fake_updater_backend.h"
#include "gallery.h"
#include "settings_window.h"
#include "spin_until.h"
#include "view_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

TEST(GallerySettings, Settings)
{
    ViewFixture fixture;
    fixture.showCatalogue();
    internals(fixture.state()).setDeviceStorefront(QStringLiteral("de"));
    auto backend = std::make_unique<FakeUpdaterBackend>();
    backend->automatic = true;
    AppUpdater updater(std::move(backend), [] { return static_cast<Telemetry *>(nullptr); });
    const auto make = [&] { return std::make_unique<SettingsWindow>(fixture.env(), &updater); };
    const QSize size = make()->sizeHint();
    ASSERT_EQ(size.width(), 520);
    shootScene(QStringLiteral("settings"), size, make);
}

// Opened with a short explanation, which then grows by many fallbacks and a
// detected country: the window grows with it.
TEST(GallerySettings, SettingsAfterTheExplanationGrew)
{
    shootBothPalettes(QStringLiteral("settings-grown"), [](const QString &name) {
        ViewFixture fixture;
        SettingsWindow window(fixture.env(), nullptr);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        AppSettings settings = fixture.state().appSettings();
        for (const char *code : {"fr", "it", "es", "nl", "be", "at", "ch", "se", "no", "dk", "fi", "pl", "cz", "pt",
                                 "ie", "lu", "gr", "hu", "ro", "bg"})
            settings.fallbackStorefronts.append(QString::fromLatin1(code));
        fixture.state().setAppSettings(settings);
        fixture.showCatalogue();
        internals(fixture.state()).setDeviceStorefront(QStringLiteral("de"));
        spinFor(std::chrono::milliseconds(150));
        saveScreenOf(window, name);
    });
}

} // namespace
} // namespace brindlecap::test
