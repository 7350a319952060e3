// The fake framework is the reference for every USB test, so its own
// guards and answers are checked here.
#include "fake_mobile_device_scope.h"
#include "md_values.h"
#include "mobile_device.h"
#include "plist_builder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <thread>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// The tests set up state through fakemd_ functions and then call through md, the same way as the
// code under test does. The scope comes first so that it is in place before the device is added
// and outlives the other members.
class FakeMobileDevice : public ::testing::Test
{
protected:
    FakeMobileDeviceScope scope;
    std::shared_ptr<const MobileDevice> md = MobileDevice::load(QStringLiteral(FAKE_MD_PATH));
    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
};

TEST_F(FakeMobileDevice, ReportsAReleaseBelowZeroAndUseOfADeadHandle)
{
    // The device starts at count 1, so this release brings it to 0 and is allowed. The next one
    // goes below zero and is reported, as is the connect that follows on the dead handle.
    md->release(device);
    EXPECT_EQ(scope.violations(), "");
    md->release(device);
    EXPECT_EQ(md->connect(device), 0xe800000bu);
    EXPECT_EQ(scope.takeViolations(),
              "release(00008110-AAA) below count 0\nconnect(00008110-AAA) on a handle at count 0\n");
}

TEST_F(FakeMobileDevice, ReportsUseOfAReleasedConnection)
{
    const OwnedValue service(valueFromPlist(pl::text("com.apple.springboardservices")));
    md_service_ref connection = nullptr;
    ASSERT_EQ(md->secureStartService(device, service.get(), nullptr, &connection), 0u);
    // The connection is a counted value like the others, which is why bc_release can drop it.
    ASSERT_EQ(bc_kind(connection), BC_OPAQUE);
    bc_release(connection);
    EXPECT_NE(md->invalidateConnection(connection), 0u);
    EXPECT_EQ(scope.takeViolations(), "invalidateConnection() on a released or unknown connection\n");
}

// Three statuses for four calls: the fourth pair gets the last value, 0, again.
TEST_F(FakeMobileDevice, ScriptedStatusesRepeatTheirLastValue)
{
    const uint32_t statuses[] = {0xe8000096, 0xe8000096, 0};
    ASSERT_EQ(fakemd_script(device, "pair", statuses, 3), 0);
    fakemd_set_paired(device, 0);
    std::vector<uint32_t> answers;
    for (int i = 0; i < 4; ++i)
        answers.push_back(md->pair(device));
    EXPECT_EQ(answers, (std::vector<uint32_t>{0xe8000096, 0xe8000096, 0, 0}));
    // A successful pair also changes the stored state, which was set to 0 above.
    EXPECT_EQ(md->isPaired(device), 1);
    EXPECT_EQ(md->connect(device), 0u) << "an unscripted op succeeds";
    // An unknown operation name is refused, which lets callers assert on the result to catch a
    // misspelling.
    EXPECT_EQ(fakemd_script(device, "bogus", statuses, 1), -1);
}

TEST_F(FakeMobileDevice, LookupAnswersTheNamedRecordsCutToTheAskedAttributes)
{
    const OwnedValue apps(valueFromPlist(pl::dict(
        {{"a.one", pl::dict({{"CFBundleIdentifier", pl::text("a.one")}, {"StaticDiskUsage", pl::integer(10)},
                             {"Path", pl::text("/x")}})},
         {"a.two", pl::dict({{"CFBundleIdentifier", pl::text("a.two")}, {"StaticDiskUsage", pl::integer(20)}})}})));
    fakemd_set_apps(device, apps.get());
    // BundleIDs selects the records: a.one is not asked for and stays out, while a.missing has no
    // record and is left out without turning the status into a failure.
    const PlistValue options =
        pl::dict({{"ReturnAttributes", pl::array({pl::text("CFBundleIdentifier"), pl::text("StaticDiskUsage")})},
                  {"BundleIDs", pl::array({pl::text("a.two"), pl::text("a.missing")})}});
    const OwnedValue optionsValue(valueFromPlist(options));

    bc_ref result = nullptr;
    ASSERT_EQ(md->lookupApplications(device, optionsValue.get(), &result), 0u);
    const OwnedValue owned(result);
    EXPECT_EQ(plistFromValue(result),
              pl::dict({{"a.two", pl::dict({{"CFBundleIdentifier", pl::text("a.two")},
                                            {"StaticDiskUsage", pl::integer(20)}})}}));
    // The temporary owner lives until the end of the full expression, so the value is still valid
    // while plistFromValue reads it.
    EXPECT_EQ(plistFromValue(OwnedValue(fakemd_last_lookup_options(device)).get()), options);
}

TEST_F(FakeMobileDevice, LookupRawAnswersExactlyThatValueAndFailuresAnswerNothing)
{
    const OwnedValue raw(valueFromPlist(pl::array({pl::integer(1)})));
    // The raw value replaces the usual dictionary of records, so a test can feed in an answer of
    // the wrong shape, such as this array.
    fakemd_set_lookup_raw(device, raw.get());
    bc_ref result = nullptr;
    ASSERT_EQ(md->lookupApplications(device, nullptr, &result), 0u);
    EXPECT_EQ(plistFromValue(OwnedValue(result).get()), pl::array({pl::integer(1)}));

    const uint32_t failure = 0xe8000001;
    fakemd_script(device, "lookup", &failure, 1);
    // The pointer still holds the earlier answer, whose owner is gone. Without the reset the null
    // check below would see that old value.
    result = nullptr;
    EXPECT_EQ(md->lookupApplications(device, nullptr, &result), failure);
    EXPECT_EQ(result, nullptr);
}

