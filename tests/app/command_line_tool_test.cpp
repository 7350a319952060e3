// The command-line tool in-process: a registry over the fake framework
// loaded into the test (or over an unavailable framework), the simulator
// tool answered by a recording runner, 1 ms pauses that count themselves,
// and both output streams captured.
#include "case_name.h"
#include "command_line_tool.h"
#include "device_registry.h"
#include "fake_connect_gate.h"
#include "fake_mobile_device_scope.h"
#include "json_encoder.h"
#include "device_queue.h"
#include "md_values.h"
#include "recording_runner.h"
#include "run_task.h"
#include "spin_until.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <stdexcept>

using namespace brindlecap;
using namespace brindlecap::test;
using namespace std::chrono_literals;

namespace {

// Set in the fake both as the status an uninstall returns and as the key of the error's name and
// text, so the expected lines spell it out as 0xe8000098.
constexpr uint32_t refusedCode = 0xe8000098;

// Shared by the fixture and the pause function given to the tool, so a test can read how often the
// tool waited and act at a chosen pause. The hook may be set after makeTool, since both sides hold
// the same object.
struct PauseLog {
    int count = 0;
    std::function<void(int)> afterPause; // called with the count, as the pause ends
};

// The log is taken by value because a coroutine copies its parameters into its frame, which keeps
// the log alive across the suspension. The hook runs before the awaiting tool resumes, so whatever
// it waits for has happened by the time the tool looks again.
QCoro::Task<void> briefPause(std::shared_ptr<PauseLog> log)
{
    ++log->count;
    co_await QCoro::sleepFor(1ms);
    if (log->afterPause)
        log->afterPause(log->count);
}

using ConnectGate = brindlecap::test::FakeConnectGate;

QString xcrun()
{
    return SimulatorTools{}.xcrun;
}

// Uses EXPECT because ASSERT needs a function that returns void. Bad input therefore yields an
// empty array, and callers that index into the result check its size first.
QJsonArray parsedArray(const QByteArray &output)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << output.toStdString();
    EXPECT_TRUE(document.isArray()) << output.toStdString();
    return document.array();
}

// Public, so that the rows of the failure table can set it up.
class Tool : public ::testing::Test
{
public:
    // What the simulator tool knows: booted simulators, their app lists
    // (JSON, as plutil would hand it on) and the du answers in kB.
    QList<std::pair<QString, QString>> booted; // UDID, name
    // A UDID without an entry makes listapps fail.
    std::map<QString, QByteArray> appLists;
    // Keyed by the folder's path; a path without an entry makes du exit with 1.
    std::map<QString, qint64> duTable;
    // Asked before the standard answers; nullopt lets a call fall through to them, so a test
    // replaces only the calls it cares about.
    std::function<std::optional<ToolReply>(const RecordedCall &)> override;

    // Plays plutil, du and simctl at once. It reads the fixture's members at the moment of the
    // call, so a test can fill them before or after makeTool. The executables are told apart
    // before the simctl subcommands, because du has a path where simctl has its subcommand.
    ToolReply reply(const RecordedCall &call)
    {
        if (override) {
            if (std::optional<ToolReply> replaced = override(call))
                return *replaced;
        }
        const QStringList &args = call.arguments;
        // The app lists are JSON already, so the conversion hands its input back unchanged.
        if (call.executable.endsWith("/plutil"))
            return ToolReply::output(call.stdinData.value_or(QByteArray()));
        if (call.executable.endsWith("/du")) {
            const auto found = duTable.find(args.value(1));
            if (found == duTable.end())
                return ToolReply::failing(1, "du: cannot access");
            return ToolReply::output(QByteArray::number(found->second) + '\t' + args.value(1).toUtf8() + '\n');
        }
        if (args == QStringList{"simctl", "list", "devices", "-j"})
            return ToolReply::output(listing());
        if (args.value(1) == "listapps") {
            const auto found = appLists.find(args.value(2));
            return found == appLists.end() ? ToolReply::failing(1, "Invalid device") : ToolReply::output(found->second);
        }
        return ToolReply{}; // uninstall succeeds
    }

