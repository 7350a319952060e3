/*
 * Drives USBDeviceProvider against a scripted fake of the MobileDevice library, covering app
 * lists, sizes, removal, the Trust prompt and the lifetime of the device handle. A test scripts
 * the fake device, runs one coroutine operation to its end with runTask, then compares the result
 * with the fake's call log and reference counts. Handler calls and pairing waits go into a shared
 * Recorder, because they can come from another thread than the test's. The fixture hands its only
 * strong handle to the provider, so a weak pointer can tell when the last operation has let go.
 */
#include "case_name.h"
#include "device_app_records.h"
#include "fake_mobile_device_scope.h"
#include "md_values.h"
#include "mobile_device.h"
#include "mobile_device_error.h"
#include "plist_builder.h"
#include "qt_print.h"
#include "run_task.h"
#include "spin_until.h"
#include "usb_device_provider.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <cstring>
#include <utility>
#include <mutex>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// Scripted as the answer to a pair call, this status makes the provider wait and ask again, while
// denied ends the attempt without a wait.
constexpr uint32_t pending = 0xe8000096;
constexpr uint32_t denied = 0xe8000095;
constexpr uint32_t serviceFailed = 0xe8000013;

const char *const udid = "00008110-AAA";

// The ellipsis is given by its code point, so the comparison does not depend on the encoding of
// the source file.
QString prompt()
{
    return QStringLiteral("Tap Trust on your iPhone") + QChar(0x2026);
}

// Name and type are inserted after the extra entries, so they win over entries of the same key in
// more.
PlistValue app(const char *name, const char *type, std::initializer_list<std::pair<QString, PlistValue>> more = {})
{
    QVariantMap record = pl::dict(more).toMap();
    record.insert(QStringLiteral("CFBundleDisplayName"), pl::text(QString::fromUtf8(name)));
    record.insert(QStringLiteral("ApplicationType"), pl::text(QString::fromUtf8(type)));
    return record;
}

// One of each kind that the provider must keep or leave out.
PlistValue mixedApps()
{
    // Notes and alpha are kept in both modes and Safari when system apps are asked for; the other
    // four are left out either way. Notes has just a static size and Safari just a dynamic one, so
    // the sizes test can see each half without the other.
    return pl::dict({
        {"com.example.notes", app("Notes", "User", {{"StaticDiskUsage", pl::integer(4096)}})},
        {"com.example.alpha", app("alpha", "User")},
        {"com.apple.mobilesafari", app("Safari", "System", {{"DynamicDiskUsage", pl::integer(77)}})},
        {"com.example.clip", app("Clip", "User", {{"IsAppClip", pl::boolean(true)}})},
        {"com.example.tagged", app("Tagged", "User", {{"SBAppTags", pl::array({pl::text("hidden")})}})},
        {"com.apple.hiddenapp", app("Hidden", "Hidden")},
        {"com.apple.internal", app("Internal", "Internal")},
    });
}

// The order is kept, so comparing the result also checks the sorting.
std::vector<QString> bundleIDs(const QList<InstalledApp> &apps)
{
    std::vector<QString> ids;
    for (const InstalledApp &app : apps)
        ids.push_back(app.bundleID);
    return ids;
}

std::vector<std::string> frameworkCalls()
{
    std::vector<std::string> calls;
    for (const std::string &entry : FakeMobileDeviceScope::callLog()) {
        // rfind with position 0 is a prefix test. Error text lookups are dropped so that whole
        // call sequences, and the last call, can be compared even where a status was turned into
        // text.
        if (entry.rfind("errorStringFn", 0) != 0 && entry.rfind("copyErrorText", 0) != 0)
            calls.push_back(entry);
    }
    return calls;
}

// Builds log entries such as "connect(00008110-AAA)@other", where @other stands for a thread that
// is not the main one.
std::vector<std::string> onDeviceThread(std::initializer_list<const char *> ops)
{
    std::vector<std::string> entries;
    for (const char *op : ops)
        entries.push_back(std::string(op) + "(" + udid + ")@other");
    return entries;
}

// Status-handler calls and pairing waits, from whichever thread makes them.
struct Recorder {
    std::mutex mutex;
    std::vector<std::optional<QString>> handlerCalls;
    bool handlerOnMainThread = false;
    int sleeps = 0;

