/*
 * Checks how the selected device is looked up and whether it counts as an iPad. Each row puts one
 * device into a view fixture, optionally selects an ID, and compares the answers of selectedDevice
 * and selectedDeviceIsIPad.
 */
#include "selected_device.h"

#include "case_name.h"
#include "view_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace brindlecap::test {
namespace {

struct IPadCase {
    std::string name;
    DeviceDescriptor device;
    // Empty: nothing selected.
    QString selected;
    // No value means that no listed device is selected, which differs from false, a device that is
    // not an iPad.
    std::optional<bool> iPad;
};

void PrintTo(const IPadCase &row, std::ostream *os)
{
    *os << row.name;
}

// The ID is fixed, and rows select the device by it; the simulator helper has its own.
DeviceDescriptor usb(const QString &name, const QString &model)
{
    return DeviceDescriptor{QStringLiteral("usb-1"), name, DeviceKind::usb, QStringLiteral("iOS 18.2"), model};
}

DeviceDescriptor simulator(const QString &name)
{
    return DeviceDescriptor{QStringLiteral("sim-1"), name, DeviceKind::simulator, QStringLiteral("iOS 18.2"),
                            QStringLiteral("Simulator")};
}

class SelectedDeviceIsIPad : public ::testing::TestWithParam<IPadCase>
{
};

TEST_P(SelectedDeviceIsIPad, FollowsTheModelOrTheSimulatorsName)
{
    const IPadCase &c = GetParam();
    ViewFixture fixture(ViewFixture::Options{c.device});
    if (!c.selected.isEmpty()) {
        fixture.state().setSelectedDeviceID(c.selected);
        // Lets the fixture work through the changed selection before anything is read.
        fixture.settle();
    }
    EXPECT_EQ(selectedDeviceIsIPad(fixture.state()), c.iPad);
    const std::optional<DeviceDescriptor> selected = selectedDevice(fixture.state());
    // Both functions must agree on whether there is a device at all.
    EXPECT_EQ(selected.has_value(), c.iPad.has_value());
    if (selected) {
        EXPECT_EQ(*selected, c.device);
    }
}

// For a USB device the model decides and its name is ignored, so "iPad of Ada" with model
// iPhone15,2 gives false. The match is case-sensitive, as "ipad1,1" shows. Simulators share the
// model "Simulator", which leaves only the name to go by.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectedDeviceIsIPad,
    ::testing::Values(
        IPadCase{"nothing selected", usb("Ada's iPad", "iPad13,4"), QString(), std::nullopt},
        IPadCase{"not listed", usb("Ada's iPad", "iPad13,4"), QStringLiteral("gone"), std::nullopt},
        IPadCase{"USB iPad", usb("Ada's iPad", "iPad13,4"), QStringLiteral("usb-1"), true},
        IPadCase{"USB iPhone named like an iPad", usb("iPad of Ada", "iPhone15,2"), QStringLiteral("usb-1"), false},
        IPadCase{"lower-case model", usb("Old one", "ipad1,1"), QStringLiteral("usb-1"), false},
        IPadCase{"iPad simulator", simulator("iPad Air (5th generation)"), QStringLiteral("sim-1"), true},
        IPadCase{"iPhone simulator", simulator("iPhone 16"), QStringLiteral("sim-1"), false}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

} // namespace
} // namespace brindlecap::test
