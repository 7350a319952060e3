/*
 * Tests the Simctl functions that run simctl commands and turn their output into values. The first
 * group gives each function a RecordingRunner with fixed replies and checks the exact command
 * lines, the way output passes from one tool to the next, and which error type reaches the caller.
 * The rest call parseBootedDevices and runtimeName directly with tables of input, since these need
 * no tool. Together they fix the rules that the list is decoded strictly, then filtered to booted
 * devices and sorted by name.
 */
#include "simctl.h"

#include "case_name.h"
#include "qt_print.h"
#include "decoding_error.h"
#include "held_background_pool.h"
#include "invalid_tool_argument.h"
#include "recording_runner.h"
#include "run_task.h"
#include "spin_until.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::RecordedCall;
using brindlecap::test::RecordingRunner;
using brindlecap::test::runTask;
using brindlecap::test::ToolReply;

namespace {

const QString xcrun = QStringLiteral("/usr/bin/xcrun");
const QString plutil = QStringLiteral("/usr/bin/plutil");

// The whole path is covered here: one command, then its JSON decoded into a device whose runtime
// key ending in "iOS-17-2" reads "iOS 17.2".
TEST(Simctl, BootedDevicesRunsTheListCommandAndParsesItsOutput)
{
    RecordingRunner runner([](const RecordedCall &) {
        return ToolReply::output(R"({"devices":{"com.apple.CoreSimulator.SimRuntime.iOS-17-2":[
            {"udid":"U1","name":"iPhone 15","state":"Booted","dataPath":"/sim/U1/data"}]}})");
    });
    const auto devices = runTask(Simctl::bootedDevices(runner.tools()));

    EXPECT_EQ(runner.calls(),
              (QList<RecordedCall>{{xcrun, {"simctl", "list", "devices", "-j"}, std::nullopt}}));
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0], (SimulatorDevice{"U1", "iPhone 15", "iOS 17.2", "Booted", QUrl::fromLocalFile("/sim/U1/data")}));
}

