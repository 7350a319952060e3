/*
 * Tests how SimctlProvider lists, measures and deletes the apps of a simulator, with no real tool
 * started. The fixture gives the provider a recording runner whose replies come from two tables,
 * so a test fills the tables, runs a task to its end through runTask, then checks both the result
 * and the recorded calls. Folders are real ones under a temporary root, because several tests turn
 * on whether a path exists or when it was created. DiskUsage checks on its own how one du reply
 * becomes a number of bytes.
 */
#include "simctl_provider.h"

#include "case_name.h"
#include "qt_print.h"
#include "decoding_error.h"
#include "recording_runner.h"
#include "run_task.h"
#include "spin_until.h"
#include "simulator_usage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::RecordedCall;
using brindlecap::test::RecordingRunner;
using brindlecap::test::runTask;
using brindlecap::test::ToolReply;

namespace {

// Recorded executables are compared with these paths exactly, so a tool started from any other
// path would get the "unexpected tool" reply.
const QString xcrun = QStringLiteral("/usr/bin/xcrun");
const QString plutil = QStringLiteral("/usr/bin/plutil");
const QString du = QStringLiteral("/usr/bin/du");

// Keeps the listed order, so a single comparison checks both which apps were kept and how they
// were sorted.
QStringList bundleIDs(const QList<InstalledApp> &apps)
{
    QStringList ids;
    for (const InstalledApp &app : apps)
        ids.append(app.bundleID);
    return ids;
}

// A simulator whose tool answers with `apps` and whose du answers from `duReplies`.
class SimctlProviderTest : public testing::Test
{
protected:
    QTemporaryDir root;
    // Keyed by bundle ID, with the app's properties as the value. It is read when a tool is
    // called, not when the fixture is built, so a test must fill it before it asks the provider
    // for anything.
    QJsonObject apps;
    QHash<QString, ToolReply> duReplies; // by path
    // The lambda keeps `this` and reads the tables above. Members are built in order of
    // declaration and destroyed in reverse, so declaring the runner last means the tables exist
    // for as long as it does.
    RecordingRunner runner{[this](const RecordedCall &call) { return respond(call); }};

    ToolReply respond(const RecordedCall &call) const
    {
        // The arguments are not looked at: an uninstall gets the listing as its output too and
        // counts as a success. Tests that care about the command check the recorded call.
        if (call.executable == xcrun)
            return ToolReply::output(QJsonDocument(apps).toJson(QJsonDocument::Compact));
        // The listing above is JSON already, so echoing standard input stands for the conversion.
        // A call without input gets empty output.
        if (call.executable == plutil)
            return ToolReply::output(call.stdinData.value_or(QByteArray()));
        // The call is `du -sk <path>`, so argument 1 is the path. A path with no entry gets a
        // failure, which shows up as a missing size and not as zero.
        if (call.executable == du)
            return duReplies.value(call.arguments.value(1), ToolReply::failing(1, "du: no reply set"));
        return ToolReply::failing(64, "unexpected tool");
    }

    // Only names the path. The folder exists once a test creates something below it.
    QString dataRoot() const { return root.filePath("data"); }

    SimulatorDevice device() const
    {
        return SimulatorDevice{"U1", "Phone", "iOS 17.2", "Booted", QUrl::fromLocalFile(dataRoot())};
    }

    // Each call builds a new provider on the same runner, so recorded calls add up over a test
    // while nothing held by a provider carries over.
    std::shared_ptr<SimctlProvider> provider() const
    {
        return std::make_shared<SimctlProvider>(device(), runner.tools());
    }

    QString makeFolder(const QString &relative) const
    {
        QDir(root.path()).mkpath(relative);
        return root.filePath(relative);
    }

