// The fixture every view test stands on: if it leaks a lookup or a refresh,
// view tests would see rows change under them.
#include "qt_print.h"
#include "row_fixtures.h"
#include "view_catalogue.h"
#include "view_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

TEST(ViewFixture, ShowsTheCatalogueWithoutAskingTheStore)
{
    ViewFixture fixture;
    fixture.showCatalogue();
    // Delivers what showing the catalogue has queued, so that a lookup or refresh still waiting in
    // the event queue would show in the checks below.
    flushQueuedEvents();

    AppState &state = fixture.state();
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.selectedDeviceID(), devices::adasIPhone);
    EXPECT_EQ(state.rows(), catalogueRows(fixture.now()));
    EXPECT_TRUE(fixture.http->urls.isEmpty());
    EXPECT_FALSE(state.appSettings().checkAppStore);
}

TEST(ViewFixture, TheSameDeviceAgainPostsNoRefresh)
{
    ViewFixture fixture;
    fixture.showCatalogue();
    // Counted after the first call, so that only a refresh asked for by the second can make the
    // two numbers differ.
    const int asked = fixture.counter.refreshesAsked();
    fixture.showCatalogue();
    EXPECT_EQ(fixture.counter.refreshesAsked(), asked);
    EXPECT_EQ(fixture.state().rows(), catalogueRows(fixture.now()));
}

TEST(ViewFixture, TheCatalogueHasOneAppPerStatus)
{
    const QList<AppRow> rows = catalogueRows(utc(2026, 12, 15));
    QHash<QString, Staleness> statuses;
    for (const AppRow &row : rows)
        statuses.insert(row.app.bundleID, row.status);
    EXPECT_EQ(statuses.value(catalogue::upToDate), Staleness::ok);
    EXPECT_EQ(statuses.value(catalogue::updateAvailable), Staleness::updateAvailable);
    EXPECT_EQ(statuses.value(catalogue::stale), Staleness::stale);
    EXPECT_EQ(statuses.value(catalogue::abandoned), Staleness::abandoned);
    EXPECT_EQ(statuses.value(catalogue::offloaded), Staleness::offloaded);
    EXPECT_EQ(statuses.value(catalogue::notOnStore), Staleness::notOnStore);
    // The lookups by bundle ID above would not notice a row too many; this ties the rows one to
    // one to the catalogue's apps.
    EXPECT_EQ(rows.size(), catalogueApps().size());
}

TEST(ViewFixture, ExtrasJoinTheTestProvider)
{
    ViewFixture fixture;
    QSignalSpy changed(&fixture.state(), &AppState::devicesChanged);
    fixture.setExtras(true);
    fixture.setExtras(true);
    // Setting the same extras again is announced again, although the list below still holds each
    // device once.
    EXPECT_EQ(changed.count(), 2);

    QStringList names;
    for (const DeviceDescriptor &device : fixture.state().devices())
        names.append(device.name);
    // The test provider's own device comes first, then the extras in their fixed order.
    EXPECT_EQ(names, (QStringList{"Ada's iPhone", "Ada's iPad", "iPad Air (5th generation)", "iPhone 16"}));
}

TEST(ViewFixture, WithoutATestProviderTheRegistryAnswers)
{
    ViewFixture::Options options;
    // Without a test device, the devices and the reason why USB is unavailable have to come from
    // the registry.
    options.testDevice.reset();
    ViewFixture fixture(options);
    EXPECT_TRUE(fixture.state().devices().isEmpty());
    EXPECT_EQ(fixture.state().registry()->usbUnavailableReason(), kUnavailableReason);
}

TEST(ViewFixture, TheFakeFrameworkGivesNoDeviceAndNoReason)
{
    ViewFixture::Options options;
    options.testDevice.reset();
    options.registry = ViewFixture::Options::Registry::fakeFramework;
    ViewFixture fixture(options);
    fixture.state().registry()->start();
    // The registry runs its first command some time after start(). Waiting for it means that the
    // empty list and the absent reason below are not just the state before the start.
    ASSERT_TRUE(spinUntil([&] { return !fixture.runner.calls().isEmpty(); }));
    EXPECT_EQ(fixture.state().registry()->usbUnavailableReason(), std::nullopt);
    EXPECT_TRUE(fixture.state().devices().isEmpty());
    EXPECT_EQ(fixture.runner.calls().first().arguments.value(0), QStringLiteral("simctl"));
}

} // namespace
} // namespace brindlecap::test