// Holding the pool shows where the parsing happens: as long as it is held, the task must not
// finish. The bad row checks that a DecodingError thrown on the pool reaches the awaiting caller
// with its type intact.
TEST(Simctl, BootedDevicesParsesOnTheBackgroundPoolAndKeepsItsErrorType)
{
    struct Row {
        const char *name;
        QByteArray json;
        bool fails;
    };
    const Row rows[] = {
        {"a list", R"({"devices":{"r":[{"udid":"U1","name":"A","state":"Booted","dataPath":"/d"}]}})", false},
        {"not JSON", "devices", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The reply is copied into the lambda, so the responder does not refer back to the row.
        RecordingRunner runner([json = row.json](const RecordedCall &) { return ToolReply::output(json); });
        test::HeldBackgroundPool held;
        QCoro::Task<QList<SimulatorDevice>> listing = Simctl::bootedDevices(runner.tools());
        // Queued events run first, so a task that parsed on this thread would be finished by now.
        // Without this, "not ready" could merely mean that the tool's reply had not been
        // delivered.
        test::flushQueuedEvents();
        EXPECT_FALSE(listing.isReady()) << "parsed on the caller's thread";

        // The task needs the pool to finish, so the pool is released before runTask waits for the
        // result.
        held.release();
        if (row.fails)
            EXPECT_THROW(runTask(std::move(listing)), DecodingError);
        else
            EXPECT_EQ(runTask(std::move(listing)).size(), 1);
    }
}

// simctl prints the app list in the old property list syntax, not JSON. Its output goes unchanged
// into plutil's standard input, and plutil's output is returned as it is.
TEST(Simctl, ListAppsPipesTheListThroughPlutil)
{
    RecordingRunner runner([](const RecordedCall &call) {
        if (call.executable == xcrun)
            return ToolReply::output("{ \"com.example\" = { CFBundleName = Example; }; }");
        return ToolReply::output(R"({"com.example":{"CFBundleName":"Example"}})");
    });
    const QByteArray json = runTask(Simctl::listApps("U1", runner.tools()));

    EXPECT_EQ(json, R"({"com.example":{"CFBundleName":"Example"}})");
    // In the plutil arguments, "-o -" writes to standard output and the last "-" reads standard
    // input, so no temporary file is needed.
    EXPECT_EQ(runner.calls(),
              (QList<RecordedCall>{
                  {xcrun, {"simctl", "listapps", "U1"}, std::nullopt},
                  {plutil, {"-convert", "json", "-o", "-", "-"}, QByteArray("{ \"com.example\" = { CFBundleName = Example; }; }")},
              }));
}

// Success is decided by the command alone: what it prints is dropped.
TEST(Simctl, UninstallRunsTheUninstallCommand)
{
    RecordingRunner runner([](const RecordedCall &) { return ToolReply::output("ignored output"); });
    runTask(Simctl::uninstall("U1", "com.example.app", runner.tools()));
    EXPECT_EQ(runner.calls(),
              (QList<RecordedCall>{{xcrun, {"simctl", "uninstall", "U1", "com.example.app"}, std::nullopt}}));
}

// A failed listing ends the operation, so plutil is not started on missing input and exactly one
// call is recorded. The error is that of the first tool, with the trailing newline of its message
// removed.
TEST(Simctl, FailedListStepRunsNoConversionAndPassesTheFailureOn)
{
    RecordingRunner runner([](const RecordedCall &) { return ToolReply::failing(1, "Invalid device: U1\n"); });
    try {
        runTask(Simctl::listApps("U1", runner.tools()));
        FAIL() << "no error";
    } catch (const ProcessRunner::Failure &failure) {
        EXPECT_EQ(failure.description(), "/usr/bin/xcrun simctl listapps U1 failed (1): Invalid device: U1");
        EXPECT_EQ(failure.status, 1);
    }
    EXPECT_EQ(runner.calls().size(), 1);
}

// The two ways to fail stay apart: a tool that ran and exited with an error gives Failure, while
// one that could not be started gives LaunchError.
TEST(Simctl, ToolErrorsPassThroughUnchanged)
{
    RecordingRunner runner([](const RecordedCall &) { return ToolReply::failing(3, "uninstall failed"); });
    EXPECT_THROW(runTask(Simctl::uninstall("U1", "com.example", runner.tools())), ProcessRunner::Failure);
    EXPECT_THROW(runTask(Simctl::bootedDevices(runner.tools())), ProcessRunner::Failure);

    runner.setResponder([](const RecordedCall &) { return ToolReply::notStarted(); });
    EXPECT_THROW(runTask(Simctl::bootedDevices(runner.tools())), ProcessRunner::LaunchError);
    EXPECT_THROW(runTask(Simctl::listApps("U1", runner.tools())), ProcessRunner::LaunchError);
}

// Drops the result so that listApps fits the same table as uninstall, which returns no value. The
// task is taken by value so that it lives as long as this coroutine, and an exception still passes
// through the await.
QCoro::Task<void> discarded(QCoro::Task<QByteArray> task)
{
    co_await std::move(task);
}

// simctl could read a UDID or bundle ID that begins with "-" as an option, so the call is refused
// before anything starts. The error names the full command that would have run.
TEST(Simctl, OptionLikeArgumentsAreRefusedWithoutRunningAnything)
{
    RecordingRunner runner;
    struct Case {
        const char *name;
        // Each call is wrapped so that it is made inside the try block below, where an error is
        // caught whether it is thrown at the call or while waiting.
        std::function<QCoro::Task<void>()> call;
        QString description;
    };
    const Case cases[] = {
        {"listApps udid", [&] { return discarded(Simctl::listApps("-x", runner.tools())); },
         "Refusing to run /usr/bin/xcrun simctl listapps -x: an argument begins with \"-\""},
        {"uninstall udid", [&] { return Simctl::uninstall("-x", "com.example", runner.tools()); },
         "Refusing to run /usr/bin/xcrun simctl uninstall -x com.example: an argument begins with \"-\""},
        {"uninstall bundle ID", [&] { return Simctl::uninstall("U1", "-x", runner.tools()); },
         "Refusing to run /usr/bin/xcrun simctl uninstall U1 -x: an argument begins with \"-\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            runTask(c.call());
            ADD_FAILURE() << "no error";
        } catch (const InvalidToolArgument &error) {
            EXPECT_EQ(error.description(), c.description);
            EXPECT_EQ(error.typeName(), "InvalidToolArgument");
        }
    }
    // Being refused is not enough: no tool may have been started for any of the cases.
    EXPECT_TRUE(runner.calls().isEmpty());
}

// The device list.

struct ParseCase {
    std::string name;
    QByteArray json;
    QStringList namesInOrder; // of the booted devices
};

// gtest uses this to show the case by name in failures instead of as raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseBootedDevices : public testing::TestWithParam<ParseCase>
{
};

// Comparing the whole list of names checks the filter and the order at once.
TEST_P(ParseBootedDevices, KeepsOnlyBootedDevicesSortedByName)
{
    QStringList names;
    for (const SimulatorDevice &device : Simctl::parseBootedDevices(GetParam().json))
        names.append(device.name);
    EXPECT_EQ(names, GetParam().namesInOrder);
}

// The state must equal "Booted" to the letter, so "booted" and "Booted " are dropped, while
// isAvailable plays no part in the choice. Sorting is case-sensitive: "Z" comes before "a" by
// character code, so Zeta precedes alpha although its runtime comes later. Null counts as absent
// for isAvailable and dataPath.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseBootedDevices,
    testing::Values(
        ParseCase{"empty map", R"({"devices":{}})", {}},
        ParseCase{"nothing booted", R"({"devices":{"r":[{"udid":"1","name":"A","state":"Shutdown"}]}})", {}},
        ParseCase{"state must match exactly",
                  R"({"devices":{"r":[{"udid":"1","name":"A","state":"booted"},{"udid":"2","name":"B","state":"Booted "},
                                       {"udid":"3","name":"C","state":"Booted"}]}})",
                  {"C"}},
        ParseCase{"unavailable but booted is listed",
                  R"({"devices":{"r":[{"udid":"1","name":"A","state":"Booted","isAvailable":false}]}})", {"A"}},
        ParseCase{"upper case before lower case across runtimes",
                  R"({"devices":{"r1":[{"udid":"1","name":"alpha","state":"Booted"}],
                                 "r2":[{"udid":"2","name":"Zeta","state":"Booted"}]}})",
                  {"Zeta", "alpha"}},
        ParseCase{"unknown keys and null optionals are ignored",
                  R"({"version":3,"devices":{"r":[{"udid":"1","name":"A","state":"Booted","isAvailable":null,
                                                   "dataPath":null,"deviceTypeIdentifier":7}]}})",
                  {"A"}}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// The sort has to be stable. From B, M, A in the document, Middle comes first and the two devices