    QList<RecordedCall> duCalls() const
    {
        QList<RecordedCall> calls;
        for (const RecordedCall &call : runner.calls()) {
            if (call.executable == du)
                calls.append(call);
        }
        return calls;
    }
};

// The static function and a provider's own descriptor have to agree. The device's state and data
// folder do not appear in the expected value.
TEST_F(SimctlProviderTest, DescribesTheSimulator)
{
    const DeviceDescriptor expected{"U1", "Phone", DeviceKind::simulator, "iOS 17.2", "Simulator"};
    EXPECT_EQ(SimctlProvider::descriptorFor(device()), expected);
    EXPECT_EQ(provider()->descriptor(), expected);
}

struct FilterCase {
    std::string name;
    bool includeSystem;
    QStringList expected;
};

// gtest finds this by argument-dependent lookup, so it has to share a namespace with the type.
// Without it a failure would show the raw bytes of the case.
void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimctlProviderFilter : public SimctlProviderTest, public testing::WithParamInterface<FilterCase>
{
};

// Only "User" apps, and "System" ones on request, are shown: a missing or different
// ApplicationType drops the app in both cases, and so do IsHidden, a "hidden" tag and IsAppClip.
// Order ignores case: "A user", "ab user", "B system" gives user, another, system, whereas a
// case-sensitive sort would put "B system" before "ab user".
TEST_P(SimctlProviderFilter, ListsOnlyTheAppsToShow)
{
    apps = QJsonObject{
        {"user", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "A user"}}},
        {"system", QJsonObject{{"ApplicationType", "System"}, {"CFBundleName", "B system"}}},
        {"untyped", QJsonObject{{"CFBundleName", "C untyped"}}},
        {"odd", QJsonObject{{"ApplicationType", "Hidden"}, {"CFBundleName", "D odd"}}},
        {"hidden", QJsonObject{{"ApplicationType", "User"}, {"IsHidden", "1"}, {"CFBundleName", "E hidden"}}},
        {"tagged", QJsonObject{{"ApplicationType", "System"}, {"SBAppTags", QJsonArray{"hidden"}}, {"CFBundleName", "F"}}},
        {"clip", QJsonObject{{"ApplicationType", "User"}, {"IsAppClip", "YES"}, {"CFBundleName", "G clip"}}},
        {"another", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "ab user"}}},
    };
    EXPECT_EQ(bundleIDs(runTask(provider()->apps(GetParam().includeSystem))), GetParam().expected);
}

// Case names hold spaces, which gtest does not accept in test names, so they go through caseName.
INSTANTIATE_TEST_SUITE_P(Cases, SimctlProviderFilter,
                         testing::Values(FilterCase{"user apps only", false, {"user", "another"}},
                                         FilterCase{"with system apps", true, {"user", "another", "system"}}),
                         [](const auto &info) { return test::caseName(info.param.name, info.index); });

// One listing costs exactly two calls, in this order. The arguments and input of the conversion
// are checked in the Simctl tests.
TEST_F(SimctlProviderTest, AppsRunsTheListingThroughPlutil)
{
    apps = QJsonObject{{"a", QJsonObject{{"ApplicationType", "User"}}}};
    runTask(provider()->apps(false));
    ASSERT_EQ(runner.calls().size(), 2);
    EXPECT_EQ(runner.calls()[0], (RecordedCall{xcrun, {"simctl", "listapps", "U1"}, std::nullopt}));
    EXPECT_EQ(runner.calls()[1].executable, plutil);
}

