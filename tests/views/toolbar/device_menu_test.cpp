/*
 * Checks the device menu and the toolbar button that opens it, by reading texts, symbols and check
 * marks back from the widgets. A test sets up a fixture with fake devices, picks a selection, lets
 * the state settle, and then builds the widget from the fixture's environment. The table-driven
 * tests look at a freshly built widget; two others change the selection afterwards, to see the
 * menu rebuild itself and the button follow.
 */
#include "case_name.h"
#include "device_menu.h"
#include "device_switcher.h"
#include "fake_device_provider.h"
#include "spin_until.h"
#include "view_checks.h"
#include "view_fixture.h"

#include <QAction>
#include <QPointer>
#include <QStyle>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

using namespace std::chrono_literals;

// Holds a single ampersand, which the section header keeps as written, unlike a device name.
const QString usbHeader = QStringLiteral("iPhone & iPad (USB)");

// An empty version leaves the " · " part out of the menu line, and an empty model gives the plain
// iphone symbol, as the "Device [iphone]" line shows.
DeviceDescriptor usb(const QString &id, const QString &name, const QString &osVersion = {}, const QString &model = {})
{
    return DeviceDescriptor{id, name, DeviceKind::usb, osVersion, model};
}

// Wraps each descriptor in its own provider and hands the whole list over in one call. The order
// matters: within a section the menu cases expect the devices in the order given here, after the
// fixture's own device.
void addExtras(ViewFixture &fx, const QList<DeviceDescriptor> &descriptors)
{
    QList<std::shared_ptr<DeviceProvider>> providers;
    for (const DeviceDescriptor &descriptor : descriptors)
        providers.append(std::make_shared<FakeDeviceProvider>(descriptor));
    internals(fx.state()).setExtraTestProviders(providers);
}

// The menu as a reader sees it: "# header" for a section, "- text" for a
// disabled line, and "text [symbol]" for an item, with " ✓" when checked.
QStringList shownMenu(const QMenu &menu)
{
    // Sections are separator actions that carry text, so they are sorted out first. Their text is
    // taken raw, while the other lines go through shownText, which turns "&&" back into "&";
    // escaping therefore has a test of its own further down.
    QStringList lines;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator())
            lines.append(QStringLiteral("# ") + action->text());
        else if (!action->isEnabled())
            lines.append(QStringLiteral("- ") + shownText(action->text()));
        else
            lines.append(shownText(action->text()) + QStringLiteral(" [") + action->property("symbol").toString() + u']'
                         + (action->isChecked() ? QStringLiteral(" ✓") : QStringLiteral("")));
    }
    return lines;
}

struct MenuCase {
    std::string name;
    // The default value brings a fixture whose own device is Ada's iPhone, which is why it is
    // listed in cases that do not name it.
    ViewFixtureOptions options;
    QList<DeviceDescriptor> extras;
    // nullopt selects nothing. An id that is not listed, such as "gone", leaves the menu without a
    // check mark.
    std::optional<QString> selection;
    QStringList expected;
};

void PrintTo(const MenuCase &c, std::ostream *os)
{
    *os << c.name;
}

// Replaces the fixture's device, or removes it with nullopt. The registry decides what an empty
// menu says: unavailable gives kUnavailableReason, and fakeFramework gives the general line about
// no devices.
ViewFixtureOptions withDevice(std::optional<DeviceDescriptor> device,
                              ViewFixtureOptions::Registry registry = ViewFixtureOptions::Registry::unavailable)
{
    ViewFixtureOptions options;
    options.testDevice = std::move(device);
    options.registry = registry;
    return options;
}

class DeviceMenuContent : public testing::TestWithParam<MenuCase> {};

TEST_P(DeviceMenuContent, ListsTheDevicesBySection)
{
    ViewFixture fx(GetParam().options);
    addExtras(fx, GetParam().extras);
    fx.state().setSelectedDeviceID(GetParam().selection);
    // The menu is built after this, so the test covers what the constructor lists and not a later
    // rebuild.
    fx.settle();

    DeviceMenu menu(fx.env());
    EXPECT_EQ(shownMenu(menu), GetParam().expected);
}

