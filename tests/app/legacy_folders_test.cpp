/*
 * Checks that an item under the old name moves to the new one only where nothing has the new name
 * yet. Each test builds a small tree in a temporary directory, runs the move and looks at what is
 * there afterwards, in most cases by comparing snapshots taken before and after. The parameterized
 * test pairs up what can stand at both paths. The later tests run the move for a data and a cache
 * folder together, where one being blocked must not hold back the other.
 */
#include "case_name.h"
#include "legacy_folders.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace brindlecap;
using namespace brindlecap::test;
namespace fs = std::filesystem;

namespace {

enum class Item { absent, folderWithFile, emptyFolder, file, danglingSymlink };

const char *itemName(Item item)
{
    switch (item) {
    case Item::absent: return "absent";
    case Item::folderWithFile: return "folder with a file";
    case Item::emptyFolder: return "empty folder";
    case Item::file: return "file";
    case Item::danglingSymlink: return "dangling symlink";
    }
    return "?";
}

void writeText(const fs::path &path, const std::string &text)
{
    // The stream is a temporary, so the file is flushed and closed when the statement ends.
    std::ofstream(path) << text;
}

// Each item carries content that names where it was made, so a swap or a
// merge shows in the tree.
void make(const fs::path &path, Item item)
{
    const std::string tag = path.filename().string();
    switch (item) {
    case Item::absent:
        break;
    case Item::folderWithFile:
        fs::create_directory(path);
        writeText(path / "history.json", "made as " + tag);
        break;
    case Item::emptyFolder:
        fs::create_directory(path);
        break;
    case Item::file:
        writeText(path, "file made as " + tag);
        break;
    case Item::danglingSymlink:
        // The target is never created, so following the link finds nothing although the name is
        // taken.
        fs::create_symlink(path.parent_path() / "nowhere", path);
        break;
    }
}

std::string readText(const fs::path &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry under root (symlinks not followed): relative path -> what it is.
std::map<std::string, std::string> tree(const fs::path &root)
{
    std::map<std::string, std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        // Asked first, because is_directory follows links and would report a link to a folder as a
        // folder.
        if (entry.is_symlink())
            entries[relative] = "symlink to " + fs::read_symlink(entry.path()).filename().string();
        else if (entry.is_directory())
            entries[relative] = "folder";
        else
            entries[relative] = "file: " + readText(entry.path());
    }
    return entries;
}

// The tree as it must look after "Quenmar" was renamed to "Brindlecap".
std::map<std::string, std::string> renamed(const std::map<std::string, std::string> &before)
{
    std::map<std::string, std::string> after;
    for (const auto &[path, what] : before) {
        // rfind from position 0 tests for the prefix, and 7 is the length of Quenmar:
        // Quenmar/history.json becomes Brindlecap/history.json. Contents stay as they were, so
        // text made as Quenmar is still expected under the new name.
        if (path.rfind("Quenmar", 0) == 0)
            after["Brindlecap" + path.substr(7)] = what;
        else
            after[path] = what;
    }
    return after;
}

struct MoveCase {
    Item old;
    Item current;
    bool moves;

    std::string name() const { return std::string("old ") + itemName(old) + " new " + itemName(current); }
    friend void PrintTo(const MoveCase &c, std::ostream *os) { *os << c.name(); }
};

class MoveLegacyFolder : public ::testing::TestWithParam<MoveCase>
{
protected:
    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};
};

TEST_P(MoveLegacyFolder, RenamesOnlyIntoNothing)
{
    const MoveCase &c = GetParam();
    make(root / "Quenmar", c.old);
    make(root / "Brindlecap", c.current);
    const auto before = tree(root);

    moveLegacyFolder(QString::fromStdString((root / "Quenmar").string()),
                     QString::fromStdString((root / "Brindlecap").string()));

    EXPECT_EQ(tree(root), c.moves ? renamed(before) : before);
    if (c.moves) {
        // symlink_status looks at the name itself, so a dangling link would count as still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "Quenmar")));
    }
}

// The move happens only when the old item exists and the new name is free. The rows with an empty
// folder or a dangling link are the delicate ones: a POSIX rename would replace an empty folder
// with a folder, or a link with a file, and an existence check that follows links would take the
// dangling one for absent.
INSTANTIATE_TEST_SUITE_P(
    LegacyFolders, MoveLegacyFolder,
    ::testing::Values(MoveCase{Item::absent, Item::absent, false},
                      MoveCase{Item::absent, Item::folderWithFile, false},
                      MoveCase{Item::absent, Item::emptyFolder, false},
                      MoveCase{Item::absent, Item::danglingSymlink, false},
                      MoveCase{Item::folderWithFile, Item::absent, true},
                      MoveCase{Item::folderWithFile, Item::folderWithFile, false},
                      MoveCase{Item::folderWithFile, Item::emptyFolder, false},
                      MoveCase{Item::folderWithFile, Item::danglingSymlink, false},
                      MoveCase{Item::file, Item::absent, true},
                      MoveCase{Item::file, Item::folderWithFile, false},
                      MoveCase{Item::file, Item::emptyFolder, false},
                      MoveCase{Item::file, Item::danglingSymlink, false}),
    [](const auto &info) { return caseName(info.param.name(), info.index); });

class MigrateLegacyFolders : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    fs::path data{dir.path().toStdString() + "/data"};
    fs::path cache{dir.path().toStdString() + "/cache"};

    void SetUp() override
    {
        fs::create_directory(data);
        fs::create_directory(cache);
    }
    void migrate()
    {
        migrateLegacyFolders(QString::fromStdString(data.string()), QString::fromStdString(cache.string()));
    }
};

// The new cache folder is empty, and even that blocks the move.
TEST_F(MigrateLegacyFolders, DataMovesWhileTheBlockedCacheStays)
{
    make(data / "Quenmar", Item::folderWithFile);
    make(cache / "Quenmar", Item::folderWithFile);
    make(cache / "Brindlecap", Item::emptyFolder);
    const auto dataBefore = tree(data);
    const auto cacheBefore = tree(cache);

    migrate();

    EXPECT_EQ(tree(data), renamed(dataBefore));
    EXPECT_EQ(tree(cache), cacheBefore);
}

TEST_F(MigrateLegacyFolders, CacheMovesWhileTheBlockedDataStays)
{
    make(data / "Quenmar", Item::file);
    make(data / "Brindlecap", Item::folderWithFile);
    make(cache / "Quenmar", Item::file);
    const auto dataBefore = tree(data);
    const auto cacheBefore = tree(cache);

    migrate();

    EXPECT_EQ(tree(data), dataBefore);
    EXPECT_EQ(tree(cache), renamed(cacheBefore));
}

TEST_F(MigrateLegacyFolders, AnUnreadableRootMovesNothingAndDoesNotFail)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores folder modes";
    make(data / "Quenmar", Item::folderWithFile);
    // With mode 0 nothing below the folder can be looked up, so whether either name exists cannot
    // be told.
    ASSERT_EQ(chmod(data.c_str(), 0), 0);

    migrate();

    // Restored before the checks, which need to look inside, and before the temporary directory is
    // removed.
    ASSERT_EQ(chmod(data.c_str(), 0700), 0);
    EXPECT_TRUE(fs::exists(data / "Quenmar" / "history.json"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(data / "Brindlecap")));
}

} // namespace