// The date is the birth time of the bundle container, given in UTC. Only a file URL to an existing
// folder yields one: the same folder as a plain path, a URL to a missing folder and an absent key
// all leave it empty. The names a to d fix the order, so the indexes below match the cases.
TEST_F(SimctlProviderTest, InstallDateComesFromAFileUrlBundleContainer)
{
    const QString container = makeFolder("Bundle/Application/ABC");
    const QDateTime born = QFileInfo(container).birthTime();
    // Some file systems do not record creation times, and then there is no date to compare with.
    if (!born.isValid())
        GTEST_SKIP() << "this file system records no birth time";

    apps = QJsonObject{
        {"url", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "a"},
                            {"BundleContainer", QUrl::fromLocalFile(container).toString(QUrl::FullyEncoded) + "/"}}},
        {"plain", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "b"}, {"BundleContainer", container}}},
        {"gone", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "c"},
                             {"BundleContainer", QUrl::fromLocalFile(root.filePath("gone")).toString(QUrl::FullyEncoded)}}},
        {"none", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "d"}}},
    };
    const QList<InstalledApp> listed = runTask(provider()->apps(false));
    ASSERT_EQ(bundleIDs(listed), (QStringList{"url", "plain", "gone", "none"}));
    EXPECT_EQ(listed[0].installedOn, born.toUTC());
    EXPECT_EQ(listed[0].installedOn->timeSpec(), Qt::UTC);
    EXPECT_EQ(listed[1].installedOn, std::nullopt);
    EXPECT_EQ(listed[2].installedOn, std::nullopt);
    EXPECT_EQ(listed[3].installedOn, std::nullopt);
}

// Without the icon state file nothing is known, so no app has a place. Once the file exists, an
// app it does not mention is taken to be in the app library, which is a different answer from
// "unknown".
TEST_F(SimctlProviderTest, HomeScreenPlacesComeFromTheIconStateFile)
{
    apps = QJsonObject{
        {"docked", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "a"}}},
        {"paged", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "b"}}},
        {"unlisted", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "c"}}},
    };

    const QList<InstalledApp> withoutFile = runTask(provider()->apps(false));
    ASSERT_EQ(withoutFile.size(), 3);
    for (const InstalledApp &app : withoutFile)
        EXPECT_EQ(app.homeScreen, std::nullopt) << app.bundleID.toStdString();

    makeFolder("data/Library/SpringBoard");
    QFile iconState(root.filePath("data/Library/SpringBoard/IconState.plist"));
    ASSERT_TRUE(iconState.open(QIODevice::WriteOnly));
    // The first inner array is the dock and the following ones are pages counted from 1, so
    // "paged" in the second array is on page 1.
    iconState.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array>
  <array><string>docked</string></array>
  <array><string>paged</string></array>
</array></plist>)");
    // Closing flushes the buffered text to disk, so the next listing reads the whole file.
    iconState.close();

    const QList<InstalledApp> withFile = runTask(provider()->apps(false));
    ASSERT_EQ(bundleIDs(withFile), (QStringList{"docked", "paged", "unlisted"}));
    // The places are dereferenced below, so the test has to stop here if one is empty.
    ASSERT_TRUE(withFile[0].homeScreen && withFile[1].homeScreen && withFile[2].homeScreen);
    EXPECT_EQ(withFile[0].homeScreen->place, HomeScreenLocation::Place::dock);
    EXPECT_EQ(withFile[1].homeScreen->place, HomeScreenLocation::Place::page);
    EXPECT_EQ(withFile[1].homeScreen->page, 1);
    EXPECT_EQ(*withFile[2].homeScreen, HomeScreenLocation::appLibrary());
}

// Sizes start from the same listing as apps do, so both must report a tool failure and an
// unreadable listing with the original error type.
TEST_F(SimctlProviderTest, ListingErrorsPassThrough)
{
    runner.setResponder([](const RecordedCall &) { return ToolReply::failing(1, "Invalid device: U1"); });
    EXPECT_THROW(runTask(provider()->apps(true)), ProcessRunner::Failure);
    EXPECT_THROW(runTask(provider()->sizes({"a"})), ProcessRunner::Failure);

    // This reply is valid JSON, but IsHidden is a boolean here and text in the listings that are
    // accepted, so decoding fails. The responder gives it to both the listing and the conversion.
    runner.setResponder([](const RecordedCall &) { return ToolReply::output(R"({"a":{"IsHidden":true}})"); });
    EXPECT_THROW(runTask(provider()->apps(true)), DecodingError);
    EXPECT_THROW(runTask(provider()->sizes({"a"})), DecodingError);
}