    // Builds the JSON of simctl's device list. The Shutdown simulator OFF is in every reply, so it
    // would show up in a result if the state were ignored. The runtime key ending in iOS-17-2 is
    // what comes out as iOS 17.2.
    QByteArray listing() const
    {
        QJsonArray devices;
        for (const auto &[udid, name] : booted)
            devices.append(QJsonObject{{"udid", udid}, {"name", name}, {"state", "Booted"},
                                       {"dataPath", "/nonexistent/" + udid}});
        devices.append(QJsonObject{{"udid", "OFF"}, {"name", "Off"}, {"state", "Shutdown"}});
        const QJsonObject runtimes{{"com.apple.CoreSimulator.SimRuntime.iOS-17-2", devices}};
        return QJsonDocument(QJsonObject{{"devices", runtimes}}).toJson();
    }

    int callsOf(const QString &subcommand) const
    {
        int count = 0;
        for (const RecordedCall &call : runner.calls())
            count += call.arguments.value(1) == subcommand ? 1 : 0;
        return count;
    }

    // Builds the registry and the tool over it, so it comes before attach and run. With false the
    // registry gets a load error instead of the framework, which leaves no USB devices to wait for
    // and lets simulator tests run without pauses.
    void makeTool(bool usbAvailable = true)
    {
        MobileDeviceLoadResult load = QStringLiteral("MobileDevice.framework could not be loaded: absent");
        if (usbAvailable)
            load = md;
        registry = std::make_shared<DeviceRegistry>(load, runner.tools(), 50ms);
        auto log = pauses;
        tool = std::make_unique<CommandLineTool>(
            registry, runner.tools(), [log] { return briefPause(log); },
            [this](const QByteArray &bytes) { out += bytes; }, [this](const QByteArray &bytes) { err += bytes; });
    }

    // Only creates the device in the fake and sets the values that identification reads; the
    // registry hears of it in attach. Statuses and apps are set between the two, before the device
    // thread can ask for them.
    md_device_ref addUSB(const char *udid, const QString &name, const QString &version = "17.2",
                         const QString &productType = "iPhone15,2")
    {
        md_device_ref device = fakemd_add_device(udid, 1);
        for (const auto &[key, value] : {std::pair{"DeviceName", name}, std::pair{"ProductVersion", version},
                                         std::pair{"ProductType", productType}}) {
            const OwnedValue owned(valueFromPlist(value));
            fakemd_set_value(device, key, owned.get());
        }
        return device;
    }

    // Attached from a framework thread, as the real one does: the watcher
    // takes it up on the main thread's event loop, during the tool's wait.
    void attach(md_device_ref device)
    {
        registry->start();
        ASSERT_EQ(fakemd_notify(device, 1, 1), 0);
    }

    // An identification still running when the test ends would reach the
    // fake after the scope has checked it.
    void waitIdentified(const QString &udid)
    {
        spinUntil([&] { return registry->usb()->entries().value(udid).identified; });
    }

    int run(CLICommand command) { return runTask(tool->run(std::move(command))); }

    // A finished device operation may drop its device reference on the
    // device thread just after the caller has resumed; once a later block
    // has run there, every earlier one is gone.
    void TearDown() override
    {
        auto nothing = [] {};
        runTask(MobileDevice::queue().run(std::move(nothing)));
    }

    // Declared ahead of everything that uses the fake, so that it is destroyed after the tool, the
    // registry and the framework have let go of their devices.
    FakeMobileDeviceScope scope;
    std::shared_ptr<const MobileDevice> md = MobileDevice::load(QStringLiteral(FAKE_MD_PATH));
    RecordingRunner runner{[this](const RecordedCall &call) { return reply(call); }};
    std::shared_ptr<PauseLog> pauses = std::make_shared<PauseLog>();
    QByteArray out;
    QByteArray err;
    std::shared_ptr<DeviceRegistry> registry;
    std::unique_ptr<CommandLineTool> tool;
};

// --- connect: the wait for the named device -------------------------------------

enum class Named { none, bootedSimulator, identifiedUSB, absent };

