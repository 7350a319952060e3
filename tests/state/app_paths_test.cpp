/*
 * Checks where files are placed: how an identifier becomes a file name, how folders are created,
 * and which folders the standard paths and the lookup cache resolve to. The path tests point the
 * XDG variables at temporary folders through ScopedEnv and leave Qt's test mode through
 * RealStandardPaths. Both act on construction and undo it on destruction, so they must be named
 * locals created before the path is asked for.
 */
#include "app_paths.h"
#include "lookup_cache.h"

#include "case_name.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace brindlecap {
namespace {

struct FileNameCase {
    std::string name;
    QString prefix;
    QString deviceID;
    QString expected;
};

void PrintTo(const FileNameCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeviceFileNameTest : public ::testing::TestWithParam<FileNameCase>
{
};

TEST_P(DeviceFileNameTest, NamesOneFileInsideItsFolder)
{
    const FileNameCase &c = GetParam();
    const QString name = deviceFileName(c.prefix, c.deviceID);
    EXPECT_EQ(name, c.expected);

    // Joins the name to a real folder to show that an identifier cannot lead out of it: "../x"
    // becomes "history-.._x.json", whose parent is still that folder.
    const QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    EXPECT_EQ(QFileInfo(QDir(folder), name).absolutePath(), folder);
}

// A slash or a NUL each turns into one underscore, so "//" gives "__". Backslashes and dots stay,
// and an empty identifier still yields a usable name.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, DeviceFileNameTest,
    ::testing::Values(
        FileNameCase{"plain", "history-", "abc", "history-abc.json"},
        FileNameCase{"slash", "history-", "a/b", "history-a_b.json"},
        FileNameCase{"parent folder", "history-", "../x", "history-.._x.json"},
        FileNameCase{"only slashes", "sizes-", "//", "sizes-__.json"},
        FileNameCase{"NUL", "history-", QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), "history-a_b.json"},
        FileNameCase{"empty", "history-", "", "history-.json"},
        FileNameCase{"sizes prefix", "sizes-", "00008030-001A/x", "sizes-00008030-001A_x.json"},
        FileNameCase{"backslash and dots kept", "history-", "a\\b..c", "history-a\\b..c.json"}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(EnsureFolderTest, CreatesMissingParentsAndFailsWhereAFileStands)
{
    const QTemporaryDir dir;
    const QString nested = dir.filePath("a/b/c");
    EXPECT_TRUE(ensureFolder(nested));
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_TRUE(ensureFolder(nested)) << "an existing folder is fine";

    // A regular file takes the place of a parent folder, so nothing can be created below it and
    // the call has to return false.
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(ensureFolder(dir.filePath("file/sub")));
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, and the destructor needs it again, so the name must outlive this
    // object, as a string literal does.
    const char *m_name;
    // Empty when the variable was not set, which differs from being set to empty text; the
    // destructor then removes the variable.
    std::optional<QByteArray> m_old;
};

// Qt's test mode ignores XDG_*; this test looks at the real lookup.
class RealStandardPaths
{
public:
    RealStandardPaths() { QStandardPaths::setTestModeEnabled(false); }
    // Switches test mode on whatever it was before, so this fits only where on is the normal
    // state.
    ~RealStandardPaths() { QStandardPaths::setTestModeEnabled(true); }
};

TEST(AppPathsTest, StandardFollowsXdgFoldersAndCreatesNothing)
{
    const QTemporaryDir data;
    const QTemporaryDir cache;
    const ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const ScopedEnv cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    // Declared last and so destroyed first: test mode is back before the variables are restored
    // and the temporary folders removed.
    const RealStandardPaths realPaths;

    const AppPaths paths = AppPaths::standard();

    EXPECT_EQ(paths.dataFolder, data.path() + "/Brindlecap");
    EXPECT_EQ(paths.cacheFolder, cache.path() + "/Brindlecap");
    EXPECT_FALSE(QFileInfo::exists(paths.dataFolder));
    EXPECT_FALSE(QFileInfo::exists(paths.cacheFolder));
}

TEST(AppPathsTest, LookupCacheLivesInTheCacheFolder)
{
    const QTemporaryDir data;
    const QTemporaryDir cache;
    const ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const ScopedEnv cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const RealStandardPaths realPaths;

    // This call must be what creates the folder, since AppPaths::standard() used in the checks
    // below makes none.
    const QString lookupFile = LookupCache::defaultFilePath();

    EXPECT_EQ(lookupFile, AppPaths::standard().cacheFolder + "/lookup.json");
    EXPECT_TRUE(QFileInfo(AppPaths::standard().cacheFolder).isDir()) << "the lookup cache still makes its folder";
}

} // namespace
} // namespace brindlecap
