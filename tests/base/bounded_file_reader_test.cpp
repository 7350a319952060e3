/*
 * Runs readBoundedRegularFile() on real paths in a temporary directory and checks that it gives
 * back either the whole content or std::nullopt. The fixture's write() makes a file and returns
 * its path, which then goes straight into the call under test. The cases cover both sides of the
 * size limit, links, paths that do not name a regular file, and paths that cannot be passed on
 * whole.
 */
#include "bounded_file_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brindlecap;

namespace {

class BoundedFileReaderTest : public testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(BoundedFileReaderTest, ReadsUpToTheLimit)
{
    EXPECT_EQ(readBoundedRegularFile(write("ten", "0123456789"), 10), QByteArray("0123456789"));
    // An empty file gives an optional that holds zero bytes, which is not the same as
    // std::nullopt.
    EXPECT_EQ(readBoundedRegularFile(write("empty", ""), 10), QByteArray(""));
}

TEST_F(BoundedFileReaderTest, RefusesOneByteMore)
{
    EXPECT_EQ(readBoundedRegularFile(write("eleven", "0123456789A"), 10), std::nullopt);
}

TEST_F(BoundedFileReaderTest, DefaultLimitIs16MiB)
{
    constexpr qint64 limit = 16 * 1024 * 1024;
    const QString path = write("big", "");
    // resize() extends the empty file to exactly 16777216 bytes; the second resize adds the one
    // byte too many.
    ASSERT_TRUE(QFile::resize(path, limit));
    const auto bytes = readBoundedRegularFile(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), limit);

    ASSERT_TRUE(QFile::resize(path, limit + 1));
    EXPECT_EQ(readBoundedRegularFile(path), std::nullopt);
}

TEST_F(BoundedFileReaderTest, FollowsALinkToARegularFile)
{
    const QString target = write("target", "x");
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(readBoundedRegularFile(link), QByteArray("x"));
}

TEST_F(BoundedFileReaderTest, RefusesWhatIsNotARegularFile)
{
    // Opening a FIFO without a writer would block; the reader must not.
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fifoLink = dir.filePath("fifo-link");
    ASSERT_TRUE(QFile::link(fifo, fifoLink));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));

    EXPECT_EQ(readBoundedRegularFile(fifo), std::nullopt);
    EXPECT_EQ(readBoundedRegularFile(fifoLink), std::nullopt);
    EXPECT_EQ(readBoundedRegularFile(dir.filePath("folder")), std::nullopt);
    EXPECT_EQ(readBoundedRegularFile(dir.filePath("missing")), std::nullopt);
    // stat() reports size 0 for /dev/zero though reading it never ends, so a size check alone
    // would let it through.
    EXPECT_EQ(readBoundedRegularFile("/dev/zero"), std::nullopt);
}

TEST_F(BoundedFileReaderTest, RefusesAPathThatANulWouldCutShort)
{
    const QString file = write("file", "x");
    // The part before the NUL names an existing file, so a path cut off there would return "x".
    EXPECT_EQ(readBoundedRegularFile(file + QChar(u'\0') + QStringLiteral("/elsewhere")), std::nullopt);
    EXPECT_EQ(readBoundedRegularFile(QString()), std::nullopt);
}

} // namespace