// One row: what is asked for, how many pauses connect may take and whether it ends with a
// provider. The bounds differ only where the device thread decides the moment.
struct WaitCase {
    std::string name;
    bool usbAvailable;
    Named named;
    int minPauses;
    int maxPauses;
    bool provider;

    friend void PrintTo(const WaitCase &c, std::ostream *os) { *os << c.name; }
};

class Wait : public Tool, public ::testing::WithParamInterface<WaitCase> {};

// A named device ends the wait as soon as connect finds it; otherwise the attempts run out.
// Without USB no device can newly turn up, so connect gives up at once. The simulators are in the
// result either way.
TEST_P(Wait, PausesUntilTheDeviceIsThere)
{
    const WaitCase &c = GetParam();
    booted = {{"S1", "iPhone 15"}};
    makeTool(c.usbAvailable);
    if (c.usbAvailable && c.named == Named::identifiedUSB) {
        attach(addUSB("U1", "Phone"));
        // However slow the device thread is, the identification arrives
        // during the first pause at the latest.
        pauses->afterPause = [this](int count) {
            // Holding the first pause open until the device is identified caps the count at 1,
            // because the next look finds it.
            if (count == 1)
                waitIdentified("U1");
        };
    }

    std::optional<QString> id;
    switch (c.named) {
    case Named::none: break;
    case Named::bootedSimulator: id = "S1"; break;
    case Named::identifiedUSB: id = "U1"; break;
    case Named::absent: id = "OFF"; break; // listed by the tool, but not booted
    }
    const CommandLineTool::Connection connection = runTask(tool->connect(id));

    EXPECT_GE(pauses->count, c.minPauses);
    EXPECT_LE(pauses->count, c.maxPauses);
    EXPECT_EQ(connection.provider != nullptr, c.provider);
    EXPECT_TRUE(connection.devices.contains(DeviceDescriptor{"S1", "iPhone 15", DeviceKind::simulator, "iOS 17.2",
                                                             "Simulator"}));
    EXPECT_TRUE(err.isEmpty() && out.isEmpty());
}

