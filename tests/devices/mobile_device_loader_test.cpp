/*
 * Checks both outcomes of loading the framework: a table of bound entry points, or a reason why
 * there is none. load() reports the failure by throwing, and loadOutcome() folds that into a
 * string so that the tables can compare it. Library variants that lack an entry point, a file that
 * is no library and an absent file bring about the failures. shared() is tested separately, as it
 * hands back a variant that holds the reason and does not throw.
 */
#include "case_name.h"
#include "fake_mobile_device_scope.h"
#include "mobile_device.h"
#include "mobile_device_error.h"

#include <gtest/gtest.h>


using namespace brindlecap;
using namespace brindlecap::test;

namespace {

const std::string couldNotLoad = "MobileDevice.framework could not be loaded: ";

// The loaded table is dropped at once, since only the outcome counts. An exception of another type
// passes through and fails the calling test.
std::string loadOutcome(const QString &path)
{
    try {
        MobileDevice::load(path);
        return "loaded";
    } catch (const MobileDeviceUnavailable &unavailable) {
        return unavailable.reason.toStdString();
    }
}

TEST(MobileDeviceLoader, BindsEveryEntryPointOfTheFullFramework)
{
    FakeMobileDeviceScope scope;
    const auto md = MobileDevice::load(QStringLiteral(FAKE_MD_PATH));
    // The bound table reaches the fake the test links: one library, one state.
    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
    // A new fake device has one reference, so a retain that goes through the table must show as 2
    // in the fake's own counter.
    md->retain(device);
    EXPECT_EQ(fakemd_refcount(device), 2);
    md->release(device);
    EXPECT_EQ(md->interfaceType(device), 1);
    EXPECT_NE(md->connectionSocket, nullptr);
    EXPECT_NE(md->subscribeWithOptions, nullptr);
}

// The first table is already gone when the second load starts, so this covers loading again after
// a release.
TEST(MobileDeviceLoader, CanLoadTheSameLibraryAgain)
{
    EXPECT_EQ(loadOutcome(QStringLiteral(FAKE_MD_PATH)), "loaded");
    EXPECT_EQ(loadOutcome(QStringLiteral(FAKE_MD_PATH)), "loaded");
}

struct MissingCase {
    std::string name;
    QString path;
    // Stays empty in the unopenable cases, whose text comes from the system's loader and is only
    // checked for its start.
    std::string reason;

    friend void PrintTo(const MissingCase &c, std::ostream *os) { *os << c.name; }
};

class MobileDeviceLoaderMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MobileDeviceLoaderMissing, NamesTheFirstEntryPointInTableOrder)
{
    EXPECT_EQ(loadOutcome(GetParam().path), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MobileDeviceLoaderMissing,
    ::testing::Values(
        MissingCase{"only the last is missing", QStringLiteral(FAKE_MD_NOSOCKET_PATH),
                    "MobileDevice.framework is missing AMDServiceConnectionGetSocket"},
        MissingCase{"look-up stops at the first miss", QStringLiteral(FAKE_MD_NOCONNECT_PATH),
                    "MobileDevice.framework is missing AMDeviceConnect"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

class MobileDeviceLoaderUnopenable : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MobileDeviceLoaderUnopenable, GivesTheLoadersReason)
{
    const std::string reason = loadOutcome(GetParam().path);
    // With the position limited to 0, rfind can match only at the very start, so this is a prefix
    // test that does not scan the rest.
    ASSERT_EQ(reason.rfind(couldNotLoad, 0), 0u) << reason;
    EXPECT_GT(reason.size(), couldNotLoad.size()) << "the loader's own text is missing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MobileDeviceLoaderUnopenable,
    ::testing::Values(MissingCase{"missing file", QStringLiteral(FAKE_MD_NOT_ELF_PATH ".absent"), ""},
                      MissingCase{"not a library", QStringLiteral(FAKE_MD_NOT_ELF_PATH), ""}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(MobileDeviceShared, KeepsOneOutcomeForTheProcess)
{
    // Comparing addresses shows that the second call returns the same object and not merely an
    // equal one.
    EXPECT_EQ(&MobileDevice::shared(), &MobileDevice::shared());
}

TEST(MobileDeviceShared, ReportsTheBuiltInPathAsUnavailableOnThisSystem)
{
    // This executable is built with the default framework path, which Linux
    // lacks.
    const auto &result = MobileDevice::shared();
    ASSERT_TRUE(std::holds_alternative<QString>(result));
    const std::string reason = std::get<QString>(result).toStdString();
    EXPECT_EQ(reason.rfind(couldNotLoad, 0), 0u) << reason;
    // The system loader's message names the file it tried, which shows that the built-in path was
    // really used.
    EXPECT_NE(reason.find("MobileDevice.framework/MobileDevice"), std::string::npos) << reason;
}

} // namespace
