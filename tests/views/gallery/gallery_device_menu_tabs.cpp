#include "device_menu.h"
#include "fake_device_provider.h"
#include "gallery.h"
#include "gallery_rows.h"
#include "status_tabs.h"
#include "view_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// One short USB name under a header wider than it, and two simulators.
TEST(Gallery, DeviceMenu)
{
    ViewFixtureOptions options;
    options.testDevice = DeviceDescriptor{QStringLiteral("zed"), QStringLiteral("Zed"), DeviceKind::usb, QString(),
                                          QStringLiteral("iPhone15,2")};
    ViewFixture fx(options);
    internals(fx.state()).setExtraTestProviders(
        {std::make_shared<FakeDeviceProvider>(DeviceDescriptor{QStringLiteral("mini"), QStringLiteral("iPad mini"),
                                                               DeviceKind::simulator, QStringLiteral("iOS 18.2"),
                                                               QStringLiteral("Simulator")}),
         std::make_shared<FakeDeviceProvider>(devices::iPhone16Descriptor())});
    fx.state().setSelectedDeviceID(QStringLiteral("zed"));
    fx.settle();

    const QSize size = DeviceMenu(fx.env()).sizeHint();
    shootScene(QStringLiteral("device-menu"), size, [&fx] { return std::make_unique<DeviceMenu>(fx.env()); });
}

TEST(Gallery, StatusTabs)
{
    ViewFixture fx;
    fx.showCatalogue();
    fx.state().setTab(AppTab::status(Staleness::updateAvailable));
    const int height = StatusTabs(fx.env()).height();
    shootScene(QStringLiteral("status-tabs"), QSize(600, height),
               [&fx] { return std::make_unique<StatusTabs>(fx.env()); });
}

// The row over the 30-app device at the window's default width, where every
// pill shows, and at its narrowest, where arrows reach the rest; there also
// with the last tab current, scrolled into view.
TEST(Gallery, StatusTabsAtWindowWidths)
{
    struct Width {
        QString scene;
        int width;
        AppTab tab;
    };
    const QList<Width> widths{{QStringLiteral("status-tabs-1200"), 1200, AppTab::all()},
                              {QStringLiteral("status-tabs-900"), 900, AppTab::all()},
                              {QStringLiteral("status-tabs-900-last"), 900, AppTab::notOnHomeScreen()}};
    for (const Width &width : widths) {
        ViewFixture fx;
        showGalleryDevice(fx);
        fx.state().setTab(width.tab);
        const int height = StatusTabs(fx.env()).height();
        shootScene(width.scene, QSize(width.width, height), [&fx] { return std::make_unique<StatusTabs>(fx.env()); });
    }
}

} // namespace
