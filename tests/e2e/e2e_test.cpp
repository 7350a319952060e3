// The program run as a child process: the test variant with the fake
// framework (devices from a scenario file) and the fake simulator tools,
// and the shipped program as it is on this machine. Every child gets its
// own HOME and XDG folders, so no run touches the user's.
#include "case_name.h"
#include "device_descriptor.h"
#include "installed_app.h"
#include "json_encoder.h"
#include "sent_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

const QString fakesProgram = QStringLiteral(FAKES_PROGRAM);
const QString shippedProgram = QStringLiteral(SHIPPED_PROGRAM);
const QString fakeXcrun = QStringLiteral(FAKE_XCRUN);
constexpr quint32 refusedCode = 0xe8000098;

struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// A small XML property-list writer for the scenario file.
QString xml(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QString text = "<dict>";
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            text += "<key>" + it.key().toHtmlEscaped() + "</key>" + xml(it.value());
        return text + "</dict>";
    }
    case QMetaType::QVariantList: {
        QString text = "<array>";
        for (const QVariant &item : value.toList())
            text += xml(item);
        return text + "</array>";
    }
    case QMetaType::Bool:
        return value.toBool() ? "<true/>" : "<false/>";
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        return "<integer>" + value.toString() + "</integer>";
    default:
        return "<string>" + value.toString().toHtmlEscaped() + "</string>";
    }
}

QVariantMap usbApp(const QString &bundleID, const QString &name, const QString &type, qint64 staticBytes,
                   qint64 dynamicBytes)
{
    return QVariantMap{{"CFBundleIdentifier", bundleID}, {"CFBundleDisplayName", name}, {"ApplicationType", type},
                       {"StaticDiskUsage", staticBytes}, {"DynamicDiskUsage", dynamicBytes}};
}

QJsonArray parsedArray(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << bytes.toStdString();
    EXPECT_TRUE(document.isArray()) << bytes.toStdString();
    return document.array();
}

QStringList bundleIDs(const QJsonArray &apps)
{
    QStringList ids;
    for (const QJsonValue &app : apps)
        ids.append(InstalledApp::fromJson(app).bundleID);
    ids.sort();
    return ids;
}

class Program : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString home = dir.filePath("home");
    QString dataHome = dir.filePath("home/data");
    QString cacheHome = dir.filePath("home/cache");
    QString toolData = dir.filePath("tools");   // FAKE_SIMCTL_DATA
    QString work = dir.filePath("work");        // the child's working directory
    QString simulatorRoot = dir.filePath("sims");
    QString scenario = dir.filePath("scenario.plist");
    // Runs in the child between fork and exec.
    std::function<void()> childSetup;
    // Whether a run that succeeds must leave standard error empty.
    bool successIsQuiet = true;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const QString &folder : {dataHome, cacheHome, toolData, work, simulatorRoot})
            ASSERT_TRUE(QDir().mkpath(folder));
        writeScenario();
        writeSimulators();
    }

    void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray read(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList logLines(const QString &name) const
    {
        return QString::fromUtf8(read(QDir(toolData).filePath(name))).split('\n', Qt::SkipEmptyParts);
    }

    // "alpha", a paired USB iPhone holding `apps`.
    static QVariantMap alphaIPhone(const QVariantMap &apps)
    {
        return QVariantMap{
            {"UDID", "u-alpha"},
            {"InterfaceType", 1},
            {"DeviceName", "alpha"},
            {"ProductVersion", "17.2"},
            {"ProductType", "iPhone15,2"},
            {"Paired", true},
            {"Apps", apps},
        };
    }

    // The fake framework's scenario: these USB devices.
    void writeDevices(const QVariantList &devices)
    {
        const QString text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">)" + xml(QVariantMap{{"Devices", devices}}) + "</plist>\n";
        write(scenario, text.toUtf8());
    }

    // Two USB devices: "alpha", an iPhone whose framework refuses to remove
    // com.b, and "Zed", an iPad.
    void writeScenario()
    {
        QVariantMap alpha = alphaIPhone({{"com.a", usbApp("com.a", "Alpha", "User", 4096, 512)},
                                         {"com.b", usbApp("com.b", "Beta", "User", 8192, 0)},
                                         {"com.apple.s", usbApp("com.apple.s", "Settings", "System", 100, 1)}});
        alpha.insert("UninstallStatuses", QVariantMap{{"com.b", qint64(refusedCode)}});
        alpha.insert("Errors", QVariantList{QVariantMap{{"Code", qint64(refusedCode)}, {"Name", "kFakeRefused"},
                                                        {"Text", "refused"}}});
        const QVariantMap zed{{"UDID", "u-zed"},
                              {"DeviceName", "Zed"},
                              {"ProductVersion", "17.1"},
                              {"ProductType", "iPad13,1"}};
        writeDevices({alpha, zed});
    }

    // One booted simulator with two user apps and a system app, of which
    // du measures only Alpha's bundle; one simulator that is shut down.
    void writeSimulators()
    {
        const QString alphaBundle = simulatorRoot + "/Alpha.app";
        const QString betaBundle = simulatorRoot + "/Beta.app";
        QDir().mkpath(alphaBundle);
        QDir().mkpath(betaBundle);
        const QJsonArray devices{
            QJsonObject{{"udid", "S-BOOT"}, {"name", "Sim Phone"}, {"state", "Booted"},
                        {"dataPath", simulatorRoot + "/S-BOOT/data"}},
            QJsonObject{{"udid", "S-OFF"}, {"name", "Sim Off"}, {"state", "Shutdown"},
                        {"dataPath", simulatorRoot + "/S-OFF/data"}},
        };
        write(toolData + "/devices.json",
              QJsonDocument(QJsonObject{{"devices", QJsonObject{{"com.apple.CoreSimulator.SimRuntime.iOS-17-2",
                                                                 devices}}}})
                  .toJson());
        const QJsonObject apps{
            {"com.a", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "Alpha"}, {"Path", alphaBundle}}},
            {"com.b", QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "Beta"}, {"Path", betaBundle}}},
            {"com.apple.s", QJsonObject{{"ApplicationType", "System"}, {"CFBundleName", "Settings"}}},
        };
        write(toolData + "/apps-S-BOOT.json", QJsonDocument(apps).toJson());
        write(toolData + "/du.table", (alphaBundle + "\t12\n").toUtf8());
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", dataHome);
        env.insert("XDG_CACHE_HOME", cacheHome);
        env.insert("FAKE_SIMCTL_DATA", toolData);
        env.insert("FAKEMD_SCENARIO", scenario);
        return env;
    }

    Outcome run(const QStringList &arguments, const QString &program = fakesProgram)
    {
        return runWith(arguments, environment(), program);
    }

    Outcome runWith(const QStringList &arguments, const QProcessEnvironment &env,
                    const QString &program = fakesProgram)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        if (childSetup)
            process.setChildProcessModifier(childSetup);
        process.setWorkingDirectory(work);
        process.start(program, arguments);
        process.closeWriteChannel();
        // A guard against a hang, not a timing assertion.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end within 60 s";
        }
        Outcome outcome{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.status;
        if (outcome.status == 0 && successIsQuiet) {
            EXPECT_EQ(outcome.err, "") << "a success writes nothing on standard error";
        }
        return outcome;
    }
};

