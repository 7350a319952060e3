// The simulator code against the fake tools of tests/fakes/tools, run as
// real child processes.
#include "simctl.h"
#include "simctl_provider.h"
#include "simulator_usage.h"

#include "qt_print.h"
#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::runTask;

namespace {

const QString fakeTools = QStringLiteral(FAKE_TOOLS_DIR);

// Two temporary folders serve each test: data holds the replies the fakes read and the logs they
// write, files holds the folders that stand for installed apps.
class FakeSimulatorTools : public testing::Test
{
protected:
    QTemporaryDir data;
    QTemporaryDir files;
    SimulatorTools tools{fakeTools + "/xcrun", fakeTools + "/plutil", fakeTools + "/du", ProcessRunner::run};

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no tool starts without its
        // folders.
        ASSERT_TRUE(data.isValid() && files.isValid());
        // Child processes inherit the environment, so the variable has to be set before the first
        // tool is started.
        qputenv("FAKE_SIMCTL_DATA", QFile::encodeName(data.path()));
    }
    void TearDown() override { qunsetenv("FAKE_SIMCTL_DATA"); }

    // The ASSERT leaves just this helper: a file that can't be opened marks the test as failed,
    // but the calling test goes on.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(data.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList logLines(const QString &name) const
    {
        QFile file(data.filePath(name));
        // A tool that was not run has no log, and that reads as an empty list rather than as an
        // error.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString folder(const QString &name) const
    {
        QDir(files.path()).mkpath(name);
        return files.filePath(name);
    }
    SimulatorDevice device() const
    {
        return SimulatorDevice{"U1", "Phone", "iOS 17.2", "Booted", QUrl::fromLocalFile(files.filePath("data"))};
    }
};

TEST_F(FakeSimulatorTools, BootedDevices)
{
    // The runtime key's ending iOS-17-2 has to come out as "iOS 17.2", and U2 has to be dropped
    // because its state is Shutdown.
    write("devices.json", R"({"devices":{"com.apple.CoreSimulator.SimRuntime.iOS-17-2":[
        {"udid":"U1","name":"iPhone","state":"Booted","dataPath":"/sims/U1/data"},
        {"udid":"U2","name":"iPad","state":"Shutdown"}]}})");
    const auto devices = runTask(Simctl::bootedDevices(tools));
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0], (SimulatorDevice{"U1", "iPhone", "iOS 17.2", "Booted", QUrl::fromLocalFile("/sims/U1/data")}));
    EXPECT_EQ(logLines("xcrun.log"), QStringList{"simctl list devices -j"});
}

TEST_F(FakeSimulatorTools, AppsAreListedThroughPlutil)
{
    // By code points "Beta" (B is 66) would sort before "alpha" (a is 97); the order expected
    // below is the other way round. The System app is there to be left out by apps(false).
    const QByteArray list = R"({"com.example.b":{"ApplicationType":"User","CFBundleName":"Beta"},
                                "com.example.a":{"ApplicationType":"User","CFBundleName":"alpha"},
                                "com.apple.x":{"ApplicationType":"System","CFBundleName":"Settings"}})";
    write("apps-U1.json", list);
    EXPECT_EQ(runTask(Simctl::listApps("U1", tools)), list);

    const auto apps = runTask(SimctlProvider(device(), tools).apps(false));
    ASSERT_EQ(apps.size(), 2);
    EXPECT_EQ(apps[0].bundleID, "com.example.a");
    EXPECT_EQ(apps[1].bundleID, "com.example.b");
}

TEST_F(FakeSimulatorTools, UnknownSimulatorFailsWithTheToolsMessage)
{
    try {
        // No apps-U9.json was written, and that is what makes U9 unknown to the fake.
        runTask(Simctl::listApps("U9", tools));
        FAIL() << "no error";
    } catch (const ProcessRunner::Failure &failure) {
        // The description is made of the full program path, the arguments, the exit status in
        // parentheses and the tool's error text.
        EXPECT_EQ(failure.description(), tools.xcrun + " simctl listapps U9 failed (1): Invalid device: U9");
    }
}

