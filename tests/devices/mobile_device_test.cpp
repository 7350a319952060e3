/*
 * Checks two pieces that sit on top of the bound framework table: reading a device value as a
 * string, and the holder that keeps a device reference alive. Both work on the fake library and
 * are judged by what it records, namely live objects, reference counts and a call log that also
 * tells the main thread from others.
 */
#include "case_name.h"
#include "device_ref.h"
#include "fake_mobile_device_scope.h"
#include "md_values.h"
#include "mobile_device.h"
#include "plist_builder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

std::shared_ptr<const MobileDevice> fake()
{
    return MobileDevice::load(QStringLiteral(FAKE_MD_PATH));
}

struct StringValueCase {
    std::string name;
    // Numbers and absent values must both give nullopt, while an empty string is still a string
    // and gives an engaged optional.
    PlistValue stored;  // invalid: the device has no such value
    std::optional<QString> expected;

    friend void PrintTo(const StringValueCase &c, std::ostream *os) { *os << c.name; }
};

class CopyStringValue : public ::testing::TestWithParam<StringValueCase> {};

TEST_P(CopyStringValue, GivesOnlyStringsAndReleasesTheValue)
{
    const auto &c = GetParam();
    FakeMobileDeviceScope scope;
    const auto md = fake();
    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
    const OwnedValue stored(valueFromPlist(c.stored));
    fakemd_set_value(device, "DeviceName", stored.get());
    // Taken while the stored value is held by both the test and the device, so only a copy that
    // copyStringValue() failed to release would raise the count.
    const int64_t live = bc_live_objects();

    EXPECT_EQ(md->copyStringValue(device, QStringLiteral("DeviceName")), c.expected);
    EXPECT_EQ(bc_live_objects(), live);
    EXPECT_EQ(FakeMobileDeviceScope::callLog("copyValue"),
              (std::vector<std::string>{"copyValue(00008110-AAA)@main"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyStringValue,
    ::testing::Values(StringValueCase{"string", pl::text("Anna's iPhone"), QStringLiteral("Anna's iPhone")},
                      StringValueCase{"empty string", pl::text(""), QString()},
                      StringValueCase{"number", pl::integer(17), std::nullopt},
                      StringValueCase{"absent", PlistValue(), std::nullopt}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(RetainedDeviceRef, HoldsOneReferenceUntilTheLastHolderGoes)
{
    FakeMobileDeviceScope scope;
    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
    auto retained = std::make_shared<RetainedDeviceRef>(DeviceRef{device}, fake());
    EXPECT_EQ(fakemd_refcount(device), 2);

    // Copying the shared pointer adds a holder but no framework reference, so the count stays at 2
    // until the last copy goes and then returns to 1.
    auto copy = retained;
    retained.reset();
    EXPECT_EQ(fakemd_refcount(device), 2);
    copy.reset();
    EXPECT_EQ(fakemd_refcount(device), 1);
}

TEST(RetainedDeviceRef, MayBeDroppedOnAnotherThread)
{
    FakeMobileDeviceScope scope;
    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
    auto retained = std::make_shared<RetainedDeviceRef>(DeviceRef{device}, fake());
    EXPECT_EQ(fakemd_refcount(device), 2);

    // The capture takes over the only holder, so the reset inside the thread is the one that
    // releases the device. Joining first makes sure the release has happened before the count and
    // the log are read.
    std::thread([held = std::move(retained)]() mutable { held.reset(); }).join();

    EXPECT_EQ(fakemd_refcount(device), 1);
    EXPECT_EQ(FakeMobileDeviceScope::callLog("release"), (std::vector<std::string>{"release(00008110-AAA)@other"}));
}

} // namespace