// Each provider is a temporary that is gone at the end of its statement, before runTask waits for
// the task. The tasks therefore must not depend on the provider object.
TEST_F(SimctlProviderTest, OperationsOutliveTheProvider)
{
    apps = QJsonObject{{"a", QJsonObject{{"ApplicationType", "User"}}}};
    auto appsTask = provider()->apps(false);
    auto sizesTask = provider()->sizes({"a"});
    EXPECT_EQ(bundleIDs(runTask(std::move(appsTask))), QStringList{"a"});
    // "a" is listed without any folder, so there is nothing to measure and it gets no entry.
    EXPECT_TRUE(runTask(std::move(sizesTask)).isEmpty());
}

// The app has an existing folder, so the empty result comes from the empty request and not from a
// lack of things to measure. The listing and its conversion still run, but no du.
TEST_F(SimctlProviderTest, SizesOfNothingStillListsOnce)
{
    apps = QJsonObject{{"a", QJsonObject{{"ApplicationType", "User"}, {"Path", makeFolder("a")}}}};
    EXPECT_TRUE(runTask(provider()->sizes({})).isEmpty());
    ASSERT_EQ(runner.calls().size(), 2);
    EXPECT_EQ(runner.calls()[0].executable, xcrun);
    EXPECT_EQ(runner.calls()[1].executable, plutil);
}

// Calls follow the order of the listing (A, B, H), not that of the request, with the bundle before
// the data folder of the same app. "c" has no folders and "not-installed" is not listed, so
// neither gets an entry; "u" is measurable but was not requested.
TEST_F(SimctlProviderTest, SizesMeasureBundleThenDataOfEachRequestedApp)
{
    const QString bundleA = makeFolder("A.app");
    const QString dataA = makeFolder("A data");
    const QString bundleB = makeFolder("B.app");
    const QString bundleHidden = makeFolder("Hidden.app");
    apps = QJsonObject{
        {"a", QJsonObject{{"CFBundleName", "A"}, {"Path", bundleA}, {"DataContainer", QUrl::fromLocalFile(dataA).toString(QUrl::FullyEncoded)}}},
        // The data folder is gone: only the bundle is measured.
        {"b", QJsonObject{{"CFBundleName", "B"}, {"Path", bundleB}, {"DataContainer", root.filePath("B data")}}},
        {"c", QJsonObject{{"CFBundleName", "C"}}},
        // Sizes are asked for any listed app, hidden or not.
        {"h", QJsonObject{{"CFBundleName", "H"}, {"IsHidden", "1"}, {"Path", bundleHidden}}},
        {"u", QJsonObject{{"CFBundleName", "U"}, {"Path", makeFolder("U.app")}}},
    };
    // Only the number counts, as the "5\tx" reply shows: its path is not the one asked for. du -k
    // reports units of 1024 bytes, so 2 becomes 2048 and 5 becomes 5120.
    duReplies = {
        {bundleA, ToolReply::output(("2\t" + bundleA + "\n").toUtf8())},
        {dataA, ToolReply::output(("3\t" + dataA + "\n").toUtf8())},
        {bundleB, ToolReply::output(("4\t" + bundleB + "\n").toUtf8())},
        {bundleHidden, ToolReply::output("5\tx\n")},
    };

    const auto sizes = runTask(provider()->sizes({"h", "c", "b", "a", "not-installed"}));

    const QHash<QString, AppSizes> expected{
        {"a", AppSizes{2048, 3072}},
        {"b", AppSizes{4096, std::nullopt}},
        {"h", AppSizes{5120, std::nullopt}},
    };
    EXPECT_EQ(sizes, expected);
    QStringList measured;
    for (const RecordedCall &call : duCalls()) {
        EXPECT_EQ(call.arguments.value(0), "-sk");
        measured.append(call.arguments.value(1));
    }
    EXPECT_EQ(measured, (QStringList{bundleA, dataA, bundleB, bundleHidden}));
}