// With USB, 15 pauses are the whole wait, spent when no id is given or the id never appears. A
// booted simulator is found at the first look, so it costs none.
INSTANTIATE_TEST_SUITE_P(
    CommandLineTool, Wait,
    ::testing::Values(WaitCase{"USB, no id: the full wait", true, Named::none, 15, 15, false},
                      WaitCase{"USB, booted simulator: no wait", true, Named::bootedSimulator, 0, 0, true},
                      // Identification may finish while the simulator list is parsed, off the main thread.
                      WaitCase{"USB, device identified before the wait ends", true, Named::identifiedUSB, 0, 1, true},
                      WaitCase{"USB, absent id: the full wait", true, Named::absent, 15, 15, false},
                      WaitCase{"no USB, no id", false, Named::none, 0, 0, false},
                      WaitCase{"no USB, booted simulator", false, Named::bootedSimulator, 0, 0, true},
                      WaitCase{"no USB, USB id", false, Named::identifiedUSB, 0, 0, false},
                      WaitCase{"no USB, absent id", false, Named::absent, 0, 0, false}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// A simulator tool that cannot start is not an error for the device list: the USB device is still
// printed, the status is 0 and standard error stays empty.
TEST_F(Tool, AFailingSimulatorToolLeavesTheListAndAddsNothing)
{
    override = [](const RecordedCall &call) -> std::optional<ToolReply> {
        if (call.arguments.value(1) == "list")
            return ToolReply::notStarted();
        return std::nullopt;
    };
    makeTool();
    md_device_ref phone = addUSB("U1", "Phone");
    attach(phone);
    waitIdentified("U1");

    EXPECT_EQ(run(CLICommand{CLICommand::ListDevices{}}), 0);

    const QJsonArray listed = parsedArray(out);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(DeviceDescriptor::fromJson(listed[0]),
              (DeviceDescriptor{"U1", "Phone", DeviceKind::usb, "iOS 17.2", "iPhone15,2"}));
    EXPECT_EQ(err, "");
}

// --- listDevices ----------------------------------------------------------------

TEST_F(Tool, ListDevicesPrintsUSBDevicesByNameThenSimulatorsAsOneJSONLine)
{
    booted = {{"S1", "iPhone 15"}};
    makeTool();
    attach(addUSB("u-alpha", "alpha"));
    attach(addUSB("u-zed", "Zed", "17.1", "iPad13,1"));
    // The pauses last 1 ms, so a loaded machine could end the wait before the
    // device thread has named both devices; the order under test needs the names.
    waitIdentified("u-alpha");
    waitIdentified("u-zed");

    EXPECT_EQ(run(CLICommand{CLICommand::ListDevices{}}), 0);

    // No id is named, so there is no device whose arrival could end the wait: it runs to its end
    // though both devices are known already.
    EXPECT_EQ(pauses->count, 15);
    EXPECT_TRUE(out.endsWith("]\n") && !out.endsWith("\n\n")) << out.toStdString();
    const QJsonArray listed = parsedArray(out);
    ASSERT_EQ(listed.size(), 3);
    // Names compare by character code: Z (0x5A) comes before a (0x61), so Zed precedes alpha,
    // though the devices were attached the other way round. The iPad product type turns the system
    // name into iPadOS.
    EXPECT_EQ(DeviceDescriptor::fromJson(listed[0]),
              (DeviceDescriptor{"u-zed", "Zed", DeviceKind::usb, "iPadOS 17.1", "iPad13,1"}));
    EXPECT_EQ(DeviceDescriptor::fromJson(listed[1]).id, "u-alpha");
    EXPECT_EQ(DeviceDescriptor::fromJson(listed[2]).id, "S1");
    EXPECT_EQ(err, "");
}

// --- a device attached but not identified within the wait -----------------------

TEST_F(Tool, AnUnidentifiedDeviceIsListedAsDevice)
{
    // Has to exist before attach, because identification can begin on the device thread as soon as
    // the device is announced.
    ConnectGate gate;
    makeTool();
    attach(addUSB("U1", "Phone"));

    EXPECT_EQ(run(CLICommand{CLICommand::ListDevices{}}), 0);

    const QJsonArray listed = parsedArray(out);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(DeviceDescriptor::fromJson(listed[0]), (DeviceDescriptor{"U1", "Device", DeviceKind::usb, "", ""}));
    // Identification is blocked until the gate opens, so the wait that follows could not end in
    // the other order.
    gate.open();
    waitIdentified("U1");
}

// The uninstall needs the device queue, which the held identification occupies, so it can run only
// after the gate opens. Opened earlier, the device could be identified during the wait and the
// test would miss its case; left closed, the run would not end.
TEST_F(Tool, AnUnidentifiedDeviceCanStillBeDeletedFrom)
{
    ConnectGate gate;
    makeTool();
    md_device_ref phone = addUSB("U1", "Phone");
    attach(phone);
    // Identification holds the device queue; it may go on once the wait is
    // over and the provider has been made.
    pauses->afterPause = [&gate](int count) {
        // An attached but unidentified device does not end the wait, so every pause is used and
        // the count reaches waitAttempts.
        if (count == CommandLineTool::waitAttempts)
            gate.open();
    };

    EXPECT_EQ(run(CLICommand{CLICommand::Delete{"U1", "com.x"}}), 0);

    // The device still had no name when the provider was made, hence Device and not Phone.
    EXPECT_EQ(out, "Uninstalled com.x from Device\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(FakeMobileDeviceScope::uninstalled(phone), std::vector<std::string>{"com.x"});
    waitIdentified("U1");
}

// --- list -----------------------------------------------------------------------

class ListApps : public Tool
{
protected:
    QTemporaryDir files;

    QString folder(const QString &name)
    {
        QDir(files.path()).mkpath(name);
        return files.filePath(name);
    }
};

// Having no apps is still a result: the output is an empty array and one line break, not silence.
TEST_F(ListApps, AnEmptyListStillAsksForSizes)
{
    booted = {{"S1", "iPhone 15"}};
    appLists["S1"] = "{}";
    makeTool(false);

    EXPECT_EQ(run(CLICommand{CLICommand::List{"S1", false}}), 0);

    EXPECT_EQ(callsOf("listapps"), 2) << "one for the apps, one for their sizes";
    EXPECT_EQ(parsedArray(out), QJsonArray());
    EXPECT_TRUE(out.endsWith("\n") && !out.endsWith("\n\n"));
    EXPECT_EQ(err, "");
}

// A du failure for one app costs only that app its sizes. Beta is printed without the sizes key
// rather than with zeros, and the status stays 0.
TEST_F(ListApps, OnlyMeasuredAppsGetSizes)
{
    const QString measured = folder("A.app");
    const QString unmeasured = folder("B.app");
    booted = {{"S1", "iPhone 15"}};
    appLists["S1"] = QJsonDocument(QJsonObject{
                                       {"com.a", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "Alpha"},
                                                             {"Path", measured}}},
                                       {"com.b", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "Beta"},
                                                             {"Path", unmeasured}}},
                                       {"com.apple.s", QJsonObject{{"ApplicationType", "System"},
                                                                   {"CFBundleName", "Settings"}}},
                                   })
                         .toJson();
    duTable[measured] = 12;
    makeTool(false);

    EXPECT_EQ(run(CLICommand{CLICommand::List{"S1", false}}), 0);

    const QJsonArray apps = parsedArray(out);
    ASSERT_EQ(apps.size(), 2) << "no system apps without --system";
    EXPECT_EQ(InstalledApp::fromJson(apps[0]).bundleID, "com.a");
    // du answers in kilobytes and sizes are kept in bytes: 12 becomes 12 * 1024 = 12288. The
    // second size is unset, not zero.
    EXPECT_EQ(InstalledApp::fromJson(apps[0]).sizes, (AppSizes{12 * 1024, std::nullopt}));
    EXPECT_EQ(InstalledApp::fromJson(apps[1]).bundleID, "com.b");
    EXPECT_FALSE(apps[1].toObject().contains("sizes"));
    EXPECT_EQ(err, "");
}

