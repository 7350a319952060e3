/*
 * Pins down which apps pass the admission filter, how an error thrown inside a suspended coroutine
 * reaches its caller, and how a device descriptor is written to JSON, read back and compared. Two
 * suites are table-driven: a case struct goes through one test body, and the lambda after the
 * table builds the test name from the case name and index.
 */
#include "case_name.h"
#include "device_provider.h"
#include "run_task.h"

#include <QCoro/QCoroTimer>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace brindlecap;
using Kind = DecodingError::Kind;

namespace {

InstalledApp app(const QString &bundleID, AppType type, bool isAppClip = false, bool isHidden = false)
{
    InstalledApp result;
    result.bundleID = bundleID;
    result.displayName = bundleID;
    result.type = type;
    result.isAppClip = isAppClip;
    result.isHidden = isHidden;
    return result;
}

// The order is part of the data: user.b stands before user.a and a system app lies between, so a
// filter that sorted or grouped its result would fail.
const QList<InstalledApp> deviceList{
    app("user.b", AppType::user),
    app("system.a", AppType::system),
    app("clip", AppType::user, true),
    app("hidden.user", AppType::user, false, true),
    app("hidden.system", AppType::system, false, true),
    app("system.clip", AppType::system, true),
    app("other", AppType::other),
    app("user.a", AppType::user),
    app("system.b", AppType::system),
};

struct AdmitCase {
    std::string name;
    bool includeSystem;
    QStringList expected;
};

void PrintTo(const AdmitCase &c, std::ostream *os)
{
    *os << c.name;
}

class AdmitAppsTest : public testing::TestWithParam<AdmitCase> {};

TEST_P(AdmitAppsTest, KeepsAdmittedAppsInOrder)
{
    QStringList admitted;
    for (const InstalledApp &kept : admitApps(deviceList, GetParam().includeSystem))
        admitted.append(kept.bundleID);
    EXPECT_EQ(admitted, GetParam().expected);
}

// Clips, hidden apps and the app of type other are left out in both cases. Asking for system apps
// adds just system.a and system.b, at their places in the list, while hidden.system and
// system.clip stay out.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdmitAppsTest,
    testing::Values(AdmitCase{"user apps only", false, {"user.b", "user.a"}},
                    AdmitCase{"with system apps", true, {"user.b", "system.a", "user.a", "system.b"}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// A back-end whose app list cannot be decoded, found out only after it has
// waited on the event loop, as a real device answer would be.
class UndecodableProvider : public DeviceProvider
{
public:
    DeviceDescriptor descriptor() const override
    {
        return {"SIM-1", "iPhone 15", DeviceKind::simulator, "iOS 17.2", "Simulator"};
    }

    QCoro::Task<QList<InstalledApp>> apps(bool) override
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(std::chrono::milliseconds(5));
        // The coroutine gives control back here and resumes when the timer fires, so the throw
        // below happens inside the event loop and has to be carried by the task to whoever awaits
        // it.
        co_await timer;
        throw DecodingError(Kind::typeMismatch, {"apps", "3"}, "Expected an object.");
    }

    QCoro::Task<QHash<QString, AppSizes>> sizes(QStringList) override { co_return {}; }

    QCoro::Task<void> deleteApp(QString) override { co_return; }
};

TEST(DeviceProvider, ErrorThrownAfterSuspensionReachesTheCallerWithItsType)
{
    const std::shared_ptr<DeviceProvider> provider = std::make_shared<UndecodableProvider>();
    auto task = provider->apps(true);
    // Calling apps() already ran the body up to its first suspension. A task that was ready now
    // would have raised its error before any waiting.
    EXPECT_FALSE(task.isReady()) << "the provider should have suspended";
    try {
        // Moved because a QCoro task cannot be copied. An error of another type would escape the
        // handler below and fail the test.
        brindlecap::test::runTask(std::move(task));
        FAIL() << "no error";
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.kind, Kind::typeMismatch);
        EXPECT_EQ(error.codingPath, QStringList({"apps", "3"}));
    }
}

TEST(DeviceDescriptorJson, SimulatorDescriptorRoundTrips)
{
    const DeviceDescriptor descriptor{"SIM-1", "iPhone 15", DeviceKind::simulator, "iOS 17.2", "Simulator"};
    const QJsonObject expected{{"id", "SIM-1"}, {"name", "iPhone 15"}, {"kind", "simulator"},
                               {"osVersion", "iOS 17.2"}, {"model", "Simulator"}};
    EXPECT_EQ(toJson(descriptor), expected);
    QJsonObject withExtra = expected;
    withExtra.insert("extra", 1);
    EXPECT_EQ(DeviceDescriptor::fromJson(withExtra), descriptor);
}

TEST(DeviceDescriptorJson, UsbWithEmptyFieldsRoundTrips)
{
    // Empty texts count as values here: they are written and read back as empty, not treated as
    // missing.
    const DeviceDescriptor descriptor{"00008110-001", "Device", DeviceKind::usb, "", ""};
    EXPECT_EQ(toJson(descriptor).value("kind"), QJsonValue("usb"));
    EXPECT_EQ(DeviceDescriptor::fromJson(toJson(descriptor)), descriptor);
}

struct DescriptorFailureCase {
    std::string name;
    QString key;
    QJsonValue value; // undefined removes the key
    Kind kind;
};

void PrintTo(const DescriptorFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeviceDescriptorJsonFailureTest : public testing::TestWithParam<DescriptorFailureCase> {};

TEST_P(DeviceDescriptorJsonFailureTest, Fails)
{
    const auto &c = GetParam();
    // Valid as it stands, so the one key the case changes or removes is the sole reason to fail.
    QJsonObject object{{"id", "A"}, {"name", "B"}, {"kind", "usb"}, {"osVersion", "C"}, {"model", "D"}};
    if (c.value.isUndefined())
        object.remove(c.key);
    else
        object.insert(c.key, c.value);
    try {
        DeviceDescriptor::fromJson(object, {"device"});
        FAIL() << "read without error";
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.codingPath, QStringList({"device", c.key}));
    }
}

// A missing key, a null, a wrong JSON type and an unknown text give four different kinds. USB
// fails although usb is valid, so the kind text is matched with regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceDescriptorJsonFailureTest,
    testing::Values(DescriptorFailureCase{"kind USB", "kind", QJsonValue("USB"), Kind::dataCorrupted},
                    DescriptorFailureCase{"kind unknown", "kind", QJsonValue("watch"), Kind::dataCorrupted},
                    DescriptorFailureCase{"model missing", "model", QJsonValue(QJsonValue::Undefined),
                                          Kind::keyNotFound},
                    DescriptorFailureCase{"osVersion not text", "osVersion", QJsonValue(17), Kind::typeMismatch},
                    DescriptorFailureCase{"name null", "name", QJsonValue(QJsonValue::Null), Kind::valueNotFound}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(DeviceDescriptor, RenamedDeviceIsAnotherValueWithTheSameId)
{
    const DeviceDescriptor before{"UDID-1", "Device", DeviceKind::usb, "", ""};
    DeviceDescriptor after = before;
    after.name = "Jane's iPhone";
    EXPECT_NE(before, after);
    EXPECT_EQ(before.id, after.id);
    EXPECT_EQ(qHash(before), qHash(DeviceDescriptor(before)));
    // The third element equals the first and is dropped, which leaves 2; the renamed one stays
    // because equality covers the name as well as the id.
    EXPECT_EQ((QSet<DeviceDescriptor>{before, after, before}).size(), 2);
}

} // namespace