// The two paths of an app fail independently: the bundle's size stays empty while the data folder
// still gives 7 * 1024 = 7168. The failure does not reach the caller as an exception.
TEST_F(SimctlProviderTest, AFailedMeasurementLeavesTheOtherPath)
{
    const QString bundle = makeFolder("A.app");
    const QString data = makeFolder("A data");
    apps = QJsonObject{{"a", QJsonObject{{"Path", bundle}, {"DataContainer", data}}}};
    duReplies = {{bundle, ToolReply::failing(1, "du: cannot read")}, {data, ToolReply::output("7\t/x\n")}};
    const auto sizes = runTask(provider()->sizes({"a"}));
    EXPECT_EQ(sizes, (QHash<QString, AppSizes>{{"a", AppSizes{std::nullopt, 7168}}}));
}

// The simulator is addressed by its UDID, never by its name. When the command fails, the error
// text holds the full command line, the exit status and the tool's message without its trailing
// newline.
TEST_F(SimctlProviderTest, DeleteUninstallsByUdid)
{
    runTask(provider()->deleteApp("com.example.app"));
    EXPECT_EQ(runner.calls(),
              (QList<RecordedCall>{{xcrun, {"simctl", "uninstall", "U1", "com.example.app"}, std::nullopt}}));

    runner.setResponder([](const RecordedCall &) { return ToolReply::failing(3, "uninstall failed\n"); });
    try {
        runTask(provider()->deleteApp("com.example.app"));
        FAIL() << "no error";
    } catch (const ProcessRunner::Failure &failure) {
        EXPECT_EQ(failure.description(), "/usr/bin/xcrun simctl uninstall U1 com.example.app failed (3): uninstall failed");
    }
}

// du's output.

struct DuCase {
    std::string name;
    ToolReply reply;
    // Empty means that no size could be read, which differs from a size of 0.
    std::optional<qint64> bytes;
};

void PrintTo(const DuCase &c, std::ostream *os)
{
    *os << c.name;
}

class DiskUsage : public testing::TestWithParam<DuCase>
{
};

// The folder really exists, so the measurement goes ahead and the outcome depends on the reply
// alone.
TEST_P(DiskUsage, ReadsTheFirstPieceAsKilobytes)
{
    QTemporaryDir dir;
    RecordingRunner runner([](const RecordedCall &) { return GetParam().reply; });
    EXPECT_EQ(runTask(SimulatorUsage::measurableDiskUsage(dir.path(), runner.tools())), GetParam().bytes);
    EXPECT_EQ(runner.calls(), (QList<RecordedCall>{{du, {"-sk", dir.path()}, std::nullopt}}));
}