// --- listing devices --------------------------------------------------------------

void expectFullDeviceList(const Outcome &outcome)
{
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.endsWith("]\n") && !outcome.out.endsWith("\n\n")) << outcome.out.toStdString();
    const QJsonArray listed = parsedArray(outcome.out);
    ASSERT_EQ(listed.size(), 3) << outcome.out.toStdString();
    EXPECT_EQ(DeviceDescriptor::fromJson(listed[0]),
              (DeviceDescriptor{"u-zed", "Zed", DeviceKind::usb, "iPadOS 17.1", "iPad13,1"}));
    EXPECT_EQ(DeviceDescriptor::fromJson(listed[1]),
              (DeviceDescriptor{"u-alpha", "alpha", DeviceKind::usb, "iOS 17.2", "iPhone15,2"}));
    EXPECT_EQ(DeviceDescriptor::fromJson(listed[2]),
              (DeviceDescriptor{"S-BOOT", "Sim Phone", DeviceKind::simulator, "iOS 17.2", "Simulator"}));
}

TEST_F(Program, ListDevicesListsUSBDevicesByNameThenBootedSimulators)
{
    expectFullDeviceList(run({"--list-devices", "ignored"}));
}

TEST_F(Program, ListDevicesNeedsNoDisplay)
{
    QProcessEnvironment env = environment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    expectFullDeviceList(runWith({"--list-devices"}, env));
}

TEST_F(Program, LegacyFoldersMoveAlsoWhenOnlyACommandRuns)
{
    QDir().mkpath(dataHome + "/Quenmar");
    write(dataHome + "/Quenmar/history-u-alpha.json", "{}");
    QDir().mkpath(cacheHome + "/Quenmar");
    QDir().mkpath(cacheHome + "/Brindlecap");

    EXPECT_EQ(run({"--list-devices"}).status, 0);

    EXPECT_EQ(read(dataHome + "/Brindlecap/history-u-alpha.json"), "{}");
    EXPECT_FALSE(QFileInfo::exists(dataHome + "/Quenmar"));
    EXPECT_TRUE(QFileInfo::exists(cacheHome + "/Quenmar")) << "blocked by the current folder";
}

// --- listing apps ---------------------------------------------------------------

TEST_F(Program, ListASimulatorsUserAppsWithMeasuredSizes)
{
    const Outcome outcome = run({"--list", "S-BOOT"});

    EXPECT_EQ(outcome.status, 0);
    const QJsonArray apps = parsedArray(outcome.out);
    EXPECT_EQ(bundleIDs(apps), (QStringList{"com.a", "com.b"}));
    for (const QJsonValue &value : apps) {
        const InstalledApp app = InstalledApp::fromJson(value);
        if (app.bundleID == "com.a")
            EXPECT_EQ(app.sizes, (AppSizes{12 * 1024, std::nullopt}));
        else
            EXPECT_FALSE(value.toObject().contains("sizes")) << "du could not measure it";
    }
}

TEST_F(Program, ListASimulatorWithSystemApps)
{
    const Outcome outcome = run({"--list", "S-BOOT", "--system"});

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(bundleIDs(parsedArray(outcome.out)), (QStringList{"com.a", "com.apple.s", "com.b"}));
}