// The sizes come from a second listapps call, made before anything is printed. When it fails, the
// apps already read are held back too, so standard output gets the whole array or nothing.
TEST_F(ListApps, AFailedSizesCallPrintsNoApps)
{
    booted = {{"S1", "iPhone 15"}};
    appLists["S1"] = R"({"com.a":{"ApplicationType":"User","CFBundleName":"Alpha"}})";
    int listings = 0;
    override = [&listings](const RecordedCall &call) -> std::optional<ToolReply> {
        if (call.arguments.value(1) == "listapps" && ++listings == 2)
            return ToolReply::failing(5, "gone\n");
        return std::nullopt;
    };
    makeTool(false);

    EXPECT_EQ(run(CLICommand{CLICommand::List{"S1", true}}), 1);

    EXPECT_EQ(out, "");
    // The tool's text ends in a line break of its own, yet the message has just one.
    EXPECT_EQ(err, xcrun() + " simctl listapps S1 failed (5): gone\n");
}

// The sizes 100 and 7 pass through unscaled, unlike du's answers. The test does not wait for
// identification itself; the tool's own wait for U1 covers it.
TEST_F(ListApps, USBAppsTakeTheirSizesFromTheSizeRead)
{
    makeTool();
    md_device_ref phone = addUSB("U1", "Phone");
    const OwnedValue records(valueFromPlist(QVariantMap{
        {"com.a", QVariantMap{{"CFBundleIdentifier", "com.a"}, {"ApplicationType", "User"},
                              {"CFBundleDisplayName", "Alpha"}, {"StaticDiskUsage", qint64(100)},
                              {"DynamicDiskUsage", qint64(7)}}},
    }));
    fakemd_set_apps(phone, records.get());
    attach(phone);

    EXPECT_EQ(run(CLICommand{CLICommand::List{"U1", false}}), 0);

    const QJsonArray apps = parsedArray(out);
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(InstalledApp::fromJson(apps[0]).sizes, (AppSizes{100, 7}));
    EXPECT_EQ(err, "");
}

// --- failures: one line on standard error, status 1 ------------------------------

struct FailureCase {
    std::string name;
    // Called with the running test's fixture, because the rows are built before any fixture
    // exists.
    std::function<void(Tool &)> setUp;
    CLICommand command;
    QString expected; // the whole of standard error

