#include "settings_file_guard.h"

#include "case_name.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace brindlecap {
namespace {

enum class Kind { missing, smallFile, linkToSmallFile, bigFile, fifo, linkToFifo, folder, danglingLink, linkToDevice };

struct UsableCase {
    std::string name;
    Kind kind;
    bool usable;
    friend void PrintTo(const UsableCase &c, std::ostream *os) { *os << c.name; }
};

class UsableSettingsFile : public ::testing::TestWithParam<UsableCase> {};

TEST_P(UsableSettingsFile, IsJudgedByWhatThePathFinallyNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Brindlecap.conf");
    const QString other = dir.filePath("elsewhere");
    const QByteArray encodedOther = QFile::encodeName(other);
    switch (GetParam().kind) {
    case Kind::missing:
        break;
    case Kind::smallFile:
        test::writeBytes(path, "[General]\n");
        break;
    case Kind::linkToSmallFile:
        test::writeBytes(other, QByteArray(maxSettingsFileBytes, 'x'));
        ASSERT_TRUE(QFile::link(other, path));
        break;
    case Kind::bigFile: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(maxSettingsFileBytes + 1));
        break;
    }
    case Kind::fifo:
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
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // The child's own home, and the names of the window mode.
    static void beTheWindowMode(const QString &home)
    {
        qputenv("HOME", QFile::encodeName(home));
        QCoreApplication::setOrganizationName(QStringLiteral("durmane"));
        QCoreApplication::setApplicationName(QStringLiteral("Brindlecap"));
    }

    QTemporaryDir home;
};

TEST_F(SettingsFileGuardProcess, NamesTheFileQSettingsUses)
{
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

} // namespace
} // namespace brindlecap