// named Same keep their order, B before A; an unstable sort could swap them from one listing to
// the next.
TEST(ParseBootedDevices, SameNamesAreBothListedInDocumentOrder)
{
    const auto devices = Simctl::parseBootedDevices(R"({"devices":{"r":[
        {"udid":"B","name":"Same","state":"Booted"},{"udid":"M","name":"Middle","state":"Booted"},
        {"udid":"A","name":"Same","state":"Booted"}]}})");
    ASSERT_EQ(devices.size(), 3);
    EXPECT_EQ(devices[0].udid, "M");
    EXPECT_EQ(devices[1].udid, "B");
    EXPECT_EQ(devices[2].udid, "A");
}

// The path "/d/P1 x" is a plain file path, so the expected URL is built with fromLocalFile, which
// copes with the space. Phone comes first because of its name, although the watch is written
// first.
TEST(ParseBootedDevices, FillsEveryFieldAndFallsBackToTheHomeDataFolder)
{
    const auto devices = Simctl::parseBootedDevices(R"({"devices":{
        "com.apple.CoreSimulator.SimRuntime.watchOS-10-0-1":[{"udid":"W1","name":"Watch","state":"Booted"}],
        "com.apple.CoreSimulator.SimRuntime.iOS-17-2":[{"udid":"P1","name":"Phone","state":"Booted","dataPath":"/d/P1 x"}]}})");
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0], (SimulatorDevice{"P1", "Phone", "iOS 17.2", "Booted", QUrl::fromLocalFile("/d/P1 x")}));
    // Without a dataPath the folder is built from the home folder and the UDID, here W1.
    EXPECT_EQ(devices[1],
              (SimulatorDevice{"W1", "Watch", "watchOS 10.0.1", "Booted",
                               QUrl::fromLocalFile(QDir::homePath() + "/Library/Developer/CoreSimulator/Devices/W1/data")}));
}

struct BadListCase {
    std::string name;
    QByteArray json;
    DecodingError::Kind kind;
};