TEST_F(FakeSimulatorTools, UninstallIsRecorded)
{
    runTask(SimctlProvider(device(), tools).deleteApp("com.example.a"));
    EXPECT_EQ(logLines("xcrun.log"), QStringList{"simctl uninstall U1 com.example.a"});
}

TEST_F(FakeSimulatorTools, FailedUninstallDescribesTheCommand)
{
    // The fake exits with the number in this file, so the 3 must turn up both in the description
    // and in the status field.
    write("uninstall.status", "3\n");
    try {
        runTask(Simctl::uninstall("U", "B", tools));
        FAIL() << "no error";
    } catch (const ProcessRunner::Failure &failure) {
        EXPECT_EQ(failure.description(), tools.xcrun + " simctl uninstall U B failed (3): uninstall failed");
        EXPECT_EQ(failure.status, 3);
    }
}

TEST_F(FakeSimulatorTools, SizesAreMeasuredWithDu)
{
    const QString bundle = folder("A.app");
    const QString container = folder("A data");
    const QString unlisted = folder("B.app");
    // Path is a plain path but DataContainer is an encoded file URL, where the space in "A data"
    // is written %20. It must be decoded before du gets it, as the log check shows.
    write("apps-U1.json", QJsonDocument(QJsonObject{
                              {"a", QJsonObject{{"Path", bundle},
                                                {"DataContainer", QUrl::fromLocalFile(container).toString(QUrl::FullyEncoded)}}},
                              {"b", QJsonObject{{"Path", unlisted}}},
                          })
                              .toJson());
    // B.app gets no row, so du is asked about it but app b is absent from the result instead of
    // having a size of zero. The table counts kilobytes: 12 becomes 12 * 1024 = 12288 bytes.
    write("du.table", (bundle + "\t12\n" + container + "\t30\n").toUtf8());

    const auto sizes = runTask(SimctlProvider(device(), tools).sizes({"a", "b"}));
    EXPECT_EQ(sizes, (QHash<QString, AppSizes>{{"a", AppSizes{12 * 1024, 30 * 1024}}}));
    EXPECT_EQ(logLines("du.log"), (QStringList{"-sk " + bundle, "-sk " + container, "-sk " + unlisted}));
}

TEST_F(FakeSimulatorTools, UnexpectedCommandLinesFail)
{
    // The end-to-end runs rely on the fakes refusing what the program never asks.
    const struct {
        QString tool;
        QStringList arguments;
        QString stderrText;
    } cases[] = {
        {"xcrun", {"simctl", "boot", "U1"}, "unexpected arguments: simctl boot U1\n"},
        {"xcrun", {"simctl", "list", "devices"}, "unexpected arguments: simctl list devices\n"},
        {"plutil", {"-convert", "xml1", "-o", "-", "-"}, "unexpected arguments: -convert xml1 -o - -\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        try {
            runTask(ProcessRunner::run(fakeTools + "/" + c.tool, c.arguments, QByteArray()));
            // A non-fatal failure, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ProcessRunner::Failure &failure) {
            EXPECT_EQ(failure.status, 64);
            EXPECT_EQ(failure.stderrText, c.stderrText);
        }
    }
}

TEST(RealDu, MeasuresATemporaryFolder)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("content"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 * 1024, 'x'));
    // Closing flushes the buffered bytes to disk; du could otherwise measure a shorter file.
    file.close();

    SimulatorTools tools;
    tools.du = QStringLiteral("/usr/bin/du");
    const std::optional<qint64> bytes = runTask(SimulatorUsage::measurableDiskUsage(dir.path(), tools));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GT(*bytes, 0);
    // The exact figure depends on how the file system allocates blocks, so the test checks just
    // what holds everywhere: more than zero, and whole kilobytes turned into bytes.
    EXPECT_EQ(*bytes % 1024, 0);
}

TEST(BuiltInTools, MissingSimulatorToolIsALaunchError)
{
    // The launch can fail for want of the program only where the default path does not exist.
    if (QFileInfo::exists(SimulatorTools{}.xcrun))
        GTEST_SKIP() << "this machine has the simulator tool";
    EXPECT_THROW(runTask(Simctl::bootedDevices()), ProcessRunner::LaunchError);
}

} // namespace