// The number ends at a tab or blank but not at a newline, so "2048\n" is not a number. The product
// has to fit 64 bits too: 9007199254740991 * 1024 is 2^63 - 1024 and fits, while
// 9223372036854775807 can be read but not multiplied. A failed or unstarted du gives an empty
// result, not an exception.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiskUsage,
    testing::Values(DuCase{"kB tab path", ToolReply::output("2048\t/p\n"), 2097152},
                    DuCase{"newline stays in the piece", ToolReply::output("2048\n"), std::nullopt},
                    DuCase{"zero is a size", ToolReply::output("0\t/p"), 0},
                    DuCase{"leading blanks and plus sign", ToolReply::output(" \t+5 /p"), 5120},
                    DuCase{"overflow", ToolReply::output("9223372036854775807\t/p"), std::nullopt},
                    DuCase{"largest that fits", ToolReply::output("9007199254740991\t/p"), qint64(9007199254740991) * 1024},
                    DuCase{"past int64", ToolReply::output("9223372036854775808\t/p"), std::nullopt},
                    DuCase{"not a number", ToolReply::output("12k\t/p"), std::nullopt},
                    DuCase{"empty", ToolReply::output(""), std::nullopt},
                    DuCase{"exit 1", ToolReply::failing(1, "du: cannot read"), std::nullopt},
                    DuCase{"cannot start", ToolReply::notStarted(), std::nullopt}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// Every existence question must be asked on another thread, and once per path: two for "a" and one
// for the missing folder of "b", which then gets no entry.
TEST_F(SimctlProviderTest, SizesAskWhichFoldersExistOffTheCallersThread)
{
    const QString bundle = makeFolder("A.app");
    const QString data = makeFolder("A data");
    apps = QJsonObject{{"a", QJsonObject{{"Path", bundle}, {"DataContainer", data}}},
                       {"b", QJsonObject{{"Path", root.filePath("gone.app")}}}};
    duReplies = {{bundle, ToolReply::output("2\t/p\n")}, {data, ToolReply::output("3\t/p\n")}};
    // A stale mount would hang the window on any of these questions.
    struct Asked {
        QString path;
        bool onCallersThread;
    };
    auto asked = std::make_shared<QList<Asked>>();
    // The hook runs on other threads, so additions to the list are locked. Shared pointers let
    // each copy of the hook write to the same list.
    auto guard = std::make_shared<QMutex>();
    SimulatorTools tools = runner.tools();
    // `caller` is captured while this line runs, so it holds the test's own thread. Read inside
    // the body, it would equal whichever thread is asking.
    tools.exists = [asked, guard, caller = QThread::currentThread()](const QString &path) {
        const QMutexLocker locked(guard.get());
        asked->append(Asked{path, QThread::currentThread() == caller});
        return QFileInfo::exists(path);
    };

    const auto sizes = runTask(SimctlProvider(device(), tools).sizes({"a", "b"}));

    EXPECT_EQ(sizes, (QHash<QString, AppSizes>{{"a", AppSizes{2048, 3072}}}));
    QStringList paths;
    for (const Asked &question : *asked) {
        paths.append(question.path);
        EXPECT_FALSE(question.onCallersThread) << question.path.toStdString();
    }
    QStringList expected{bundle, data, root.filePath("gone.app")};
    // The order of the questions is not part of the rule, so both lists are sorted before they are
    // compared.
    paths.sort();
    expected.sort();
    EXPECT_EQ(paths, expected);
}

// A path has to be absolute and exist before du is started for it. "-rf" and "relative" do exist
// from the current folder, so they are refused for their form, while "missing" is refused because
// it is not there.
TEST_F(SimctlProviderTest, SizesRunNothingForFoldersDuCannotMeasure)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(root.path());
    QDir().mkdir("-rf");
    QDir().mkdir("relative");
    apps = QJsonObject{{"a", QJsonObject{{"Path", "-rf"}, {"DataContainer", "relative"}}},
                       {"b", QJsonObject{{"Path", root.filePath("missing")}}},
                       {"c", QJsonObject{{"CFBundleName", "no folders"}}}};
    // With replies ready, a du call that slipped through would produce a size and fail the test.
    duReplies = {{"-rf", ToolReply::output("1\t/p\n")}, {"relative", ToolReply::output("1\t/p\n")}};

    EXPECT_TRUE(runTask(provider()->sizes({"a", "b", "c"})).isEmpty());
    // Also when the caller says it checked: du would read "-rf" as options.
    EXPECT_EQ(runTask(SimulatorUsage::measurableDiskUsage("-rf", runner.tools())), std::nullopt);
    EXPECT_FALSE(SimulatorUsage::isMeasurable(QString("-rf"), runner.tools()));
    // The current folder belongs to the whole process, so it is put back for later tests, and
    // before the temporary root is removed.
    QDir::setCurrent(previous);
    EXPECT_TRUE(duCalls().isEmpty());
}

} // namespace
