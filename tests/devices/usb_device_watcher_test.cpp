/*
 * Drives USBDeviceWatcher with attach and detach notifications from a fake MobileDevice library,
 * sent on the main thread or on another one. An attach lists a placeholder entry, an
 * identification then reads the device on another thread, and its result reaches the entry through
 * the event loop, so the tests spin that loop while they wait. A ConnectGate holds an
 * identification inside connect so that the state in between can be examined. Reference counts run
 * through all of it: a fake device starts with the framework's 1, a listed entry adds one, and so
 * does a running identification.
 */
#include "case_name.h"
#include "fake_connect_gate.h"
#include "fake_mobile_device_scope.h"
#include "md_values.h"
#include "mobile_device.h"
#include "plist_builder.h"
#include "qt_print.h"
#include "spin_until.h"
#include "usb_device_watcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <ostream>

using namespace brindlecap;
using namespace brindlecap::test;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t attach = 1;
constexpr uint32_t detach = 2;
constexpr uint32_t onMain = 0;
constexpr uint32_t onOwnThread = 1;

const QString searchOption = QStringLiteral("NotificationOptionSearchForPairedDevicesViaDirectConnectionsOnly");

void setValue(md_device_ref device, const char *key, const PlistValue &value)
{
    const OwnedValue owned(valueFromPlist(value));
    fakemd_set_value(device, key, owned.get());
}

// An empty suffix counts all entries of the operation. "@other" counts those logged off the main
// thread. The length is compared first because the unsigned subtraction would wrap around for an
// entry shorter than the suffix.
size_t countCalls(const std::string &op, const std::string &suffix = {})
{
    size_t count = 0;
    for (const std::string &entry : FakeMobileDeviceScope::callLog(op)) {
        if (suffix.empty()
            || (entry.size() >= suffix.size()
                && entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0))
            ++count;
    }
    return count;
}

// Lets everything already posted to the application run: a block queued
// after them runs after them.
void drainPostedBlocks()
{
    bool reached = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    spinUntil([&] { return reached; });
}

using ConnectGate = brindlecap::test::FakeConnectGate;

class Watcher : public ::testing::Test
{
protected:
    Watcher()
    {
        // The signals are counted because an entry list that ends up the same does not show
        // whether a change was announced in between.
        QObject::connect(watcher.get(), &USBDeviceWatcher::entriesChanged, [this] { ++entriesChanges; });
        QObject::connect(watcher.get(), &USBDeviceWatcher::lastErrorChanged, [this] { ++lastErrorChanges; });
    }

    std::optional<USBDeviceWatcher::Entry> entry(const QString &udid) const
    {
        // A single local copy is searched, so the found iterator and cend() belong to the same
        // hash.
        const auto entries = watcher->entries();
        const auto found = entries.constFind(udid);
        return found == entries.cend() ? std::nullopt : std::optional(*found);
    }

    // An identification still running when the test ends would reach the
    // fake after the scope has checked it.
    bool waitIdentified(const QString &udid)
    {
        // An entry that is not listed counts as not identified, so waiting for a device that has
        // been detached ends in false.
        return spinUntil([&] {
            const auto listed = entry(udid);
            return listed && listed->identified;
        });
    }

    // Declared first and so destroyed last: the watcher goes before the library and before the
    // scope makes its check.
    FakeMobileDeviceScope scope;
    std::shared_ptr<const MobileDevice> md = MobileDevice::load(QStringLiteral(FAKE_MD_PATH));
    std::unique_ptr<USBDeviceWatcher> watcher = std::make_unique<USBDeviceWatcher>(md);
    int entriesChanges = 0;
    int lastErrorChanges = 0;
};

// --- start() ---------------------------------------------------------------

TEST_F(Watcher, SubscribesOnceWithTheDirectConnectionsOption)
{
    watcher->start();
    // The second start must do nothing once the first has subscribed; the count of 1 below depends
    // on it.
    watcher->start();

    EXPECT_EQ(fakemd_subscribe_count(), 1);
    EXPECT_EQ(fakemd_log_level_calls(), 1);
    EXPECT_EQ(fakemd_last_log_level(), 5);
    const OwnedValue options(fakemd_last_subscribe_options());
    const QVariantMap read = plistFromValue(options.get()).toMap();
    ASSERT_EQ(read.keys(), QStringList{searchOption});
    EXPECT_EQ(read.value(searchOption).typeId(), QMetaType::Bool) << "a boolean, not the number 1";
    EXPECT_EQ(read.value(searchOption).toBool(), true);
    EXPECT_EQ(watcher->lastError(), std::nullopt);
    EXPECT_EQ(countCalls("unsubscribe"), 0u);
}