    // Hands out a copy made under the lock, so the caller can compare it while another thread may
    // still add calls.
    std::vector<std::optional<QString>> calls()
    {
        std::lock_guard lock(mutex);
        return handlerCalls;
    }
};

class USBProvider : public ::testing::Test
{
protected:
    // The members are initialised before this body runs, so the device already exists when it is
    // given its apps.
    USBProvider() { setApps(mixedApps()); }

    // A finished operation's last copy of the handle may still be let go on
    // the device thread; the scope must see it gone.
    ~USBProvider() override
    {
        provider.reset();
        spinUntil([this] { return retained.expired(); });
    }

    void TearDown() override
    {
        // Tests that reset the provider themselves check the count on their own. The handle is
        // retained once however many shared pointers lead to it, so an operation still letting go
        // of its copy does not disturb the 2.
        if (provider) {
            EXPECT_EQ(fakemd_refcount(device), 2) << "the provider's own reference and the framework's";
        }
    }

    // The lambda owns a share of the recorder, so a late call from an operation still finds it
    // alive. The main-thread flag is only ever raised, so a single call on the wrong thread is
    // enough to show.
    DeviceStatusHandler handler()
    {
        return [recorder = recorder](std::optional<QString> text) {
            std::lock_guard lock(recorder->mutex);
            recorder->handlerCalls.push_back(std::move(text));
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                recorder->handlerOnMainThread = true;
        };
    }

    // Counts the wait and returns at once, so even the time-out case with its 60 waits takes no
    // real time.
    PairingSleep sleeper()
    {
        return [recorder = recorder](double) {
            std::lock_guard lock(recorder->mutex);
            ++recorder->sleeps;
        };
    }

    void setApps(const PlistValue &apps)
    {
        const OwnedValue value(valueFromPlist(apps));
        fakemd_set_apps(device, value.get());
    }

    void setIconReply(const PlistValue &reply)
    {
        const OwnedValue value(valueFromPlist(reply));
        fakemd_set_icon_reply(device, value.get());
    }

    QVariantMap lastLookupOptions()
    {
        const OwnedValue options(fakemd_last_lookup_options(device));
        return plistFromValue(options.get()).toMap();
    }

    // The order of the members matters: the scope is built first and destroyed last, and each
    // later member uses earlier ones, from the loaded library and the device to the handle and the
    // provider.
    FakeMobileDeviceScope scope;
    std::shared_ptr<const MobileDevice> md = MobileDevice::load(QStringLiteral(FAKE_MD_PATH));
    md_device_ref device = fakemd_add_device(udid, 1);
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    DeviceDescriptor descriptor{QString::fromLatin1(udid), QStringLiteral("Anna's iPhone"), DeviceKind::usb,
                                QStringLiteral("18.1"), QStringLiteral("iPhone15,2")};
    std::shared_ptr<RetainedDeviceRef> handle = std::make_shared<RetainedDeviceRef>(DeviceRef{device}, md);
    // Must come between the handle and the provider: it observes the handle without owning it, and
    // the next member moves the handle away.
    std::weak_ptr<RetainedDeviceRef> retained = handle;
    // The exchange empties the fixture's own pointer. If a copy stayed behind, retained could not
    // expire when the provider goes, and the destructor would wait in vain.
    std::shared_ptr<USBDeviceProvider> provider =
        std::make_shared<USBDeviceProvider>(descriptor, std::exchange(handle, nullptr), handler(), sleeper());
};

class IncludeSystem : public USBProvider,
                      public ::testing::WithParamInterface<std::pair<bool, std::vector<QString>>>
{
};

TEST_P(IncludeSystem, KeepsOnlyVisibleUserAndAskedForSystemApps)
{
    const auto &[includeSystem, expected] = GetParam();
    EXPECT_EQ(bundleIDs(runTask(provider->apps(includeSystem))), expected);
}

// Alpha, Notes, Safari fits a sort by name that ignores case. Sorting by bundle identifier would
// put com.apple.mobilesafari first, and sorting by code points would put alpha last.
INSTANTIATE_TEST_SUITE_P(Cases, IncludeSystem,
                         ::testing::Values(std::pair(false, std::vector<QString>{"com.example.alpha",
                                                                                 "com.example.notes"}),
                                           std::pair(true, std::vector<QString>{"com.example.alpha",
                                                                                "com.example.notes",
                                                                                "com.apple.mobilesafari"})));