TEST_F(Program, ListAUSBDeviceTakesSizesFromTheSizeRead)
{
    const Outcome outcome = run({"--list", "u-alpha", "--system"});

    EXPECT_EQ(outcome.status, 0);
    const QJsonArray apps = parsedArray(outcome.out);
    EXPECT_EQ(bundleIDs(apps), (QStringList{"com.a", "com.apple.s", "com.b"}));
    for (const QJsonValue &value : apps) {
        const InstalledApp app = InstalledApp::fromJson(value);
        const AppSizes expected = app.bundleID == "com.a"   ? AppSizes{4096, 512}
                                  : app.bundleID == "com.b" ? AppSizes{8192, 0}
                                                            : AppSizes{100, 1};
        EXPECT_EQ(app.sizes, expected) << app.bundleID.toStdString();
    }
}

// --- deleting -------------------------------------------------------------------

TEST_F(Program, DeleteFromASimulator)
{
    const Outcome outcome = run({"--delete", "S-BOOT", "com.a"});

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "Uninstalled com.a from Sim Phone\n");
    EXPECT_TRUE(logLines("xcrun.log").contains("simctl uninstall S-BOOT com.a"));
}

TEST_F(Program, ARefusedUSBDeleteShowsTheFrameworksErrorNotTheFriendlyOne)
{
    const Outcome outcome = run({"--delete", "u-alpha", "com.b"});

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "kFakeRefused (0xe8000098): refused\n");
    EXPECT_EQ(outcome.out, "");
}

TEST_F(Program, ABundleIDLikeAnOptionIsNeverPassedToTheTool)
{
    const Outcome outcome = run({"--delete", "S-BOOT", "-x"});

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Refusing to run " + fakeXcrun.toUtf8()
                               + " simctl uninstall S-BOOT -x: an argument begins with \"-\"\n");
    EXPECT_EQ(outcome.out, "");
    for (const QString &line : logLines("xcrun.log"))
        EXPECT_FALSE(line.contains("uninstall")) << line.toStdString();
}

// --- dumping --------------------------------------------------------------------

TEST_F(Program, DumpReplacesARelativeFileWithAllRecordsAndNoSizes)
{
    write(work + "/out.json", QByteArray(8192, 'x'));

    const Outcome outcome = run({"--dump", "S-BOOT", "out.json"});

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "Wrote 3 apps to out.json\n");
    const QByteArray bytes = read(work + "/out.json");
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes.back(), ']');
    const QJsonArray apps = parsedArray(bytes);
    EXPECT_EQ(bundleIDs(apps), (QStringList{"com.a", "com.apple.s", "com.b"}));
    for (const QJsonValue &app : apps)
        EXPECT_FALSE(app.toObject().contains("sizes"));
    EXPECT_EQ(logLines("du.log"), QStringList());
}

// --- text as the device sent it ---------------------------------------------------

// A version that opens with U+FEFF, as a device or a simulator may send it;
// Qt's decoders take the character for a byte order mark and drop it.
struct SentTextCase {
    std::string name;
    QString device;
    QStringList arguments; // "<out>" stands for the dump's file
    friend void PrintTo(const SentTextCase &c, std::ostream *os) { *os << c.name; }
};

class SentText : public Program, public ::testing::WithParamInterface<SentTextCase>
{
protected:
    const QString mark = QString(QChar(0xFEFF));
};

TEST_P(SentText, KeepsALeadingByteOrderMarkInTheValues)
{
    QVariantMap alphaApp = usbApp("com.a", mark + "Alpha", "User", 4096, 512);
    alphaApp.insert("CFBundleShortVersionString", mark + "2.1");
    writeDevices({alphaIPhone({{"com.a", alphaApp}})});
    const QJsonObject apps{{"com.a", QJsonObject{{"ApplicationType", "User"},
                                                 {"CFBundleName", mark + "Alpha"},
                                                 {"CFBundleShortVersionString", mark + "2.1"},
                                                 {"Path", simulatorRoot + "/Alpha.app"}}}};
    // Qt writes the mark raw, as the simulator tool would.
    const QByteArray listing = QJsonDocument(apps).toJson();
    ASSERT_TRUE(listing.contains("\"\xEF\xBB\xBF" "2.1\""));
    write(toolData + "/apps-S-BOOT.json", listing);
    QStringList arguments = GetParam().arguments;
    arguments.replaceInStrings("<device>", GetParam().device);
    const bool dump = arguments.first() == "--dump";

    const Outcome outcome = run(arguments);

    ASSERT_EQ(outcome.status, 0) << outcome.err.toStdString();
    const QByteArray written = dump ? read(work + "/out.json") : outcome.out;
    // The mark is written as it is, which Qt's parser here would drop again.
    EXPECT_TRUE(written.contains("\"version\": \"\xEF\xBB\xBF" "2.1\"")) << written.toStdString();
    const QJsonArray listed = parsedArray(withLeadingByteOrderMarksEscaped(written));
    ASSERT_EQ(listed.size(), 1);
    const InstalledApp app = InstalledApp::fromJson(listed.first());
    EXPECT_EQ(app.version, mark + "2.1");
    EXPECT_EQ(app.displayName, mark + "Alpha");
    EXPECT_EQ(app.rawAttributes.value("CFBundleShortVersionString"), mark + "2.1");
}