TEST_F(Watcher, AFailedSubscriptionIsReportedOnceAndRetriedByTheNextStart)
{
    fakemd_set_error_info(0xe8000001, "kAMDUndefinedError", "Something went wrong.");
    fakemd_set_subscribe_status(0xe8000001);

    watcher->start();
    // A failed start leaves the watcher unsubscribed, so the next one tries again. Both attempts
    // count, which gives 2, but the unchanged error text is signalled once.
    watcher->start();

    EXPECT_EQ(watcher->lastError(), QStringLiteral("kAMDUndefinedError (0xe8000001): Something went wrong."));
    EXPECT_EQ(lastErrorChanges, 1) << "the same text again is no change";
    EXPECT_EQ(fakemd_subscribe_count(), 2);

    fakemd_set_subscribe_status(0);
    watcher->start();
    watcher->start();
    // The first of the two starts succeeds and makes it 3; the second finds the subscription in
    // place and adds nothing.
    EXPECT_EQ(fakemd_subscribe_count(), 3);

    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
    ASSERT_EQ(fakemd_notify(device, attach, onMain), 0);
    // A notification on the main thread is applied before fakemd_notify returns, so the entry can
    // be checked without spinning.
    EXPECT_TRUE(entry(QStringLiteral("00008110-AAA")).has_value()) << "the retried subscription delivers";
    waitIdentified(QStringLiteral("00008110-AAA"));
}

// --- attach ------------------------------------------------------------------

struct AttachCase {
    std::string name;
    const char *udid;
    // The cases use 1 for a device on USB, which is listed, and 2 for one on the network, which is
    // ignored.
    int32_t interfaceType;
    int attaches;
    bool listed;
    // 2 is the framework's reference plus the entry's; 1 means that the watcher kept none.
    int64_t refcount; // once identification is over
    size_t connects;

    friend void PrintTo(const AttachCase &c, std::ostream *os) { *os << c.name; }
};

class Attach : public Watcher, public ::testing::WithParamInterface<AttachCase> {};