TEST_F(USBProvider, ReadsAppsAndIconStateInTwoSessionsOnTheDeviceThread)
{
    EXPECT_EQ(provider->descriptor(), descriptor);
    const QList<InstalledApp> apps = runTask(provider->apps(false));

    EXPECT_EQ(bundleIDs(apps), (std::vector<QString>{"com.example.alpha", "com.example.notes"}));
    // The one call on the main thread comes from the fixture, which retains the device when it
    // builds the handle.
    std::vector<std::string> expected{std::string("retain(") + udid + ")@main"};
    for (const std::string &call :
         onDeviceThread({"connect", "isPaired", "validatePairing", "startSession", "lookupApplications", "stopSession",
                         "disconnect", "connect", "isPaired", "validatePairing", "startSession", "secureStartService",
                         "connectionSocket", "sendMessage", "receiveMessage", "invalidateConnection", "stopSession",
                         "disconnect"}))
        expected.push_back(call);
    // The whole log is compared, so an extra call fails the test too. The first session is closed
    // down to its disconnect before the second one connects.
    EXPECT_EQ(frameworkCalls(), expected);
    EXPECT_TRUE(recorder->calls().empty());
}

TEST_F(USBProvider, AFullReadAsksForEveryAttributeWithPlaceholders)
{
    runTask(provider->apps(true));

    QVariantList attributes;
    for (const QString &name : DeviceAppRecords::requestedAttributes())
        attributes.append(name);
    EXPECT_EQ(lastLookupOptions(), (QVariantMap{{QStringLiteral("ReturnAttributes"), attributes},
                                                {QStringLiteral("ShowPlaceholders"), pl::boolean(true)}}));
    // The expected options are built from requestedAttributes() itself, so a name lost from that
    // list would go unnoticed above. The fixed count catches it.
    EXPECT_EQ(attributes.size(), 37);
}

TEST_F(USBProvider, TheIconStatePlacesTheApps)
{
    // The first inner array is the dock and the next one is page 1. Alpha is in neither, so it has
    // to be placed in the App Library.
    setIconReply(
        pl::array({pl::array({pl::text("com.example.notes")}), pl::array({pl::text("com.apple.mobilesafari")})}));

    const QList<InstalledApp> apps = runTask(provider->apps(true));

    ASSERT_EQ(apps.size(), 3);
    EXPECT_EQ(apps[0].homeScreen, HomeScreenLocation::appLibrary());
    EXPECT_EQ(apps[1].homeScreen, (HomeScreenLocation{HomeScreenLocation::Place::dock, {}, {}, {}}));
    EXPECT_EQ(apps[2].homeScreen, (HomeScreenLocation{HomeScreenLocation::Place::page, 1, {}, {}}));
}

// One way for the session that reads the icon state to fail, with the handler calls and the number
// of waits it should cause.
struct IconFailureCase {
    std::string name;
    std::string op;                     // scripted to fail in the second session
    std::vector<uint32_t> statuses;
    bool unpairedInSecondSession = false;
    std::vector<std::optional<QString>> handlerCalls{};
    int sleeps = 0;

    friend void PrintTo(const IconFailureCase &c, std::ostream *os) { *os << c.name; }
};

class IconSessionFailure : public USBProvider, public ::testing::WithParamInterface<IconFailureCase> {};

// The fake calls the hook for its operations by name. The lookup comes after the first session's
// pairing check, so that session goes through and the second one finds the device unpaired.
void forgetPairingOnLookup(const char *op, md_device_ref device, void *)
{
    if (std::strcmp(op, "lookupApplications") == 0)
        fakemd_set_paired(device, 0);
}