INSTANTIATE_TEST_SUITE_P(
    E2E, SentText,
    ::testing::Values(SentTextCase{"USB list", "u-alpha", {"--list", "<device>"}},
                      SentTextCase{"USB dump", "u-alpha", {"--dump", "<device>", "out.json"}},
                      SentTextCase{"simulator list", "S-BOOT", {"--list", "<device>"}},
                      SentTextCase{"simulator dump", "S-BOOT", {"--dump", "<device>", "out.json"}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(Program, DumpWritesARelativePathBeginningWithAColonAsAFile)
{
    const Outcome outcome = run({"--dump", "S-BOOT", ":out.json"});

    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out, "Wrote 3 apps to :out.json\n");
    EXPECT_EQ(parsedArray(read(work + "/:out.json")).size(), 3);
}

struct NonUTF8DumpCase {
    std::string name;
    QString device;
    QByteArray errStart;
    QByteArray errEnd;

    friend void PrintTo(const NonUTF8DumpCase &c, std::ostream *os) { *os << c.name; }
};

class NonUTF8Dump : public Program, public ::testing::WithParamInterface<NonUTF8DumpCase> {};

// The device is looked for first; the path is refused only when the records
// are ready to be written, and nothing is written under another name.
TEST_P(NonUTF8Dump, FailsInTheCommandsOrderAndWritesNothing)
{
    // QProcess passes arguments as UTF-8, so a shell hands over the raw byte.
    const QString script = R"sh(exec "$0" --dump ")sh" + GetParam().device + R"sh(" "$(printf 'caf\351.json')")sh";
    const Outcome outcome = run({"-c", script, fakesProgram}, QStringLiteral("/bin/sh"));

    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.startsWith(GetParam().errStart)) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.endsWith(GetParam().errEnd)) << outcome.err.toStdString();
    EXPECT_EQ(outcome.err.count('\n'), 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    E2E, NonUTF8Dump,
    ::testing::Values(NonUTF8DumpCase{"unknown device", "nope", "No such device: nope\n", "No such device: nope\n"},
                      NonUTF8DumpCase{"known device", "S-BOOT", "Could not write to caf",
                                      ": the path is not valid UTF-8\n"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(Program, DumpIntoAMissingFolderFails)
{
    const Outcome outcome = run({"--dump", "S-BOOT", "missing/out.json"});

    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.startsWith("Could not write to missing/out.json: ")) << outcome.err.toStdString();
    EXPECT_EQ(outcome.err.count('\n'), 1);
    EXPECT_EQ(outcome.out, "");
}

TEST_F(Program, DumpIntoAReadOnlyFolderKeepsTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString folder = work + "/kept";
    ASSERT_TRUE(QDir().mkpath(folder));
    write(folder + "/out.json", "old dump");
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const Outcome outcome = run({"--dump", "S-BOOT", "kept/out.json"});
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Could not write to kept/out.json: Permission denied\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(read(folder + "/out.json"), "old dump");
}

TEST_F(Program, DumpPastTheFileSizeLimitFailsAndLeavesTheOldFile)
{
    write(work + "/out.json", "old dump");
    // The child takes SIGXFSZ as the shell would leave it: by default it ends
    // the process.
    childSetup = [] {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };

    const Outcome outcome = run({"--dump", "S-BOOT", "out.json"});

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Could not write to out.json: File too large\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(read(work + "/out.json"), "old dump");
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"out.json"});
}

// Whether the process has a file open in `folder` (a file being written).
bool writesInto(qint64 pid, const QByteArray &folder)
{
    const QByteArray fds = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR *listing = ::opendir(fds.constData());
    if (!listing)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(listing)) {
        char target[4096];
        const ssize_t length = ::readlink((fds + '/' + entry->d_name).constData(), target, sizeof target);
        if (length > 0 && QByteArray(target, length).startsWith(folder + '/'))
            found = true;
    }
    ::closedir(listing);
    return found;
}

TEST_F(Program, ADumpKilledWhileItWritesLeavesTheOldFileOrTheNewOneAndNothingElse)
{
    const int probe = ::open(QFile::encodeName(work).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0)
        GTEST_SKIP() << "this file system makes no unnamed files; the named fallback is used";
    ::close(probe);
    // Enough apps for a write of several MB.
    QJsonObject apps;
    for (int i = 0; i < 8000; ++i) {
        const QString id = QStringLiteral("com.example.app%1").arg(i);
        apps.insert(id, QJsonObject{{"ApplicationType", "User"}, {"CFBundleName", "App " + QString::number(i)},
                                    {"CFBundleShortVersionString", "1.2.3"}, {"CFBundleVersion", "456"}});
    }
    write(toolData + "/apps-S-BOOT.json", QJsonDocument(apps).toJson());
    const QString dump = work + "/out.json";
    const QByteArray folder = QFile::encodeName(work);

    // Killed once the file is open for writing, and then a little later each
    // time; a kill that comes after the end finds the complete new file.
    int killedWhileWriting = 0;
    for (const int delayMicroseconds : {0, 0, 500, 2000, 8000}) {
        write(dump, "old dump");
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(work);
        process.start(fakesProgram, {"--dump", "S-BOOT", "out.json"});
        ASSERT_TRUE(process.waitForStarted());
        const qint64 pid = process.processId();
        bool writing = false;
        while (!writing && process.state() == QProcess::Running && !process.waitForFinished(0))
            writing = writesInto(pid, folder);
        if (writing) {
            if (delayMicroseconds > 0)
                ::usleep(useconds_t(delayMicroseconds));
            killedWhileWriting += writesInto(pid, folder) ? 1 : 0;
            ::kill(pid_t(pid), SIGKILL);
        }
        process.waitForFinished();

        EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"out.json"})
            << "killed " << delayMicroseconds << " us after the write began";
        const QByteArray bytes = read(dump);
        if (bytes != "old dump") {
            EXPECT_EQ(parsedArray(bytes).size(), 8000) << "killed " << delayMicroseconds << " us after the write began";
        }
    }
    RecordProperty("killedWhileWriting", killedWhileWriting);
    EXPECT_GT(killedWhileWriting, 0) << "no kill came while the file was being written";
}