    friend void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }
};

class Failure : public Tool, public ::testing::WithParamInterface<FailureCase> {};

struct FailureSetUp {
    // Only com.b is refused. A null name puts the code in the name's place, and a null text drops
    // the colon and what would follow.
    static void refusingUSB(Tool &tool, const char *name, const char *text)
    {
        tool.makeTool();
        md_device_ref phone = tool.addUSB("U1", "Phone");
        fakemd_set_uninstall_status(phone, "com.b", refusedCode);
        fakemd_set_error_info(refusedCode, name, text);
        tool.attach(phone);
    }
    // Runs without USB, so an unknown id fails at once. An empty override leaves all the standard
    // replies in place.
    static void simulator(Tool &tool, std::function<std::optional<ToolReply>(const RecordedCall &)> override)
    {
        tool.booted = {{"S1", "iPhone 15"}};
        tool.override = std::move(override);
        tool.makeTool(false);
    }
};

// The rows share one way out, whatever went wrong: status 1, nothing on standard output, and the
// description with a single line break on standard error.
TEST_P(Failure, WritesTheErrorsDescriptionAsOneLine)
{
    const FailureCase &c = GetParam();
    c.setUp(*this);

    EXPECT_EQ(run(c.command), 1);

    EXPECT_EQ(QString::fromUtf8(err), c.expected);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(err.contains("iOS does not allow")) << "the friendly message is for the window";
    // Matters for the row with -x, where the uninstall is refused before the runner is asked. The
    // other rows never form this call.
    EXPECT_FALSE(runner.calls().contains(RecordedCall{xcrun(), {"simctl", "uninstall", "S1", "-x"}, std::nullopt}));
}