TEST_P(IconSessionFailure, LeavesTheAppsUnplacedWithoutAnError)
{
    const IconFailureCase &c = GetParam();
    // A usable reply is in place, so an app without a location is due to the scripted failure and
    // not to an empty icon state.
    setIconReply(pl::array({pl::array({pl::text("com.example.notes")})}));
    // The time-out case scripts a single pending status but expects 60 waits, so it relies on the
    // fake to go on giving the last status.
    ASSERT_EQ(fakemd_script(device, c.op.c_str(), c.statuses.data(), c.statuses.size()), 0);
    if (c.unpairedInSecondSession)
        fakemd_set_hook(forgetPairingOnLookup, nullptr);

    const QList<InstalledApp> apps = runTask(provider->apps(false));
    fakemd_set_hook(nullptr, nullptr);

    EXPECT_EQ(bundleIDs(apps), (std::vector<QString>{"com.example.alpha", "com.example.notes"}));
    // No location at all means that the icon state could not be read. An app that a readable state
    // does not mention gets appLibrary() instead.
    for (const InstalledApp &app : apps)
        EXPECT_EQ(app.homeScreen, std::nullopt) << app.bundleID.toStdString();
    EXPECT_EQ(recorder->calls(), c.handlerCalls);
    EXPECT_EQ(recorder->sleeps, c.sleeps);
    // The failed session must be closed as well, whichever step broke it.
    EXPECT_EQ(frameworkCalls().back(), std::string("disconnect(") + udid + ")@other");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IconSessionFailure,
    ::testing::Values(IconFailureCase{"service start fails", "startService", {serviceFailed}},
                      IconFailureCase{"receive fails", "receive", {serviceFailed}},
                      IconFailureCase{"Trust refused in the second session", "pair", {denied}, true,
                                      {prompt(), std::nullopt}},
                      IconFailureCase{"Trust times out in the second session", "pair", {pending}, true,
                                      {prompt(), std::nullopt}, 60}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(USBProvider, AFailedLookupIsThrownAndEndsTheRead)
{
    const uint32_t status = 0xe8000019;
    fakemd_set_error_info(status, "kAMDNotFoundError", "The requested item was not found.");
    // The lookup belongs to the first session, where a failure ends the whole read with an error,
    // unlike one in the icon session.
    ASSERT_EQ(fakemd_script(device, "lookup", &status, 1), 0);

    try {
        runTask(provider->apps(false));
        ADD_FAILURE() << "nothing was thrown";
    } catch (const MobileDeviceError &error) {
        EXPECT_EQ(error.code, status);
        EXPECT_EQ(error.userMessage(), "The requested item was not found.");
    }
    // No service start in the log means that the icon session was not attempted after the error.
    EXPECT_TRUE(FakeMobileDeviceScope::callLog("secureStartService").empty());
    EXPECT_EQ(frameworkCalls().back(), std::string("disconnect(") + udid + ")@other");
}

TEST_F(USBProvider, ALookupResultThatIsNotADictionaryReadsAsNoApps)
{
    // No value, an array and a string. The array holds a valid dictionary, which must not be
    // unwrapped and read.
    for (const PlistValue &raw : {PlistValue(), pl::array({mixedApps()}), pl::text("busy")}) {
        const OwnedValue value(valueFromPlist(raw));
        fakemd_set_lookup_raw(device, value.get());
        EXPECT_TRUE(runTask(provider->apps(true)).isEmpty()) << raw.typeName();
        EXPECT_TRUE(runTask(provider->sizes({QStringLiteral("com.example.notes")})).isEmpty()) << raw.typeName();
    }
}

TEST_F(USBProvider, AnUnpairedDeviceIsAskedForTrustOnceThroughTheCurrentHandler)
{
    auto replacement = std::make_shared<Recorder>();
    // Only the status handler is replaced. The pairing sleep still reports to the fixture's
    // recorder, which is why the waits are counted there further down.
    provider->setStatusHandler([replacement](std::optional<QString> text) {
        std::lock_guard lock(replacement->mutex);
        replacement->handlerCalls.push_back(std::move(text));
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            replacement->handlerOnMainThread = true;
    });
    fakemd_set_paired(device, 0);
    // The first two answers each cost a wait and the third succeeds: three pair calls, two waits,
    // and one prompt that is shown and then cleared.
    const uint32_t statuses[] = {pending, pending, 0};
    ASSERT_EQ(fakemd_script(device, "pair", statuses, 3), 0);

    EXPECT_EQ(runTask(provider->apps(false)).size(), 2);

    EXPECT_EQ(replacement->calls(), (std::vector<std::optional<QString>>{prompt(), std::nullopt}));
    // The handler runs on the device thread, so one that touches the user interface has to move to
    // the main thread itself.
    EXPECT_FALSE(replacement->handlerOnMainThread);
    EXPECT_TRUE(recorder->calls().empty());
    EXPECT_EQ(recorder->sleeps, 2);
    EXPECT_EQ(FakeMobileDeviceScope::callLog("pair").size(), 3u);
    // One check for each session: the second finds the device paired and does not ask again.
    EXPECT_EQ(FakeMobileDeviceScope::callLog("isPaired").size(), 2u);
}

TEST_F(USBProvider, NoSizesAskedForMeansNoContactWithTheDevice)
{
    // With the device unpaired, opening a session would bring up the Trust prompt and show in the
    // handler calls.
    fakemd_set_paired(device, 0);
    // The log already holds the fixture's retain, so the test compares sizes instead of expecting
    // an empty log.
    const size_t before = FakeMobileDeviceScope::callLog().size();

    EXPECT_TRUE(runTask(provider->sizes({})).isEmpty());

    EXPECT_EQ(FakeMobileDeviceScope::callLog().size(), before);
    EXPECT_TRUE(recorder->calls().empty());
}

TEST_F(USBProvider, SizesAskForTheThreeAttributesOfTheGivenApps)
{
    const QHash<QString, AppSizes> sizes = runTask(provider->sizes(
        {QStringLiteral("com.example.notes"), QStringLiteral("com.apple.mobilesafari"), QStringLiteral("com.gone")}));

    // The unknown com.gone has no entry at all, and a size the device does not report stays
    // nullopt instead of 0. Safari is measured although it is a system app.
    const QHash<QString, AppSizes> expected{{QStringLiteral("com.example.notes"), AppSizes{4096, std::nullopt}},
                                            {QStringLiteral("com.apple.mobilesafari"), AppSizes{std::nullopt, 77}}};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(lastLookupOptions(),
              (QVariantMap{{QStringLiteral("ReturnAttributes"),
                            QVariantList{QStringLiteral("CFBundleIdentifier"), QStringLiteral("StaticDiskUsage"),
                                         QStringLiteral("DynamicDiskUsage")}},
                           {QStringLiteral("ShowPlaceholders"), pl::boolean(true)},
                           {QStringLiteral("BundleIDs"),
                            QVariantList{QStringLiteral("com.example.notes"), QStringLiteral("com.apple.mobilesafari"),
                                         QStringLiteral("com.gone")}}}));
}

TEST_F(USBProvider, SizesThrowTheSessionsError)
{
    const uint32_t status = 0xe800000b;
    ASSERT_EQ(fakemd_script(device, "connect", &status, 1), 0);
    EXPECT_THROW(runTask(provider->sizes({QStringLiteral("com.example.notes")})), MobileDeviceError);
}

struct DeleteCase {
    std::string name;
    uint32_t status;
    std::optional<QString> userMessage; // nullopt: succeeds

    friend void PrintTo(const DeleteCase &c, std::ostream *os) { *os << c.name; }
};

class DeleteApp : public USBProvider, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteApp, UninstallsInsideOneSession)
{
    const DeleteCase &c = GetParam();
    fakemd_set_uninstall_status(device, "com.example.notes", c.status);

    // Stays nullopt when nothing is thrown, so one comparison serves both the successful and the
    // refused removal.
    std::optional<QString> thrown;
    try {
        runTask(provider->deleteApp(QStringLiteral("com.example.notes")));
    } catch (const MobileDeviceError &error) {
        EXPECT_EQ(error.code, c.status);
        thrown = error.userMessage();
    }

    EXPECT_EQ(thrown, c.userMessage);
    // The fake notes the request even when it refuses it, so the list is the same in both cases.
    EXPECT_EQ(FakeMobileDeviceScope::uninstalled(device), std::vector<std::string>{"com.example.notes"});
    const std::vector<std::string> calls = frameworkCalls();
    // Stopping the session and disconnecting must follow the uninstall even when it fails.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              onDeviceThread({"secureUninstall", "stopSession", "disconnect"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteApp,
    ::testing::Values(DeleteCase{"removed", 0, std::nullopt},
                      DeleteCase{"removal prohibited", 0xe8000098,
                                 QStringLiteral("iOS does not allow removing this app.")}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(USBProvider, AnOperationOutlivesItsProvider)
{
    QCoro::Task<QList<InstalledApp>> task = provider->apps(false);
    // The task must hold its own share of the handle, because the provider is gone before runTask
    // drives it to the end.
    provider.reset();

    EXPECT_EQ(runTask(std::move(task)).size(), 2);
    EXPECT_TRUE(spinUntil([this] { return retained.expired(); }));
    // Only the framework's own reference is left; TearDown skips its check because the provider is
    // already reset.
    EXPECT_EQ(fakemd_refcount(device), 1);
}

} // namespace