// --- identifiers that are not UTF-8 -----------------------------------------------

struct RawArgumentsCase {
    std::string name;
    QString arguments; // as a shell writes them, printf escapes allowed
    QByteArray err;

    friend void PrintTo(const RawArgumentsCase &c, std::ostream *os) { *os << c.name; }
};

class NotUTF8 : public Program, public ::testing::WithParamInterface<RawArgumentsCase> {};

TEST_P(NotUTF8, IsRefusedAfterTheDeviceLookupAndNothingReachesTheDevice)
{
    // QProcess passes arguments as UTF-8, so a shell hands over the raw bytes.
    const Outcome outcome = run({"-c", "exec \"$0\" " + GetParam().arguments, fakesProgram}, "/bin/sh");

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, GetParam().err);
    EXPECT_EQ(outcome.out, "");
    for (const QString &line : logLines("xcrun.log")) {
        EXPECT_FALSE(line.contains("uninstall")) << line.toStdString();
        EXPECT_FALSE(line.contains("listapps")) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    E2E, NotUTF8,
    ::testing::Values(
        RawArgumentsCase{"delete, bundle ID", R"sh(--delete S-BOOT "$(printf 'com.caf\351')")sh",
                         "Not a valid UTF-8 bundle ID: com.caf\xEF\xBF\xBD\n"},
        RawArgumentsCase{"delete, unknown device", R"sh(--delete "$(printf 'S-\351')" com.a)sh",
                         "No such device: S-\xEF\xBF\xBD\n"},
        RawArgumentsCase{"list, unknown device", R"sh(--list "$(printf 'S-\351')")sh",
                         "No such device: S-\xEF\xBF\xBD\n"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- no such device ---------------------------------------------------

struct LineCase {
    std::string name;
    QStringList arguments;
    QByteArray err;

    friend void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }
};

class OneLine : public Program, public ::testing::WithParamInterface<LineCase> {};

TEST_P(OneLine, FailsWithOneLineAndStatus1)
{
    const Outcome outcome = run(GetParam().arguments);

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, GetParam().err);
    EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    E2E, OneLine,
    ::testing::Values(LineCase{"unknown device", {"--list", "nope"}, "No such device: nope\n"},
                      LineCase{"system in the device position", {"--list", "--system", "x"},
                               "No such device: --system\n"},
                      LineCase{"a simulator that is not booted", {"--delete", "S-OFF", "com.a"},
                               "No such device: S-OFF\n"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- the window ------------------------------------------------------------------

// The window reads one USB iPhone with three user apps. The probe compiled
// into the test variant prints what the window shows once the refresh has
// ended, then closes it.
class WindowRun : public Program
{
protected:
    QString configHome = dir.filePath("home/config");
    QString runtimeDir = dir.filePath("runtime");

    void SetUp() override
    {
        Program::SetUp();
        ASSERT_TRUE(QDir().mkpath(configHome));
        ASSERT_TRUE(QDir().mkpath(runtimeDir));
        // Without a private runtime folder the platform plugin warns on stderr.
        ASSERT_TRUE(QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writeWindowScenario();
        // Nothing reaches the network: no App Store checks, no usage data;
        // automatic update checks are off until the user turns them on.
        QSettings settings(configHome + "/durmane/Brindlecap.conf", QSettings::IniFormat);
        settings.setValue("Brindlecap.settings", QByteArray(R"({"checkAppStore":false,"shareUsageData":false})"));
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    void writeWindowScenario()
    {
        writeDevices({alphaIPhone({{"com.a", usbApp("com.a", "Alpha", "User", 4096, 512)},
                                   {"com.b", usbApp("com.b", "Beta", "User", 8192, 0)},
                                   {"com.g", usbApp("com.g", "Gamma", "User", 1024, 1)}})});
        write(toolData + "/devices.json", R"({"devices":{}})");
    }

    Outcome runWindow(const QStringList &arguments)
    {
        QProcessEnvironment env = environment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", configHome);
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        env.insert("BRINDLECAP_WINDOW_PROBE", "1");
        return runWith(arguments, env);
    }

    static void expectTheWindowShowedAlpha(const Outcome &outcome)
    {
        EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
        ASSERT_TRUE(outcome.out.endsWith('\n')) << outcome.out.toStdString();
        EXPECT_EQ(outcome.out.count('\n'), 1) << "one line and nothing else: " << outcome.out.toStdString();
        const QJsonDocument shown = QJsonDocument::fromJson(outcome.out);
        EXPECT_EQ(shown.object(), (QJsonObject{{"windowTitle", ""},
                                               {"device", "alpha"},
                                               {"rows", QJsonArray{"Alpha", "Beta", "Gamma"}},
                                               {"exportEnabled", true},
                                               {"deleteAction", "Delete app"}}))
            << outcome.out.toStdString();
    }
};

class WindowStart : public WindowRun, public ::testing::WithParamInterface<LineCase> {};

TEST_P(WindowStart, OpensTheWindowOnTheDevice)
{
    expectTheWindowShowedAlpha(runWindow(GetParam().arguments));
}

INSTANTIATE_TEST_SUITE_P(E2E, WindowStart,
                         ::testing::Values(LineCase{"no arguments", {}, {}}, LineCase{"list without device", {"--list"}, {}},
                                           LineCase{"delete without bundle ID", {"--delete", "D"}, {}},
                                           LineCase{"an unknown option", {"--bogus"}, {}},
                                           LineCase{"a toolkit option", {"-platform", "offscreen"}, {}}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

class NoDisplay : public Program, public ::testing::WithParamInterface<LineCase> {};

TEST_P(NoDisplay, SaysSoInOneLineAndEndsWithStatus1)
{
    QProcessEnvironment env = environment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);

    const Outcome outcome = runWith(GetParam().arguments, env);

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Brindlecap cannot open its window: no display is available.\n");
    EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(E2E, NoDisplay,
                         ::testing::Values(LineCase{"no arguments", {}, {}}, LineCase{"help", {"--help"}, {}},
                                           LineCase{"a mistyped command", {"--lsit-devices"}, {}},
                                           LineCase{"a command without its arguments", {"--dump", "S-BOOT"}, {}}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

struct DisplayCase {
    std::string name;
    QList<QPair<QString, QString>> environment; // set after the display variables are removed
    friend void PrintTo(const DisplayCase &c, std::ostream *os) { *os << c.name; }
};

class UnreachableDisplay : public Program, public ::testing::WithParamInterface<DisplayCase> {};

// Qt's own warnings may come first; what ends the process is our line, not
// an abort.
TEST_P(UnreachableDisplay, EndsLikeNoDisplayWithoutAborting)
{
    QProcessEnvironment env = environment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    for (const auto &[name, value] : GetParam().environment)
        env.insert(name, value);

    const Outcome outcome = runWith({}, env);

    EXPECT_EQ(outcome.status, 1);
    const QList<QByteArray> lines = outcome.err.trimmed().split('\n');
    EXPECT_EQ(lines.last(), "Brindlecap cannot open its window: no display is available.")
        << outcome.err.toStdString();
    EXPECT_FALSE(outcome.err.contains("Reinstalling")) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    E2E, UnreachableDisplay,
    ::testing::Values(DisplayCase{"an X display with no server", {{"DISPLAY", ":65000"}}},
                      DisplayCase{"a platform that is not installed", {{"QT_QPA_PLATFORM", "nosuchplatform"}}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- a settings file that is no file of ours ----------------------------------------

enum class SettingsStore { fifo, device, bigFile, linkToFile };

struct SettingsStoreCase {
    std::string name;
    SettingsStore kind;
    friend void PrintTo(const SettingsStoreCase &c, std::ostream *os) { *os << c.name; }
};

struct FileIdentity {
    mode_t type = 0;
    off_t size = -1;
    ino_t inode = 0;
    dev_t device = 0;
    bool operator==(const FileIdentity &) const = default;
    friend void PrintTo(const FileIdentity &f, std::ostream *os)
    {
        *os << "type " << std::oct << f.type << std::dec << ", size " << f.size << ", inode " << f.inode;
    }
};

FileIdentity identityOf(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_mode & S_IFMT, status.st_size, status.st_ino, status.st_rdev};
}

class SettingsStoreRun : public WindowRun, public ::testing::WithParamInterface<SettingsStoreCase> {};

// With the defaults App Store checks are on; apps of this maker that no
// store signed are never looked up, so nothing reaches the network.
TEST_P(SettingsStoreRun, TheWindowStartsAndTheStoreIsLeftAsItWas)
{
    writeDevices({alphaIPhone({{"com.apple.a", usbApp("com.apple.a", "Alpha", "User", 4096, 512)},
                               {"com.apple.b", usbApp("com.apple.b", "Beta", "User", 8192, 0)},
                               {"com.apple.g", usbApp("com.apple.g", "Gamma", "User", 1024, 1)}})});
    const QString store = configHome + "/durmane/Brindlecap.conf";
    const QString real = dir.filePath("real.conf");
    const QByteArray encoded = QFile::encodeName(store);
    ASSERT_TRUE(QFile::rename(store, real));
    switch (GetParam().kind) {
    case SettingsStore::fifo:
        ASSERT_EQ(::mkfifo(encoded.constData(), 0600), 0);
        break;
    case SettingsStore::device:
        // A node of our own, never one of the system's: only a process that
        // cannot replace /dev/null gets a link to it.
        if (geteuid() != 0) {
            ASSERT_TRUE(QFile::link("/dev/null", store));
        } else {
            const QString node = dir.filePath("null-node");
            if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                GTEST_SKIP() << "root here cannot make device nodes";
            ASSERT_TRUE(QFile::link(node, store));
        }
        break;
    case SettingsStore::bigFile: {
        QFile big(store);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(100 * 1000 * 1000));
        break;
    }
    case SettingsStore::linkToFile:
        ASSERT_TRUE(QFile::link(real, store));
        break;
    }
    const QString named = QFileInfo(store).canonicalFilePath().isEmpty() ? store : QFileInfo(store).canonicalFilePath();
    const FileIdentity before = identityOf(named);
    const FileIdentity linkBefore = identityOf(store);
    successIsQuiet = false;

    const Outcome outcome = runWindow({});

    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    const QJsonObject shown = QJsonDocument::fromJson(outcome.out).object();
    EXPECT_EQ(shown.value("rows").toArray(), (QJsonArray{"Alpha", "Beta", "Gamma"})) << outcome.out.toStdString();
    if (GetParam().kind == SettingsStore::linkToFile) {
        EXPECT_EQ(outcome.err, "");
        EXPECT_TRUE(QFileInfo(store).isSymLink());
        QSettings saved(real, QSettings::IniFormat);
        EXPECT_TRUE(saved.value("Brindlecap.telemetry.launched").toBool()) << "read and saved through the link";
        EXPECT_TRUE(saved.contains("Brindlecap.settings"));
        return;
    }
    // One log line, whatever prefix Qt's message pattern gives it.
    EXPECT_EQ(outcome.err.count('\n'), 1) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.endsWith(
        "The settings file is not a regular file of a sane size; settings are kept in memory for this run\n"))
        << outcome.err.toStdString();
    EXPECT_EQ(identityOf(named), before);
    EXPECT_EQ(identityOf(store), linkBefore);
    EXPECT_EQ(QDir(configHome + "/durmane").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"Brindlecap.conf"});
}

INSTANTIATE_TEST_SUITE_P(
    E2E, SettingsStoreRun,
    ::testing::Values(SettingsStoreCase{"a FIFO", SettingsStore::fifo},
                      SettingsStoreCase{"a link to a device", SettingsStore::device},
                      SettingsStoreCase{"a 100 MB file", SettingsStore::bigFile},
                      SettingsStoreCase{"a link to a regular file", SettingsStore::linkToFile}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// Without the switch the test variant is the program a user runs over the
// fakes: its window stays open and nothing is printed.
class WindowWithoutProbe : public WindowRun, public ::testing::WithParamInterface<std::optional<QString>> {};

TEST_P(WindowWithoutProbe, KeepsTheWindowOpen)
{
    QProcessEnvironment env = environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("XDG_RUNTIME_DIR", runtimeDir);
    env.remove("BRINDLECAP_WINDOW_PROBE");
    if (GetParam())
        env.insert("BRINDLECAP_WINDOW_PROBE", *GetParam());
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work);
    process.start(fakesProgram, QStringList());
    ASSERT_TRUE(process.waitForStarted());
    // With the probe the window reports and closes well within this.
    EXPECT_FALSE(process.waitForFinished(4000)) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput(), "");
    process.kill();
    process.waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(E2E, WindowWithoutProbe, ::testing::Values(std::nullopt, QStringLiteral("0")),
                         [](const auto &info) { return std::string(info.param ? "switchOff" : "switchUnset"); });

TEST(ProbeSwitch, OnlyTheTestVariantKnowsIt)
{
    const auto mentions = [](const QString &program) {
        QFile file(program);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << program.toStdString();
        return file.readAll().contains("BRINDLECAP_WINDOW_PROBE");
    };
    EXPECT_TRUE(mentions(fakesProgram));
    EXPECT_FALSE(mentions(shippedProgram));
}

TEST_F(WindowRun, LegacyFoldersMoveBeforeTheWindowOpens)
{
    QDir().mkpath(dataHome + "/Quenmar");
    write(dataHome + "/Quenmar/history-u-old.json", "{}");

    expectTheWindowShowedAlpha(runWindow({}));

    EXPECT_EQ(read(dataHome + "/Brindlecap/history-u-old.json"), "{}");
    EXPECT_FALSE(QFileInfo::exists(dataHome + "/Quenmar"));
}

// --- the README's examples ---------------------------------------------------------

TEST_F(Program, TheExampleSimulatorsListTheirAppsWithTheirSizes)
{
    // A copy made as the README says: the fake tools log into their folder,
    // and only folders that exist are measured.
    const QString copy = dir.filePath("example");
    QProcess prepare;
    prepare.start("bash", {QStringLiteral(FAKE_EXAMPLES) + "/copy-to", copy});
    ASSERT_TRUE(prepare.waitForFinished(60000));
    ASSERT_EQ(prepare.exitCode(), 0) << prepare.readAllStandardError().toStdString();
    QProcessEnvironment env = environment();
    env.insert("FAKE_SIMCTL_DATA", copy + "/simulators");

    const Outcome outcome = runWith({"--list", "SIM-1", "--system"}, env);

    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    const QJsonArray listed = parsedArray(outcome.out);
    EXPECT_EQ(listed.size(), 12);
    const QStringList ids = bundleIDs(listed);
    EXPECT_TRUE(ids.contains("com.apple.Preferences"));
    EXPECT_TRUE(ids.contains("com.example.notes"));
    for (const QJsonValue &value : listed) {
        const InstalledApp app = InstalledApp::fromJson(value);
        if (app.type != AppType::user)
            continue;
        ASSERT_TRUE(app.sizes) << app.bundleID.toStdString() << " has no sizes";
        EXPECT_TRUE(app.sizes->staticBytes && app.sizes->dynamicBytes) << app.bundleID.toStdString();
    }
    // The notes app as du.table gives it, in kB.
    const auto notes = std::find_if(listed.begin(), listed.end(), [](const QJsonValue &value) {
        return value.toObject().value("bundleID").toString() == "com.example.notes";
    });
    ASSERT_NE(notes, listed.end());
    const InstalledApp app = InstalledApp::fromJson(*notes);
    ASSERT_TRUE(app.sizes);
    EXPECT_EQ(app.sizes->staticBytes, qint64(48000) * 1024);
    EXPECT_EQ(app.sizes->dynamicBytes, qint64(9000) * 1024);
}

// The examples as scripts/demo copies them for the window.
class DemoExamples : public Program
{
protected:
    QString copy = dir.filePath("demo");

    void SetUp() override
    {
        Program::SetUp();
        QProcess prepare;
        prepare.start("bash", {QStringLiteral(FAKE_EXAMPLES) + "/copy-to", copy});
        ASSERT_TRUE(prepare.waitForFinished(60000));
        ASSERT_EQ(prepare.exitCode(), 0) << prepare.readAllStandardError().toStdString();
        ASSERT_TRUE(QDir().mkpath(copy + "/runtime"));
        ASSERT_TRUE(QFile::setPermissions(copy + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QProcessEnvironment demoEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", copy + "/home");
        env.insert("XDG_CONFIG_HOME", copy + "/config");
        env.insert("XDG_DATA_HOME", copy + "/data");
        env.insert("XDG_CACHE_HOME", copy + "/cache");
        env.insert("XDG_RUNTIME_DIR", copy + "/runtime");
        env.insert("FAKE_SIMCTL_DATA", copy + "/simulators");
        env.insert("FAKEMD_SCENARIO", copy + "/scenario.plist");
        return env;
    }
};

struct ExampleDevice {
    std::string name;
    QString id;
    int offloaded;
};

class ExampleDevices : public DemoExamples, public ::testing::WithParamInterface<ExampleDevice> {};

TEST_P(ExampleDevices, HoldEveryKindOfApp)
{
    const Outcome outcome = runWith({"--list", GetParam().id, "--system"}, demoEnvironment());

    ASSERT_EQ(outcome.status, 0) << outcome.err.toStdString();
    const QJsonArray listed = parsedArray(outcome.out);
    EXPECT_GE(listed.size(), 12);
    int system = 0, removable = 0, offloaded = 0, appLibraryOnly = 0, sized = 0;
    for (const QJsonValue &value : listed) {
        const InstalledApp app = InstalledApp::fromJson(value);
        system += app.type == AppType::system;
        removable += app.isRemovable;
        offloaded += app.isOffloaded;
        appLibraryOnly += app.homeScreen && app.homeScreen->place == HomeScreenLocation::Place::appLibrary;
        sized += app.sizes.has_value();
    }
    EXPECT_GE(system, 2);
    EXPECT_GE(removable, 8);
    EXPECT_EQ(offloaded, GetParam().offloaded) << "simulators have no offloaded apps";
    EXPECT_EQ(appLibraryOnly, 1);
    EXPECT_GE(sized, 8);
}

INSTANTIATE_TEST_SUITE_P(E2E, ExampleDevices,
                         ::testing::Values(ExampleDevice{"usb", "usb-example-1", 1},
                                           ExampleDevice{"simulator", "SIM-1", 0}),
                         [](const auto &info) { return info.param.name; });

TEST_F(DemoExamples, TheWindowOpensOnTheExampleIPhone)
{
    QProcessEnvironment env = demoEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("BRINDLECAP_WINDOW_PROBE", "1");

    const Outcome outcome = runWith({}, env);

    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    const QJsonObject shown = QJsonDocument::fromJson(outcome.out).object();
    EXPECT_EQ(shown.value("device").toString(), "Example iPhone") << outcome.out.toStdString();
    EXPECT_EQ(shown.value("rows").toArray().size(), 10) << outcome.out.toStdString();
}

TEST_F(Program, TheExampleScenarioListsItsDevice)
{
    QProcessEnvironment env = environment();
    env.insert("FAKEMD_SCENARIO", QStringLiteral(FAKE_EXAMPLES) + "/scenario.plist");

    const Outcome outcome = runWith({"--list-devices"}, env);

    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    const QJsonArray listed = parsedArray(outcome.out);
    ASSERT_FALSE(listed.isEmpty()) << outcome.out.toStdString();
    EXPECT_EQ(DeviceDescriptor::fromJson(listed[0]),
              (DeviceDescriptor{"usb-example-1", "Example iPhone", DeviceKind::usb, "iOS 17.2", "iPhone15,2"}));
}

// --- the shipped program ------------------------------------------------------------

TEST_F(Program, TheShippedProgramFindsNothingOnLinux)
{
    if (QFileInfo::exists(QStringLiteral(DEFAULT_MOBILEDEVICE_PATH)) || QFileInfo::exists(QStringLiteral(DEFAULT_XCRUN_PATH)))
        GTEST_SKIP() << "this machine has the device framework or the simulator tool";

    const Outcome outcome = run({"--list-devices"}, shippedProgram);

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, QByteArray("[]\n"));
    EXPECT_EQ(parsedArray(outcome.out), QJsonArray());
    EXPECT_FALSE(QFileInfo::exists(toolData + "/xcrun.log")) << "the fake tools are not the shipped program's";
}

TEST_F(Program, TheShippedProgramReportsAMissingUSBDevice)
{
    if (QFileInfo::exists(QStringLiteral(DEFAULT_MOBILEDEVICE_PATH)) || QFileInfo::exists(QStringLiteral(DEFAULT_XCRUN_PATH)))
        GTEST_SKIP() << "this machine has the device framework or the simulator tool";

    const Outcome outcome = run({"--list", "u-alpha"}, shippedProgram);

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "No such device: u-alpha\n");
}

} // namespace