void PrintTo(const BadListCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseBootedDevicesFailure : public testing::TestWithParam<BadListCase>
{
};

// Returning normally counts as a failure too, so a parser that skipped the bad entry and kept the
// others would not pass.
TEST_P(ParseBootedDevicesFailure, FailsTheWholeList)
{
    try {
        Simctl::parseBootedDevices(GetParam().json);
        FAIL() << "no error";
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.kind, GetParam().kind);
    }
}

// The kind tells the faults apart: text that is not JSON is dataCorrupted, an absent required key
// is keyNotFound, null in a required place is valueNotFound, and a value of another type is
// typeMismatch. Entries are checked before the filter, so a bad entry fails the list even when its
// device is shut down. Optional keys may be null but not of the wrong type.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseBootedDevicesFailure,
    testing::Values(
        BadListCase{"not JSON", "devices", DecodingError::Kind::dataCorrupted},
        BadListCase{"top level is a list", R"([{"devices":{}}])", DecodingError::Kind::typeMismatch},
        BadListCase{"no devices key", R"({"runtimes":{}})", DecodingError::Kind::keyNotFound},
        BadListCase{"devices is null", R"({"devices":null})", DecodingError::Kind::valueNotFound},
        BadListCase{"devices is a list", R"({"devices":[]})", DecodingError::Kind::typeMismatch},
        BadListCase{"a runtime holds an object", R"({"devices":{"r":{}}})", DecodingError::Kind::typeMismatch},
        BadListCase{"an entry is not an object", R"({"devices":{"r":["U1"]}})", DecodingError::Kind::typeMismatch},
        BadListCase{"one entry without udid among good ones",
                    R"({"devices":{"a":[{"udid":"1","name":"A","state":"Booted"}],
                                   "b":[{"name":"B","state":"Shutdown"}]}})",
                    DecodingError::Kind::keyNotFound},
        BadListCase{"null name", R"({"devices":{"r":[{"udid":"1","name":null,"state":"Booted"}]}})",
                    DecodingError::Kind::valueNotFound},
        BadListCase{"numeric state", R"({"devices":{"r":[{"udid":"1","name":"A","state":3}]}})",
                    DecodingError::Kind::typeMismatch},
        BadListCase{"isAvailable as text", R"({"devices":{"r":[{"udid":"1","name":"A","state":"Booted","isAvailable":"true"}]}})",
                    DecodingError::Kind::typeMismatch},
        BadListCase{"dataPath as a number, on a device not booted",
                    R"({"devices":{"r":[{"udid":"1","name":"A","state":"Shutdown","dataPath":5}]}})",
                    DecodingError::Kind::typeMismatch}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

struct RuntimeCase {
    std::string name;
    QString identifier;
    QString expected;
};

void PrintTo(const RuntimeCase &c, std::ostream *os)
{
    *os << c.name;
}

class RuntimeName : public testing::TestWithParam<RuntimeCase>
{
};

TEST_P(RuntimeName, DisplaysTheRuntime)
{
    EXPECT_EQ(Simctl::runtimeName(GetParam().identifier), GetParam().expected);
}

// The prefix is removed wherever it occurs, then the first hyphen after the name becomes a space
// and later ones become dots: "watchOS-10-0-1" gives "watchOS 10.0.1". A leading hyphen is
// skipped, so "-17-2" gives "17 2". In "a--b" the second hyphen belongs to the rest, which gives
// "a .b". Text without both a name and a rest, such as "iOS-" or "--", stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeName,
    testing::Values(RuntimeCase{"iOS", "com.apple.CoreSimulator.SimRuntime.iOS-17-2", "iOS 17.2"},
                    RuntimeCase{"three parts", "com.apple.CoreSimulator.SimRuntime.watchOS-10-0-1", "watchOS 10.0.1"},
                    RuntimeCase{"no prefix", "Test-1", "Test 1"},
                    RuntimeCase{"no hyphen", "com.apple.CoreSimulator.SimRuntime.iOS", "iOS"},
                    RuntimeCase{"trailing hyphen", "com.apple.CoreSimulator.SimRuntime.iOS-", "iOS-"},
                    RuntimeCase{"leading hyphen", "-17-2", "17 2"},
                    RuntimeCase{"only hyphens", "--", "--"},
                    RuntimeCase{"double hyphen", "a--b", "a .b"},
                    RuntimeCase{"prefix anywhere", "xcom.apple.CoreSimulator.SimRuntime.y-1", "xy 1"},
                    RuntimeCase{"empty", "", ""}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

} // namespace