// There is no lock, so reading the fields after fakemd_notify relies on the callback having
// finished by then. The thread is that of the latest call.
struct Watcher {
    std::vector<std::pair<md_device_ref, uint32_t>> seen;
    std::thread::id thread;
};

void record(const md_notification *info, void *context)
{
    // The context is the pointer given at subscription, so the Watcher must live for as long as
    // notifications can arrive.
    auto *watcher = static_cast<Watcher *>(context);
    watcher->seen.emplace_back(info->device, info->message);
    watcher->thread = std::this_thread::get_id();
}

TEST_F(FakeMobileDevice, NotifiesOnItsOwnThreadAndDropsItsReferenceAfterTheFirstDetach)
{
    Watcher watcher;
    md_subscription_ref subscription = nullptr;
    EXPECT_EQ(fakemd_notify(device, 1, 0), -1) << "nobody subscribed yet";
    ASSERT_EQ(md->subscribeWithOptions(record, 0, 0, &watcher, &subscription, nullptr), 0u);
    EXPECT_NE(subscription, nullptr);

    // The last argument chooses the thread: 1 runs the callback on another thread, 0 on the
    // caller's, as the thread checks show.
    EXPECT_EQ(fakemd_notify(device, 1, 1), 0);
    EXPECT_NE(watcher.thread, std::this_thread::get_id());
    EXPECT_EQ(fakemd_refcount(device), 1);
    // Message 2 is the detach. The first one takes the count from 1 to 0, and the second must
    // leave it alone, or a release below zero would be reported.
    fakemd_notify(device, 2, 0);
    EXPECT_EQ(watcher.thread, std::this_thread::get_id());
    EXPECT_EQ(fakemd_refcount(device), 0);
    fakemd_notify(device, 2, 0);
    EXPECT_EQ(scope.violations(), "") << "the fake's own reference goes once";
    // One attach and two detaches. The notification sent before the subscription was refused and
    // reached nobody.
    EXPECT_EQ(watcher.seen.size(), 3u);
}

TEST_F(FakeMobileDevice, FailedSubscriptionKeepsNoCallback)
{
    Watcher watcher;
    md_subscription_ref subscription = nullptr;
    fakemd_set_subscribe_status(0xe8000001);
    EXPECT_EQ(md->subscribeWithOptions(record, 0, 0, &watcher, &subscription, nullptr), 0xe8000001u);
    EXPECT_EQ(subscription, nullptr);
    EXPECT_EQ(fakemd_notify(device, 1, 0), -1);
    // Counts attempts, so the failed subscription is included.
    EXPECT_EQ(fakemd_subscribe_count(), 1);
}

TEST_F(FakeMobileDevice, RecordsTheReceiveTimeOutInForceWhenAMessageIsSent)
{
    const OwnedValue service(valueFromPlist(pl::text("com.apple.springboardservices")));
    const OwnedValue reply(valueFromPlist(pl::array({})));
    fakemd_set_icon_reply(device, reply.get());
    // Stands for "nothing sent yet".
    EXPECT_EQ(fakemd_rcvtimeo_at_send_ms(device), -1);

    md_service_ref connection = nullptr;
    ASSERT_EQ(md->secureStartService(device, service.get(), nullptr, &connection), 0u);
    const OwnedValue ownedConnection(connection);
    const timeval tenSeconds{10, 0};
    // Set after the service start and before the send, because the fake reads the limit when the
    // message is sent: 10 seconds become the 10000 ms below.
    ASSERT_EQ(setsockopt(md->connectionSocket(connection), SOL_SOCKET, SO_RCVTIMEO, &tenSeconds, sizeof tenSeconds),
              0);
    const OwnedValue message(valueFromPlist(pl::dict({{"command", pl::text("getIconState")}})));
    ASSERT_EQ(md->sendMessage(connection, message.get(), 200), 0u);
    bc_ref received = nullptr;
    uint32_t format = 200;
    ASSERT_EQ(md->receiveMessage(connection, &received, &format), 0u);
    const OwnedValue ownedReply(received);

    EXPECT_EQ(fakemd_rcvtimeo_at_send_ms(device), 10000);
    EXPECT_EQ(fakemd_last_send_format(device), 200u);
    EXPECT_EQ(plistFromValue(OwnedValue(fakemd_last_sent_message(device)).get()),
              pl::dict({{"command", pl::text("getIconState")}}));
    EXPECT_EQ(FakeMobileDeviceScope::takeText(fakemd_last_service_name(device)), "com.apple.springboardservices");
    EXPECT_EQ(plistFromValue(received), pl::array({}));
}

TEST_F(FakeMobileDevice, UninstallRecordsEveryRequestAndRemovesOnlySuccessfulOnes)
{
    const OwnedValue apps(valueFromPlist(pl::dict({{"a.one", pl::dict({})}, {"a.two", pl::dict({})}})));
    fakemd_set_apps(device, apps.get());
    fakemd_set_uninstall_status(device, "a.two", 0xe8000098);
    for (const char *bundleID : {"a.one", "a.two"}) {
        const OwnedValue id(valueFromPlist(pl::text(bundleID)));
        // The status is ignored on purpose, as a.two is set to fail. What counts is the list of
        // requests and the apps left over.
        md->secureUninstall(nullptr, device, id.get(), nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(scope.uninstalled(device), (std::vector<std::string>{"a.one", "a.two"}));

    bc_ref result = nullptr;
    // Without options the lookup answers all remaining records: a.one is gone, while a.two
    // survived its failed uninstall.
    ASSERT_EQ(md->lookupApplications(device, nullptr, &result), 0u);
    EXPECT_EQ(plistFromValue(OwnedValue(result).get()), pl::dict({{"a.two", pl::dict({})}}));
}

} // namespace
