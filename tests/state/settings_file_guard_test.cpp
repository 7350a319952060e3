/*
 * Checks how the settings guard treats whatever sits at the path of the user's settings file. A
 * table of path kinds goes straight to isUsableSettingsFile. The process tests run their bodies in
 * a child through EXPECT_EXIT and report by exit status. Later ones replace a regular file with
 * something else in mid-run, then check that saves leave the replacement alone while the values
 * stay in memory. Within a child the order counts: HOME and the application names are set first,
 * since the settings path follows from them, and only then are paths asked for or QSettings
 * objects made.
 */
#include "settings_file_guard.h"

#include "app_settings.h"
#include "capturing_log_writer.h"
#include "case_name.h"
#include "log_message.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace brindlecap {
namespace {

// What the test puts at the settings path before asking. The link kinds point at a second path in
// the same folder, except the device one, which points at /dev/null.
enum class Kind { missing, smallFile, linkToSmallFile, bigFile, fifo, linkToFifo, folder, danglingLink, linkToDevice };

struct UsableCase {
    std::string name;
    Kind kind;
    bool usable;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
    // otherwise dump the struct's bytes.
    friend void PrintTo(const UsableCase &c, std::ostream *os) { *os << c.name; }
};

class UsableSettingsFile : public ::testing::TestWithParam<UsableCase> {};

// Builds one kind of path per row and asks once. Links are judged by their target: a link to a
// small file passes and a link to a FIFO fails, so being a link decides nothing by itself.
TEST_P(UsableSettingsFile, IsJudgedByWhatThePathFinallyNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Brindlecap.conf");
    // The target of the link rows. It stays absent for danglingLink, which is what makes that link
    // dangle.
    const QString other = dir.filePath("elsewhere");
    const QByteArray encodedOther = QFile::encodeName(other);
    switch (GetParam().kind) {
    // Nothing is created, and the path still counts as usable: QSettings makes its file on the
    // first save.
    case Kind::missing:
        break;
    case Kind::smallFile:
        test::writeBytes(path, "[General]\n");
        break;
    case Kind::linkToSmallFile:
        // Exactly maxSettingsFileBytes long. Together with the bigFile row, one byte longer, this
        // pins the bound as inclusive: N bytes pass and N + 1 do not.
        test::writeBytes(other, QByteArray(maxSettingsFileBytes, 'x'));
        ASSERT_TRUE(QFile::link(other, path));
        break;
    case Kind::bigFile: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing sets the length without building the content in memory; the length is what this
        // row is about.
        ASSERT_TRUE(file.resize(maxSettingsFileBytes + 1));
        break;
    }
    case Kind::fifo:
        // A plain open of a FIFO for reading blocks until a writer comes, so a check that opened
        // the path this way would hang here instead of answering false.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Kind::linkToFifo:
        ASSERT_EQ(::mkfifo(encodedOther.constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(other, path));
        break;
    case Kind::folder:
        ASSERT_TRUE(QDir().mkpath(path));
        break;
    case Kind::danglingLink:
        ASSERT_TRUE(QFile::link(other, path));
        break;
    case Kind::linkToDevice:
        // Only looked at, never opened.
        ASSERT_TRUE(QFile::link("/dev/null", path));
        break;
    }

    EXPECT_EQ(isUsableSettingsFile(path), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFileGuard, UsableSettingsFile,
    ::testing::Values(UsableCase{"missing", Kind::missing, true}, UsableCase{"a small file", Kind::smallFile, true},
                      UsableCase{"a link to a file at the bound", Kind::linkToSmallFile, true},
                      UsableCase{"a file past the bound", Kind::bigFile, false},
                      UsableCase{"a FIFO", Kind::fifo, false}, UsableCase{"a link to a FIFO", Kind::linkToFifo, false},
                      UsableCase{"a folder", Kind::folder, false},
                      UsableCase{"a link to nothing yet", Kind::danglingLink, true},
                      UsableCase{"a link to a device", Kind::linkToDevice, false}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// Each runs in a fresh child process: the guard changes where every
// QSettings() of the process goes.
class SettingsFileGuardProcess : public ::testing::Test
{
protected:
    // In this style the child starts the test binary again and runs this test from the beginning,
    // rather than going on from a fork of the parent. It therefore has its own fixture, with its
    // own temporary home.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // The child's own home, and the names of the window mode.
    static void beTheWindowMode(const QString &home)
    {
        // Must come before the first QSettings, because Qt works out the user's settings folder
        // from the environment and a later change may not move it.
        qputenv("HOME", QFile::encodeName(home));
        // A default-constructed QSettings takes its file from these two names, which is why the
        // file is called Brindlecap.conf.
        QCoreApplication::setOrganizationName(QStringLiteral("durmane"));
        QCoreApplication::setApplicationName(QStringLiteral("Brindlecap"));
    }

    QTemporaryDir home;
};

// The other process tests plant their files at userSettingsFiles().first(), so they say something
// about QSettings() only as long as this one holds.
TEST_F(SettingsFileGuardProcess, NamesTheFileQSettingsUses)
{
    // The exit status carries the verdict. std::_Exit leaves without running destructors or exit
    // handlers, so no late save can follow the check. The empty pattern accepts whatever the child
    // prints.
    EXPECT_EXIT(
        {
            beTheWindowMode(home.path());
            const bool same = userSettingsFiles().first() == QSettings().fileName();
            std::_Exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SettingsFileGuardProcess, AFifoLeavesEverySettingsObjectInMemory)
{
    // A status of 12 would read as 4 + 8: a second object missed the change, and the path no
    // longer held a FIFO. The folder listing asks for QDir::System because Qt leaves FIFOs out
    // without it. It must show Brindlecap.conf alone, which rules out a lock or temporary file
    // left beside it.
    EXPECT_EXIT(
        {
            beTheWindowMode(home.path());
            const QString file = userSettingsFiles().first();
            QDir().mkpath(QFileInfo(file).path());
            ::mkfifo(QFile::encodeName(file).constData(), 0600);

            // One bit per check, for the exit status.
            int failures = useSettingsFilesOnlyIfUsable() ? 1 : 0;
            QSettings kept;
            failures |= kept.allKeys().isEmpty() ? 0 : 2;
            kept.setValue(QStringLiteral("Brindlecap.telemetry.launched"), true);
            kept.sync();
            // Another object of the run sees the change.
            failures |= QSettings().value(QStringLiteral("Brindlecap.telemetry.launched")).toBool() ? 0 : 4;
            struct stat status {};
            failures |= ::lstat(QFile::encodeName(file).constData(), &status) == 0 && S_ISFIFO(status.st_mode) ? 0 : 8;
            failures |= QDir(QFileInfo(file).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                                == QStringList{QStringLiteral("Brindlecap.conf")}
                            ? 0
                            : 16;
            std::_Exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SettingsFileGuardProcess, ARegularFileIsReadAndWrittenAsBefore)
{
    // The inner scope matters: the first QSettings writes its value out when destroyed, so the
    // file exists with kept=7 before the guard looks at it. Here failures is a count and not a bit
    // mask, so two misses exit with 2.
    EXPECT_EXIT(
        {
            beTheWindowMode(home.path());
            const QString file = userSettingsFiles().first();
            QDir().mkpath(QFileInfo(file).path());
            {
                QSettings before(file, QSettings::IniFormat);
                before.setValue(QStringLiteral("kept"), 7);
            }

            int failures = useSettingsFilesOnlyIfUsable() ? 0 : 1;
            QSettings settings;
            failures += settings.value(QStringLiteral("kept")).toInt() == 7 ? 0 : 1;
            settings.setValue(QStringLiteral("added"), 8);
            settings.sync();
            failures += QSettings(file, QSettings::IniFormat).value(QStringLiteral("added")).toInt() == 8 ? 0 : 1;
            std::_Exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

// --- a file swapped while the program runs -----------------------------------------

enum class Swap { linkToDevice, fifo, linkToFifo, folder };

struct SwapCase {
    std::string name;
    Swap swap;
    friend void PrintTo(const SwapCase &c, std::ostream *os) { *os << c.name; }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class SettingsFileSwappedWhileRunning : public SettingsFileGuardProcess,
                                        public ::testing::WithParamInterface<SwapCase>
{
};

// What the path named after the swap: a device node, FIFO or folder, and the
// link to it when there is one. Empty when it cannot be made.
bool swapIn(Swap swap, const QString &file, const QString &node)
{
    const QByteArray encodedFile = QFile::encodeName(file);
    // Only the two link swaps use the node. A caller asking for a plain FIFO or a folder can pass
    // an empty path.
    const QByteArray encodedNode = QFile::encodeName(node);
    // The old file has to go first, since mkfifo, symlink and mkdir all refuse a name that exists.
    // A missing file makes the swap fail as well.
    if (::unlink(encodedFile.constData()) != 0)
        return false;
    switch (swap) {
    case Swap::linkToDevice:
        // The null device's numbers, made here rather than taken from /dev.
        return ::mknod(encodedNode.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0
            && ::symlink(encodedNode.constData(), encodedFile.constData()) == 0;
    case Swap::fifo:
        return ::mkfifo(encodedFile.constData(), 0600) == 0;
    // The target is made before the link, and when that fails no link is made.
    case Swap::linkToFifo:
        return ::mkfifo(encodedNode.constData(), 0600) == 0
            && ::symlink(encodedNode.constData(), encodedFile.constData()) == 0;
    case Swap::folder:
        return ::mkdir(encodedFile.constData(), 0700) == 0;
    }
    return false;
}

// Uses lstat, so a link is reported as a link and not as its target. A path that names nothing
// gives 0; for the FIFO and folder swaps the node is never made, and its 0 before and after the
// saves compares equal.
mode_t typeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// Every way a save can come: the settings record's, QSettings' own deferred
// write, one asked for by sending the event, and the last one at the end.
// None of them touches what the path now names, nor waits on it, and the
// changes stay in memory.
TEST_P(SettingsFileSwappedWhileRunning, IsNeverReplacedNorReadAndTheChangesStayInMemory)
{
    const Swap swap = GetParam().swap;
    // Tries the privileged call before the child starts, so that a machine where it is refused
    // skips the row instead of failing it. The probe is removed again at once.
    if (swap == Swap::linkToDevice) {
        const QByteArray probe = QFile::encodeName(QDir(home.path()).filePath("probe"));
        if (::mknod(probe.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            GTEST_SKIP() << "device nodes cannot be made here (they need root)";
        ::unlink(probe.constData());
    }
    // The first sync must reach the file, which shows that saving works before the swap. After it,
    // sendPostedEvents delivers the deferred write without an event loop. The check bits add up to
    // 31 at most, so 100 stands apart for a swap that could not be made. Types are compared with
    // those taken right after the swap, and the log must hold exactly one line although several
    // saves were refused.
    EXPECT_EXIT(
        {
            // A guard against a hang in the child, not a timing assertion.
            ::alarm(60);
            beTheWindowMode(home.path());
            const QString file = userSettingsFiles().first();
            const QString node = QDir(home.path()).filePath("node");
            QDir().mkpath(QFileInfo(file).path());
            test::writeBytes(file, "[General]\n");
            int failures = useSettingsFilesOnlyIfUsable() ? 0 : 1;
            auto log = std::make_shared<test::CapturingLogWriter>();
            test::ScopedLogWriter logged(log);
            SettingsSaveGuard guard;
            QSettings settings;
            // Made before the swap: making one reads the files, which only
            // the saves below are guarded against.
            QSettings other;
            settings.setValue(QStringLiteral("before"), 1);
            syncSettingsIfUsable(settings);
            failures |= QSettings(file, QSettings::IniFormat).value(QStringLiteral("before")).toInt() == 1 ? 0 : 2;

            if (!swapIn(swap, file, node))
                std::_Exit(100);
            const mode_t fileType = typeOf(file);
            const mode_t nodeType = typeOf(node);

            AppSettings changed;
            changed.checkAppStore = false;
            changed.save(settings);
            settings.setValue(QStringLiteral("deferred"), 2);
            QCoreApplication::sendPostedEvents();
            other.setValue(QStringLiteral("sent"), 3);
            QEvent update(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(&other, &update);
            syncUserSettingsIfUsable();

            failures |= typeOf(file) == fileType && typeOf(node) == nodeType ? 0 : 4;
            failures |= AppSettings::load(settings) == changed && settings.value(QStringLiteral("deferred")).toInt() == 2
                            ? 0
                            : 8;
            failures |= log->entries.size() == 1 && log->entries.first().text == text(LogMessage::settingsFileUnusable)
                            ? 0
                            : 16;
            std::_Exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(SettingsFileGuard, SettingsFileSwappedWhileRunning,
                         ::testing::Values(SwapCase{"a link to a device node", Swap::linkToDevice},
                                           SwapCase{"a FIFO", Swap::fifo},
                                           SwapCase{"a link to a FIFO", Swap::linkToFifo},
                                           SwapCase{"a folder", Swap::folder}),
                         [](const auto &info) { return test::caseName(info.param.name, info.index); });

// Swapped back for a regular file, a settings file once refused stays so for
// the run, as the log line says.
TEST_F(SettingsFileGuardProcess, ARefusedFileStaysRefusedForTheRun)
{
    // The first question meets the FIFO and must be answered no, which is the refusal to remember.
    // The second meets a regular file again and must still get no. Were the refusal forgotten, the
    // sync would write x into the new file and its bytes would no longer equal the bare [General]
    // line, setting bit 4.
    EXPECT_EXIT(
        {
            ::alarm(60);
            beTheWindowMode(home.path());
            const QString file = userSettingsFiles().first();
            QDir().mkpath(QFileInfo(file).path());
            test::writeBytes(file, "[General]\n");
            QSettings settings;
            if (!swapIn(Swap::fifo, file, QString()))
                std::_Exit(100);
            settings.setValue(QStringLiteral("x"), 1);
            int failures = settingsFilesUsableNow(settings) ? 1 : 0;
            ::unlink(QFile::encodeName(file).constData());
            test::writeBytes(file, "[General]\n");
            failures |= settingsFilesUsableNow(settings) ? 2 : 0;
            syncSettingsIfUsable(settings);
            failures |= test::fileBytes(file) == "[General]\n" ? 0 : 4;
            std::_Exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace brindlecap