// The rows cover errors from the framework and the simulator tool, a plain exception, and requests
// the tool turns down itself. An error without a name prints its code twice, as 0xe8000098
// (0xe8000098), and an empty stderr leaves nothing after the colon and space.
INSTANTIATE_TEST_SUITE_P(
    CommandLineTool, Failure,
    ::testing::Values(
        FailureCase{"named framework error with text",
                    [](Tool &t) { FailureSetUp::refusingUSB(t, "kFakeRefused", "refused"); },
                    CLICommand{CLICommand::Delete{"U1", "com.b"}}, "kFakeRefused (0xe8000098): refused\n"},
        FailureCase{"unnamed framework error without text",
                    [](Tool &t) { FailureSetUp::refusingUSB(t, nullptr, nullptr); },
                    CLICommand{CLICommand::Delete{"U1", "com.b"}}, "0xe8000098 (0xe8000098)\n"},
        FailureCase{"tool failure with empty stderr",
                    [](Tool &t) {
                        // Only uninstall fails; the device list still answers, so the tool gets
                        // past connecting.
                        FailureSetUp::simulator(t, [](const RecordedCall &call) -> std::optional<ToolReply> {
                            if (call.arguments.value(1) == "uninstall")
                                return ToolReply::failing(3);
                            return std::nullopt;
                        });
                    },
                    CLICommand{CLICommand::Delete{"S1", "com.a"}},
                    xcrun() + " simctl uninstall S1 com.a failed (3): \n"},
        FailureCase{"an exception of another kind",
                    [](Tool &t) {
                        FailureSetUp::simulator(t, [](const RecordedCall &call) -> std::optional<ToolReply> {
                            if (call.arguments.value(1) == "uninstall")
                                throw std::runtime_error("the disk is on fire");
                            return std::nullopt;
                        });
                    },
                    CLICommand{CLICommand::Delete{"S1", "com.a"}}, "the disk is on fire\n"},
        FailureCase{"a bundle ID the tool would take for an option",
                    [](Tool &t) { FailureSetUp::simulator(t, {}); }, CLICommand{CLICommand::Delete{"S1", "-x"}},
                    "Refusing to run " + xcrun() + " simctl uninstall S1 -x: an argument begins with \"-\"\n"},
        FailureCase{"no such device", [](Tool &t) { FailureSetUp::simulator(t, {}); },
                    CLICommand{CLICommand::List{"nope", true}}, "No such device: nope\n"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- identifiers that are not as typed: refused before connecting ------------------

struct UnreadableCase {
    std::string name;
    CLICommand command;
    QString expected; // the whole of standard error

    friend void PrintTo(const UnreadableCase &c, std::ostream *os) { *os << c.name; }
};

class Unreadable : public Tool, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(Unreadable, IsRefusedBeforeAnyDeviceWait)
{
    // USB can be watched, so looking for an absent device would pause 15 times.
    booted = {{"S1", "iPhone 15"}};
    makeTool();

    EXPECT_EQ(run(GetParam().command), 1);

    EXPECT_EQ(QString::fromUtf8(err), GetParam().expected);
    EXPECT_EQ(out, "");
    EXPECT_EQ(pauses->count, 0);
    EXPECT_TRUE(runner.calls().isEmpty()) << "not even the simulator list is read";
}

// U+FFFD is what decoding puts in place of bytes that are not valid UTF-8, so an argument holding
// it no longer names what was typed. The bundle ID row uses a booted simulator, which shows that
// the refusal does not depend on the device being missing.
INSTANTIATE_TEST_SUITE_P(
    CommandLineTool, Unreadable,
    ::testing::Values(
        UnreadableCase{"list, device ID", CLICommand{CLICommand::List{QStringLiteral("S\uFFFD"), false}},
                       QStringLiteral("Not a valid UTF-8 device ID: S\uFFFD\n")},
        UnreadableCase{"delete, device ID", CLICommand{CLICommand::Delete{QStringLiteral("S\uFFFD"), "com.a"}},
                       QStringLiteral("Not a valid UTF-8 device ID: S\uFFFD\n")},
        UnreadableCase{"delete, bundle ID of a booted simulator",
                       CLICommand{CLICommand::Delete{"S1", QStringLiteral("com.\uFFFD")}},
                       QStringLiteral("Not a valid UTF-8 bundle ID: com.\uFFFD\n")},
        UnreadableCase{"dump, device ID", CLICommand{CLICommand::Dump{QStringLiteral("S\uFFFD"), "out.json"}},
                       QStringLiteral("Not a valid UTF-8 device ID: S\uFFFD\n")}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- dump -----------------------------------------------------------------------

TEST_F(Tool, DumpWritesTheRecordsWithoutSizesOrLineBreakInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.json");
    {
        // The inner scope closes the old file before the tool opens the same path.
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        // Longer than the JSON to be written, so a write without truncation would leave x at the
        // end.
        existing.write(QByteArray(4096, 'x'));
    }
    booted = {{"S1", "iPhone 15"}};
    appLists["S1"] = R"({"com.a":{"ApplicationType":"User","CFBundleName":"Alpha"},
                         "com.apple.s":{"ApplicationType":"System","CFBundleName":"Settings"}})";
    makeTool(false);

    EXPECT_EQ(run(CLICommand{CLICommand::Dump{"S1", path}}), 0);

    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.endsWith(']')) << "replaced, not overwritten in part, and no line break";
    const QJsonArray apps = parsedArray(bytes);
    ASSERT_EQ(apps.size(), 2) << "system apps included";
    // One call for the records and none for sizes, unlike list.
    EXPECT_EQ(callsOf("listapps"), 1);
    EXPECT_EQ(out, "Wrote 2 apps to " + path.toUtf8() + "\n");
    EXPECT_EQ(err, "");
}

// The missing folder is not created for the user. The reason after the path is left open, so only
// the start of the message and its single line break are checked.
TEST_F(Tool, DumpIntoAMissingFolderFailsWithTheWriteError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/out.json");
    booted = {{"S1", "iPhone 15"}};
    appLists["S1"] = "{}";
    makeTool(false);

    EXPECT_EQ(run(CLICommand{CLICommand::Dump{"S1", path}}), 1);

    EXPECT_TRUE(err.startsWith("Could not write to " + path.toUtf8() + ": ")) << err.toStdString();
    EXPECT_TRUE(err.endsWith("\n") && err.count('\n') == 1) << err.toStdString();
    EXPECT_EQ(out, "");
}

} // namespace