// Devices are grouped by kind, and a section without devices has no header. The symbol follows the
// model and not the name: "iPad of Ada" with model iPhone15,2 gets iphone. The match is
// case-sensitive, so "ipad1,1" gets iphone as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceMenuContent,
    testing::Values(
        MenuCase{"every kind, an iPad selected",
                 {},
                 {devices::adasIPadDescriptor(), devices::iPadAirDescriptor(), devices::iPhone16Descriptor(),
                  usb(QStringLiteral("new"), QStringLiteral("Device"))},
                 devices::adasIPad,
                 {QStringLiteral("# ") + usbHeader, QStringLiteral("Ada's iPhone · iOS 18.2 [iphone]"),
                  QStringLiteral("Ada's iPad · iOS 18.2 [ipad] ✓"), QStringLiteral("Device [iphone]"),
                  QStringLiteral("# Simulators"), QStringLiteral("iPad Air (5th generation) · iOS 18.2 [ipad.badge.play]"),
                  QStringLiteral("iPhone 16 · iOS 18.2 [iphone.gen3.badge.play]")}},
        MenuCase{"only simulators",
                 withDevice(devices::iPadAirDescriptor()),
                 {devices::iPhone16Descriptor()},
                 devices::iPhone16,
                 {QStringLiteral("# Simulators"), QStringLiteral("iPad Air (5th generation) · iOS 18.2 [ipad.badge.play]"),
                  QStringLiteral("iPhone 16 · iOS 18.2 [iphone.gen3.badge.play] ✓")}},
        MenuCase{"only USB, an unlisted selection",
                 {},
                 {devices::adasIPadDescriptor()},
                 QStringLiteral("gone"),
                 {QStringLiteral("# ") + usbHeader, QStringLiteral("Ada's iPhone · iOS 18.2 [iphone]"),
                  QStringLiteral("Ada's iPad · iOS 18.2 [ipad]")}},
        MenuCase{"a name, not a model, that begins with iPad",
                 withDevice(usb(QStringLiteral("p"), QStringLiteral("iPad of Ada"), QStringLiteral("iOS 17.0"),
                                QStringLiteral("iPhone15,2"))),
                 {usb(QStringLiteral("v"), QStringLiteral("Old"), {}, QStringLiteral("ipad1,1"))},
                 QStringLiteral("p"),
                 {QStringLiteral("# ") + usbHeader, QStringLiteral("iPad of Ada · iOS 17.0 [iphone] ✓"), QStringLiteral("Old [iphone]")}},
        MenuCase{"no devices while USB is unavailable",
                 withDevice(std::nullopt),
                 {},
                 std::nullopt,
                 {QStringLiteral("- ") + kUnavailableReason}},
        MenuCase{"no devices and no reason",
                 withDevice(std::nullopt, ViewFixtureOptions::Registry::fakeFramework),
                 {},
                 std::nullopt,
                 {QStringLiteral("- No iPhone, iPad or booted simulator")}},
        MenuCase{"an ampersand in a name",
                 withDevice(usb(QStringLiteral("ab"), QStringLiteral("A & B"))),
                 {},
                 QStringLiteral("ab"),
                 {QStringLiteral("# ") + usbHeader, QStringLiteral("A & B [iphone] ✓")}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(DeviceMenu, EscapesDeviceNamesButNotItsHeaders)
{
    ViewFixture fx(withDevice(usb(QStringLiteral("ab"), QStringLiteral("A & B"))));
    DeviceMenu menu(fx.env());
    // One header and one device. The assertion stops the test before at(1) could run past the end.
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions().at(0)->text(), usbHeader);
    // A lone ampersand in an action's text marks the shortcut letter and is not drawn, so the name
    // needs two for one to show.
    EXPECT_EQ(menu.actions().at(1)->text(), QStringLiteral("A && B"));
}

TEST(DeviceMenu, ChoosingADeviceSelectsItAndSurvivesTheRebuild)
{
    ViewFixture fx;
    fx.setExtras(true);
    fx.state().setSelectedDeviceID(devices::adasIPhone);
    fx.settle();
    DeviceMenu menu(fx.env());

    // Becomes null when the action is deleted, which is how the test notices that the rebuild has
    // replaced the old items.
    QPointer<QAction> chosen;
    for (QAction *action : menu.actions()) {
        if (action->data().toString() == devices::iPadAir)
            chosen = action;
    }
    ASSERT_FALSE(chosen.isNull());
    // Triggering is synchronous: the new selection can be read straight after it, whereas the
    // rebuild comes later from the event loop.
    chosen->trigger();
    EXPECT_EQ(fx.state().selectedDeviceID(), devices::iPadAir);

    // The rebuild runs once the triggering item has finished emitting.
    ASSERT_TRUE(spinUntil([&] { return chosen.isNull(); }));
    // Reads the actions afresh, since the earlier ones are gone. Collecting the ids in a list also
    // catches a second check mark or none at all.
    QStringList checked;
    for (const QAction *action : menu.actions()) {
        if (action->isChecked())
            checked.append(action->data().toString());
    }
    EXPECT_EQ(checked, QStringList{devices::iPadAir});
    // Lets work started by the change of device finish while the menu and the fixture still exist.
    fx.settle();
}

TEST(DeviceMenu, IsWideEnoughForItsHeader)
{
    ViewFixture fx(withDevice(usb(QStringLiteral("z"), QStringLiteral("Zed"))));
    DeviceMenu menu(fx.env());
    const int header = menu.fontMetrics().horizontalAdvance(usbHeader);
    // The space on one side of an item, panel border plus margin, so the width below counts it
    // twice.
    const int frame = menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &menu)
                      + menu.style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, &menu);
    // Makes sure the header is the wider line by more than 40 pixels. Otherwise the device item
    // could make the menu wide enough and the next check would prove nothing.
    EXPECT_GT(header, menu.fontMetrics().horizontalAdvance(QStringLiteral("Zed")) + 40);
    EXPECT_GE(menu.sizeHint().width(), header + 2 * frame);
}

