/*
 * Checks, with real files in a temporary folder, that writeFileAtomically replaces a file as a
 * whole, or throws FileWriteError and leaves what was there.
 */
#include "atomic_file_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace brindlecap {
namespace {

// The marker keeps a file that cannot be opened apart from an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class AtomicFileWriterTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

TEST_F(AtomicFileWriterTest, ReplacesTheContentAndLeavesNoTemporaryFile)
{
    const QString file = path("a.json");
    // The longer text goes first, so that bytes left over from it would show after the second
    // write.
    writeFileAtomically(file, "first, and longer");
    writeFileAtomically(file, "second");

    EXPECT_EQ(contents(file), "second");
    // The Hidden filter is needed to see a leftover temporary file whose name starts with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.json"});
}

TEST_F(AtomicFileWriterTest, MissingFolderThrowsNamingThePathAndCreatesNothing)
{
    const QString file = path("missing/a.json");
    try {
        writeFileAtomically(file, "x");
        FAIL() << "no error";
    } catch (const FileWriteError &error) {
        EXPECT_TRUE(error.description().contains(file)) << error.description().toStdString();
        EXPECT_EQ(error.typeName(), "FileWriteError");
    }
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
}

TEST_F(AtomicFileWriterTest, PathOfAFolderThrowsAndKeepsTheFolder)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    EXPECT_THROW(writeFileAtomically(path("sub"), "x"), FileWriteError);
    EXPECT_TRUE(QFileInfo(path("sub")).isDir());
}

TEST_F(AtomicFileWriterTest, ReadOnlyFolderThrowsAndKeepsTheOldContent)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString file = path("a.json");
    writeFileAtomically(file, "old");
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    EXPECT_THROW(writeFileAtomically(file, "new"), FileWriteError);
    // Write access has to come back before the fixture ends, or the temporary folder could not
    // remove its files.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(contents(file), "old");
}

} // namespace
} // namespace brindlecap