TEST_P(Attach, ListsOnlyNewUSBDevicesWithOneReference)
{
    const AttachCase &c = GetParam();
    watcher->start();
    md_device_ref device = fakemd_add_device(c.udid, c.interfaceType);
    // A QString can't be built from the null identifier of one case in a useful way for the
    // lookup, so it is mapped to empty text.
    const QString udid = QString::fromUtf8(c.udid ? c.udid : "");
    // In place before the first attach, so the identification can't get past connect and replace
    // the placeholder before it has been checked.
    ConnectGate gate;

    // Repeating the attach must not add an entry, a reference or a connection: three notifications
    // still end with a count of 2 and one connect.
    for (int i = 0; i < c.attaches; ++i)
        ASSERT_EQ(fakemd_notify(device, attach, onMain), 0);

    if (c.listed) {
        ASSERT_EQ(watcher->entries().size(), 1);
        const auto placeholder = entry(udid);
        ASSERT_TRUE(placeholder.has_value());
        EXPECT_EQ(placeholder->descriptor, (DeviceDescriptor{udid, QStringLiteral("Device"), DeviceKind::usb, {}, {}}));
        EXPECT_EQ(placeholder->ref, DeviceRef{device});
        EXPECT_FALSE(placeholder->identified);
        // Has to happen before the wait below, because the identification is held until the gate
        // opens.
        gate.open();
        ASSERT_TRUE(waitIdentified(udid));
        EXPECT_EQ(watcher->entries().size(), 1);
    } else {
        // There is no event to wait for when nothing should happen, so the loop runs for a short
        // while to let a wrong listing show itself.
        spinFor(50ms);
        EXPECT_TRUE(watcher->entries().isEmpty());
        EXPECT_EQ(entriesChanges, 0);
    }
    EXPECT_EQ(fakemd_refcount(device), c.refcount);
    EXPECT_EQ(countCalls("connect"), c.connects);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Attach,
    ::testing::Values(AttachCase{"new USB device", "00008110-AAA", 1, 1, true, 2, 1},
                      AttachCase{"repeated attach", "00008110-AAA", 1, 3, true, 2, 1},
                      AttachCase{"network interface", "00008110-AAA", 2, 1, false, 1, 0},
                      AttachCase{"no identifier", nullptr, 1, 1, false, 1, 0},
                      AttachCase{"empty identifier", "", 1, 1, false, 1, 0}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- identification ----------------------------------------------------------

struct IdentifyCase {
    std::string name;
    // In these three fields nullopt leaves the value unset on the fake device, which differs from
    // setting it to an empty text.
    std::optional<PlistValue> deviceName;
    std::optional<PlistValue> version;
    std::optional<PlistValue> productType;
    uint32_t connectStatus;
    DeviceDescriptor expected; // id and kind filled in by the test
    // 0 where connect itself fails, since there is then no connection to close.
    size_t disconnects;

    friend void PrintTo(const IdentifyCase &c, std::ostream *os) { *os << c.name; }
};

class Identify : public Watcher, public ::testing::WithParamInterface<IdentifyCase> {};

TEST_P(Identify, ReadsNameVersionAndModelOnTheDeviceThread)
{
    const IdentifyCase &c = GetParam();
    watcher->start();
    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
    if (c.deviceName)
        setValue(device, "DeviceName", *c.deviceName);
    if (c.version)
        setValue(device, "ProductVersion", *c.version);
    if (c.productType)
        setValue(device, "ProductType", *c.productType);
    // The device's values and this status must be in place before the attach, which starts the
    // identification on another thread straight away.
    ASSERT_EQ(fakemd_script(device, "connect", &c.connectStatus, 1), 0);

    ASSERT_EQ(fakemd_notify(device, attach, onMain), 0);
    // identified means that the attempt is over, not that it worked: the case with a failing
    // connect gets here too and keeps the placeholder's texts.
    ASSERT_TRUE(waitIdentified(QStringLiteral("00008110-AAA")));

    DeviceDescriptor expected = c.expected;
    expected.id = QStringLiteral("00008110-AAA");
    EXPECT_EQ(entry(expected.id)->descriptor, expected);
    // Counting just the @other entries shows that the connection is made off the main thread.
    EXPECT_EQ(countCalls("connect", "@other"), 1u);
    EXPECT_EQ(countCalls("disconnect", "@other"), c.disconnects);
    EXPECT_EQ(fakemd_refcount(device), 2) << "the identification's reference is dropped";
}

const PlistValue version174 = pl::text("17.4");

// The product type picks the system name: iPad13,1 with 17.4 gives "iPadOS 17.4", while an iPhone
// or an absent type gives "iOS 17.4". Without a version the text stays empty instead of being a
// bare system name, and a device name that is not a string falls back to "Device".
INSTANTIATE_TEST_SUITE_P(
    Cases, Identify,
    ::testing::Values(
        IdentifyCase{"iPhone", pl::text("Anna's iPhone"), version174, pl::text("iPhone15,2"), 0,
                     {{}, "Anna's iPhone", DeviceKind::usb, "iOS 17.4", "iPhone15,2"}, 1},
        IdentifyCase{"iPad", pl::text("Studio"), version174, pl::text("iPad13,1"), 0,
                     {{}, "Studio", DeviceKind::usb, "iPadOS 17.4", "iPad13,1"}, 1},
        IdentifyCase{"iPad with an empty version", pl::text("Studio"), pl::text(""), pl::text("iPad13,1"), 0,
                     {{}, "Studio", DeviceKind::usb, "", "iPad13,1"}, 1},
        IdentifyCase{"no version", pl::text("Studio"), std::nullopt, pl::text("iPad13,1"), 0,
                     {{}, "Studio", DeviceKind::usb, "", "iPad13,1"}, 1},
        IdentifyCase{"no device name", std::nullopt, version174, pl::text("iPhone15,2"), 0,
                     {{}, "Device", DeviceKind::usb, "iOS 17.4", "iPhone15,2"}, 1},
        IdentifyCase{"device name is a number", pl::integer(7), version174, pl::text("iPhone15,2"), 0,
                     {{}, "Device", DeviceKind::usb, "iOS 17.4", "iPhone15,2"}, 1},
        IdentifyCase{"no product type", pl::text("Anna's iPhone"), version174, std::nullopt, 0,
                     {{}, "Anna's iPhone", DeviceKind::usb, "iOS 17.4", ""}, 1},
        IdentifyCase{"connect fails", pl::text("Anna's iPhone"), version174, pl::text("iPhone15,2"), 0xe800000b,
                     {{}, "Device", DeviceKind::usb, "", ""}, 0}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- detach ------------------------------------------------------------------

TEST_F(Watcher, ADetachBeforeIdentificationEndsIsNotUndone)
{
    watcher->start();
    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
    setValue(device, "DeviceName", pl::text("Anna's iPhone"));
    {
        ConnectGate gate;
        ASSERT_EQ(fakemd_notify(device, attach, onMain), 0);
        // Waits until the identification is inside connect, so that the detach really arrives in
        // the middle of it.
        ASSERT_TRUE(spinUntil([&] { return gate.entered(); }));

        ASSERT_EQ(fakemd_notify(device, detach, onMain), 0);
        EXPECT_TRUE(watcher->entries().isEmpty());
        // The count was 3: framework, entry and identification. The detach takes away the
        // framework's and the entry's.
        EXPECT_EQ(fakemd_refcount(device), 1) << "only the identification still holds the handle";
        const int changesAtDetach = entriesChanges;

        gate.open();
        // Reaching 0 shows that the identification has dropped the last reference.
        ASSERT_TRUE(spinUntil([&] { return fakemd_refcount(device) == 0; }));
        // A result may still be on its way to the main thread at this point. The pause gives it
        // the chance to arrive, and it must neither list the device again nor signal a change.
        spinFor(20ms);
        EXPECT_TRUE(watcher->entries().isEmpty());
        EXPECT_EQ(entriesChanges, changesAtDetach);
    }
    EXPECT_EQ(countCalls("disconnect"), 1u) << "the identification ran to its end on a held handle";
}

TEST_F(Watcher, DetachReleasesTheListedHandleAndReattachIdentifiesAgain)
{
    watcher->start();
    md_device_ref first = fakemd_add_device("00008110-AAA", 1);
    ASSERT_EQ(fakemd_notify(first, attach, onMain), 0);
    ASSERT_TRUE(waitIdentified(QStringLiteral("00008110-AAA")));

    // The detach arrives on another handle of the same device: the listed
    // handle is the one whose reference goes.
    md_device_ref second = fakemd_add_device("00008110-AAA", 1);
    ASSERT_EQ(fakemd_notify(second, detach, onMain), 0);
    EXPECT_TRUE(watcher->entries().isEmpty());
    // first goes from 2 to 1 as the entry's reference is dropped; second had just the framework's
    // reference, which ends with the detach.
    EXPECT_EQ(fakemd_refcount(first), 1);
    EXPECT_EQ(fakemd_refcount(second), 0);

    // Keeps the second identification at connect, so the relisted entry can be seen before it is
    // identified.
    ConnectGate gate;
    ASSERT_EQ(fakemd_notify(first, attach, onMain), 0);
    const auto relisted = entry(QStringLiteral("00008110-AAA"));
    ASSERT_TRUE(relisted.has_value());
    EXPECT_FALSE(relisted->identified);
    EXPECT_EQ(relisted->descriptor.name, QStringLiteral("Device"));
    gate.open();
    ASSERT_TRUE(waitIdentified(QStringLiteral("00008110-AAA")));
    // One connection for each of the two attaches: a device seen before is read anew.
    EXPECT_EQ(countCalls("connect"), 2u);
}

// --- notifications off the main thread ----------------------------------------

struct OffMainCase {
    std::string name;
    // The notification then carries no handle, while the device still exists so that its count can
    // be checked.
    bool nullHandle;
    bool listedBefore;
    uint32_t kind;
    bool listedAfter;
    int64_t refcount; // after the posted handling
    // A handle that is not null is retained before its kind is looked at, so even the unknown kind
    // 3 costs one retain.
    size_t offMainRetains;

    friend void PrintTo(const OffMainCase &c, std::ostream *os) { *os << c.name; }
};

class OffMain : public Watcher, public ::testing::WithParamInterface<OffMainCase> {};

TEST_P(OffMain, IsHandledOnTheMainThreadUnderAnExtraReference)
{
    const OffMainCase &c = GetParam();
    watcher->start();
    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
    if (c.listedBefore) {
        ASSERT_EQ(fakemd_notify(device, attach, onMain), 0);
        ASSERT_TRUE(waitIdentified(QStringLiteral("00008110-AAA")));
    }
    // Taken after the first identification has ended, so its signals are not mistaken for an
    // effect of the notification under test.
    const int changesBefore = entriesChanges;
    const QHash<QString, USBDeviceWatcher::Entry> entriesBefore = watcher->entries();

    // The main event loop does not run between this call and the comparison, so handling that was
    // properly posted can't have changed the entries yet.
    ASSERT_EQ(fakemd_notify(c.nullHandle ? nullptr : device, c.kind, onOwnThread), 0);
    EXPECT_EQ(watcher->entries(), entriesBefore) << "nothing is applied off the main thread";

    drainPostedBlocks();
    EXPECT_EQ(entry(QStringLiteral("00008110-AAA")).has_value(), c.listedAfter);
    if (c.listedAfter && !c.listedBefore) {
        ASSERT_TRUE(waitIdentified(QStringLiteral("00008110-AAA")));
    }
    // Where the listing stays as it was, no signal may be sent either.
    if (c.listedAfter == c.listedBefore) {
        EXPECT_EQ(entriesChanges, changesBefore);
    }
    // For a listed device the detach starts at 2, the extra reference makes it 3, and the
    // framework's, the entry's and the extra one all go, leaving 0. Without the extra one, the
    // handle could be gone before the posted handling uses it.
    EXPECT_EQ(fakemd_refcount(device), c.refcount);
    EXPECT_EQ(countCalls("retain", "@other"), c.offMainRetains);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OffMain,
    ::testing::Values(OffMainCase{"attach", false, false, attach, true, 2, 1},
                      OffMainCase{"null handle", true, false, attach, false, 1, 0},
                      OffMainCase{"unknown kind", false, false, 3, false, 1, 1},
                      OffMainCase{"detach of an unlisted device", false, false, detach, false, 0, 1},
                      OffMainCase{"detach of a listed device", false, true, detach, false, 0, 1}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- a destroyed watcher -------------------------------------------------------

TEST_F(Watcher, NotificationsForADestroyedWatcherOnlyDropTheirReference)
{
    watcher->start();
    md_device_ref listed = fakemd_add_device("00008110-AAA", 1);
    md_device_ref pending = fakemd_add_device("00008110-BBB", 1);
    ASSERT_EQ(fakemd_notify(listed, attach, onMain), 0);
    ASSERT_TRUE(waitIdentified(QStringLiteral("00008110-AAA")));

    // Posted while the watcher lives, handled after it is gone.
    ASSERT_EQ(fakemd_notify(pending, attach, onOwnThread), 0);
    // The event loop has not run since the notification, so its handling is still queued when the
    // watcher goes.
    watcher.reset();
    EXPECT_EQ(fakemd_refcount(listed), 1) << "the watcher's reference goes with it";

    drainPostedBlocks();
    // The queued handling finds no watcher, so it releases the extra reference and lists nothing,
    // which leaves the framework's.
    EXPECT_EQ(fakemd_refcount(pending), 1);

    // Notifications can still come in after the watcher is gone, and on either thread they must
    // leave the count as it was.
    for (uint32_t thread : {onMain, onOwnThread})
        ASSERT_EQ(fakemd_notify(pending, attach, thread), 0);
    ASSERT_EQ(fakemd_notify(listed, detach, onOwnThread), 0);
    drainPostedBlocks();
    EXPECT_EQ(fakemd_refcount(pending), 1);
    // The detach ends the framework's reference and the posted handling gives back its own, so
    // nothing is left.
    EXPECT_EQ(fakemd_refcount(listed), 0);
}

TEST_F(Watcher, AnIdentificationOutlivingItsWatcherStillDropsItsReference)
{
    watcher->start();
    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
    ConnectGate gate;
    ASSERT_EQ(fakemd_notify(device, attach, onMain), 0);
    ASSERT_TRUE(spinUntil([&] { return gate.entered(); }));

    // The gate is still shut, so the destructor must not wait for the identification; if it did,
    // the test would hang here.
    watcher.reset();
    // The entry's reference is gone with the watcher; the framework's and the identification's
    // remain.
    EXPECT_EQ(fakemd_refcount(device), 2);
    gate.open();
    EXPECT_TRUE(spinUntil([&] { return fakemd_refcount(device) == 1; }));
}

} // namespace