struct SwitcherCase {
    std::string name;
    QList<DeviceDescriptor> extras;
    std::optional<QString> selection;
    // Compared with the button's raw text, so an ampersand has to be written doubled here, unlike
    // in MenuCase.
    QString text;
    QString symbol;
};

void PrintTo(const SwitcherCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeviceSwitcherTitle : public testing::TestWithParam<SwitcherCase> {};

TEST_P(DeviceSwitcherTitle, NamesTheSelectedDevice)
{
    ViewFixture fx;
    addExtras(fx, GetParam().extras);
    fx.state().setSelectedDeviceID(GetParam().selection);
    fx.settle();

    DeviceSwitcher switcher(fx.env());
    EXPECT_EQ(switcher.objectName(), QStringLiteral("deviceSwitcher"));
    EXPECT_EQ(switcher.text(), GetParam().text);
    EXPECT_EQ(switcher.property("symbol").toString(), GetParam().symbol);
    EXPECT_EQ(switcher.toolTip(), QStringLiteral("Switch between connected devices and booted simulators"));
    EXPECT_EQ(switcher.popupMode(), QToolButton::InstantPopup);
    // The popup and deviceMenu() must be the same object, or tests and callers would look at a
    // menu that the button never opens.
    EXPECT_EQ(switcher.menu(), switcher.deviceMenu());
}

// The button shows the name alone, without the version that the menu adds. A selected id that is
// not listed looks just like no selection: "No device" with iphone.slash.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSwitcherTitle,
    testing::Values(
        SwitcherCase{"a listed iPad, by name alone", {devices::adasIPadDescriptor()}, devices::adasIPad,
                     QStringLiteral("Ada's iPad"), QStringLiteral("ipad")},
        SwitcherCase{"a simulator", {devices::iPhone16Descriptor()}, devices::iPhone16, QStringLiteral("iPhone 16"),
                     QStringLiteral("iphone.gen3.badge.play")},
        SwitcherCase{"an unlisted selection", {}, QStringLiteral("gone"), QStringLiteral("No device"),
                     QStringLiteral("iphone.slash")},
        SwitcherCase{"nothing selected", {}, std::nullopt, QStringLiteral("No device"), QStringLiteral("iphone.slash")},
        SwitcherCase{"an ampersand is escaped",
                     {usb(QStringLiteral("ab"), QStringLiteral("A & B"), {}, QStringLiteral("iPad8,1"))},
                     QStringLiteral("ab"), QStringLiteral("A && B"), QStringLiteral("ipad")}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(DeviceSwitcher, FollowsTheSelectionAndElidesLongNames)
{
    ViewFixture fx;
    // Sixty wide letters are far beyond the 240 pixels allowed below. The ampersand sits near the
    // end, so it is cut off on the button but must survive in the menu.
    const QString longName = QString(60, u'W') + QStringLiteral(" & Co");
    addExtras(fx, {usb(QStringLiteral("long"), longName)});
    fx.state().setSelectedDeviceID(devices::adasIPhone);
    fx.settle();
    // Built while the short name is selected, so the long one can reach it only through an update.
    DeviceSwitcher switcher(fx.env());
    EXPECT_EQ(switcher.text(), QStringLiteral("Ada's iPhone"));

    fx.state().setSelectedDeviceID(QStringLiteral("long"));
    fx.settle();
    // The escapes are undone before measuring, because a doubled ampersand is drawn as one and
    // would count too wide.
    const QString shown = shownText(switcher.text());
    EXPECT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
    EXPECT_LE(switcher.fontMetrics().horizontalAdvance(shown), 240);
    // The menu keeps the whole name.
    QStringList items;
    for (const QAction *action : switcher.deviceMenu()->actions())
        items.append(shownText(action->text()));
    // Matches a whole line, which works because this device has no version to be added after its
    // name.
    EXPECT_TRUE(items.contains(longName));
}

} // namespace
