/*
 * Checks that the file writers replace a target whole or leave it as it was, on a real file system
 * in a temporary folder. writeFileAtomically is held to owner-only regular files, while
 * writeUserFile keeps an existing file's mode, follows links and can feed a FIFO. Most cases
 * write, then compare content, mode and the folder's entries, so that a stray temporary file shows
 * up. Failures that need a resource limit or a killed writer run in a forked child, and FIFO tests
 * that need data taken use a reader thread. The last part plants leftover temporary files and
 * checks which ones the next write removes.
 */
#include "atomic_file_writer.h"

#include "case_name.h"
#include "umask_scope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <tuple>
#include <csignal>
#include <fcntl.h>
#include <ostream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brindlecap {
namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened distinct from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

mode_t modeOf(const QString &path)
{
    struct stat status {};
    // The mask drops the file type bits and keeps the permission and special bits, so a regular
    // file of mode 0640 compares equal to 0640. A failed stat gives 0, which matches none of the
    // expected modes.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

void writeKept(const QString &path)
{
    QFile file(path);
    // The ASSERT macros return from this helper only, which must therefore be void. The calling
    // test records the failure but goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("kept"), 4);
}

bool isFifo(const QString &path)
{
    struct stat status {};
    // lstat looks at the entry itself, so a link that leads to a FIFO does not count as one.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// Runs writeUserFile in a child process whose files may not grow past
// `limit` bytes, as on a nearly full disk; SIGXFSZ is ignored so the write
// fails with EFBIG instead of ending the child. The error's reason, or "".
QString writeUserFileWithSizeLimit(const QString &path, const QByteArray &bytes, rlim_t limit, Staging staging)
{
    // Carries the error text from the child, whose memory the parent cannot see.
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("<no pipe>");
    // The size limit and the signal setting apply to a whole process, so they are set in the child
    // and the test process stays unlimited. The child leaves through _exit, which skips
    // destructors; otherwise its copy of the fixture would delete the temporary folder while the
    // parent still needs it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Sets the soft and the hard limit alike.
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_IGN);
        QByteArray reason;
        try {
            UserFileOptions options;
            options.staging = staging;
            writeUserFile(path, bytes, options);
        } catch (const FileWriteError &error) {
            reason = error.reason().toUtf8();
        }
        [[maybe_unused]] const ssize_t written = ::write(channel[1], reason.constData(), size_t(reason.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray reason;
    char buffer[256];
    // Reads until the end of the pipe, which comes only because the parent has closed its own copy
    // of the write end. Reading before waitpid also means that the child cannot get stuck on a
    // full pipe.
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        reason.append(buffer, count);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(reason);
}

class AtomicFileWriterTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList entries() const
    {
        // Hidden is needed for temporary names that start with a dot, and System for FIFOs. The
        // list comes sorted by name, which is why expected lists name dump.json before link.json.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

// The base fixture already derives from testing::Test, so only the parameter interface is added
// here. TestWithParam would bring in a second Test base.
class EachStaging : public AtomicFileWriterTest, public ::testing::WithParamInterface<Staging> {};

TEST_P(EachStaging, ReplacesTheContentAndLeavesNoTemporaryFile)
{
    const QString file = path("a.json");
    // The first text has 17 characters and the second 6, so overwriting in place without
    // truncation would leave a visible tail.
    writeFileAtomically(file, "first, and longer", GetParam());
    writeFileAtomically(file, "second", GetParam());

    EXPECT_EQ(contents(file), "second");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.json"});
}

INSTANTIATE_TEST_SUITE_P(AtomicFileWriter, EachStaging,
                         ::testing::Values(Staging::unnamedWherePossible, Staging::namedOnly),
                         [](const auto &info) {
                             return std::string(info.param == Staging::namedOnly ? "named" : "unnamed");
                         });

TEST_F(AtomicFileWriterTest, MissingFolderThrowsNamingThePathAndCreatesNothing)
{
    const QString file = path("missing/a.json");
    try {
        writeFileAtomically(file, "x");
        // FAIL returns from the test instead of throwing, so the handler below does not see it.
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
    // Permission bits do not stop root, so the write would succeed and the test would prove
    // nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString file = path("a.json");
    writeFileAtomically(file, "old");
    // Without write permission on the folder no entry can be created or renamed in it, even though
    // the file itself stays writable.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    EXPECT_THROW(writeFileAtomically(file, "new"), FileWriteError);
    // The permission has to come back before the fixture ends, or the temporary folder could not
    // be emptied. The check above is an EXPECT so that this line runs even when it fails.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(contents(file), "old");
}

TEST_F(AtomicFileWriterTest, FilesAreForTheOwnerOnlyWhateverTheUmask)
{
    const test::UmaskScope mask(022);
    const QString fresh = path("fresh.json");
    const QString old = path("old.json");
    // If open fails, close gets -1 and fails as well, so a single assertion covers both calls.
    ASSERT_EQ(::close(::open(QFile::encodeName(old).constData(), O_WRONLY | O_CREAT, 0644)), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0644), 0);

    writeFileAtomically(fresh, "new");
    writeFileAtomically(old, "replaced");

    EXPECT_EQ(modeOf(fresh), 0600u);
    EXPECT_EQ(modeOf(old), 0600u);
    EXPECT_EQ(contents(old), "replaced");
}

TEST_F(AtomicFileWriterTest, AFifoIsRefusedWithoutWaitingAndKept)
{
    const QString fifo = path("cache.json");
    // Nobody reads this FIFO, so a plain blocking open for writing would hang. The refusal has to
    // come without such an open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    try {
        writeFileAtomically(fifo, "x");
        FAIL() << "no error";
    } catch (const FileWriteError &error) {
        EXPECT_EQ(error.reason(), "it is not a regular file");
    }
    EXPECT_TRUE(isFifo(fifo));
    EXPECT_EQ(entries(), QStringList{"cache.json"});
}

// --- files the user names ---------------------------------------------------------

enum class Target { regularFile, linkToRegularFile, fifo };

struct UserFileCase {
    std::string name;
    Target target;
    // Set on the target before the write and expected afterwards, whether the write succeeds or
    // fails.
    mode_t oldMode;
    rlim_t sizeLimit; // RLIM_INFINITY: no limit
    QString reason;   // empty when the write succeeds
    Staging staging = Staging::unnamedWherePossible;

    friend void PrintTo(const UserFileCase &c, std::ostream *os) { *os << c.name; }
};

class UserFile : public AtomicFileWriterTest, public ::testing::WithParamInterface<UserFileCase> {};

TEST_P(UserFile, ReplacesOrKeepsTheTarget)
{
    const UserFileCase &c = GetParam();
    const QByteArray oldBytes(1000, 'o');
    // 65536 bytes are well past the 4096 byte limit of the full disk rows, so the write fails
    // partway, while the 1000 old bytes fit under it. The differing fill bytes show which version
    // survived.
    const QByteArray newBytes(64 * 1024, 'n');
    const QString target = path("dump.json");
    // The name handed to the writer. It differs from target only for a link, where the bytes must
    // end up in target and the link must stay.
    const QString written = c.target == Target::linkToRegularFile ? path("link.json") : target;

    if (c.target == Target::fifo) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), c.oldMode), 0);
        QByteArray received;
        // Opening a FIFO blocks until the other end is opened too, so reader and writer need
        // separate threads. readAll ends when the writer closes its end, and received may be
        // looked at only after the join.
        std::thread reader([&] {
            QFile file(target);
            if (file.open(QIODevice::ReadOnly))
                received = file.readAll();
        });
        writeUserFile(written, newBytes);
        reader.join();
        EXPECT_EQ(received, newBytes);
        EXPECT_TRUE(isFifo(target));
        EXPECT_EQ(entries(), QStringList{"dump.json"});
        return;
    }

    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(oldBytes), oldBytes.size());
    }
    // Sets the exact mode, since the one given at creation depends on the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.oldMode), 0);
    if (c.target == Target::linkToRegularFile) {
        // The relative target is resolved from the link's own folder, so it leads to the dump.json
        // beside it.
        ASSERT_TRUE(QFile::link("dump.json", written));
    }

    EXPECT_EQ(writeUserFileWithSizeLimit(written, newBytes, c.sizeLimit, c.staging), c.reason);

    // There is no third outcome: after an error the old bytes must be complete, not truncated or
    // mixed with new ones.
    EXPECT_EQ(contents(target), c.reason.isEmpty() ? newBytes : oldBytes);
    EXPECT_EQ(modeOf(target), c.oldMode);
    if (c.target == Target::linkToRegularFile) {
        EXPECT_TRUE(QFileInfo(written).isSymLink());
        EXPECT_EQ(QFileInfo(written).symLinkTarget(), target);
    }
    QStringList expected{"dump.json"};
    if (c.target == Target::linkToRegularFile)
        expected.append("link.json");
    EXPECT_EQ(entries(), expected) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    AtomicFileWriter, UserFile,
    ::testing::Values(UserFileCase{"a full disk keeps the old file", Target::regularFile, 0644, 4096,
                                   "File too large"},
                      UserFileCase{"a 0640 file stays 0640", Target::regularFile, 0640, RLIM_INFINITY, {}},
                      UserFileCase{"a link's target is replaced and the link kept", Target::linkToRegularFile,
                                   0600, RLIM_INFINITY, {}},
                      UserFileCase{"named: a full disk keeps the old file", Target::regularFile, 0644, 4096,
                                   "File too large", Staging::namedOnly},
                      UserFileCase{"named: a 0640 file stays 0640", Target::regularFile, 0640, RLIM_INFINITY, {},
                                   Staging::namedOnly},
                      UserFileCase{"named: a link's target is replaced", Target::linkToRegularFile, 0600,
                                   RLIM_INFINITY, {}, Staging::namedOnly},
                      UserFileCase{"a FIFO receives the whole content", Target::fifo, 0600, RLIM_INFINITY, {}}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST_P(EachStaging, ANewUserFileTakesTheUmasksMode)
{
    // A new file starts from 0666, and 0666 without the bits of 027 is 0640. The 0600 used for
    // private files would fail here.
    const test::UmaskScope mask(027);
    UserFileOptions options;
    options.staging = GetParam();
    writeUserFile(path("new.json"), "x", options);
    EXPECT_EQ(modeOf(path("new.json")), 0640u);
}

// The process dies in the middle of its write: past the file-size limit,
// SIGXFSZ left at its default ends it in the write call itself.
TEST_F(AtomicFileWriterTest, AProcessKilledMidWriteLeavesTheOldFileAndNothingElse)
{
    // Asks the file system directly whether it supports unnamed files. A named temporary file
    // would outlive a killed process, so the expectation below holds only for the unnamed kind.
    const int probe = ::open(QFile::encodeName(dir.path()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0)
        GTEST_SKIP() << "this file system makes no unnamed files; the named fallback is used";
    ::close(probe);
    const QString file = path("dump.json");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write("old"), 3);
    }
    const pid_t child = ::fork();
    // The signal setting is inherited across fork, so the default is restored explicitly. With a
    // limit of 64 KiB and 1 MiB to write, the child dies before it has written everything.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit size{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &size);
        try {
            writeUserFile(file, QByteArray(1024 * 1024, 'n'));
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Proves that the child really died in the write. Had it thrown or finished, it would have
    // exited with 0 and the checks below would say nothing about a crash.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;

    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(entries(), QStringList{"dump.json"});
}

// --- writes that must not wait on another program --------------------------------

UserFileOptions withoutWaiting(std::chrono::milliseconds deadline = maxReaderTime)
{
    UserFileOptions options;
    options.waitForReader = false;
    options.readerDeadline = deadline;
    return options;
}

TEST_F(AtomicFileWriterTest, WithoutWaitingAFifoWithoutAReaderFailsAtOnce)
{
    const QString fifo = path("dump.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = path("link.json");
    ASSERT_TRUE(QFile::link("dump.json", link));

    // The second round goes through the link, and the error must name the path the caller gave,
    // not the FIFO behind it.
    for (const QString &written : {fifo, link}) {
        try {
            writeUserFile(written, "x", withoutWaiting());
            FAIL() << "no error";
        } catch (const FileWriteError &error) {
            EXPECT_EQ(error.reason(), "no program is reading from it");
            EXPECT_TRUE(error.description().contains(written)) << error.description().toStdString();
        }
    }
    EXPECT_TRUE(isFifo(fifo));
    EXPECT_EQ(entries(), (QStringList{"dump.json", "link.json"}));
}

TEST_F(AtomicFileWriterTest, WithoutWaitingAReaderThatKeepsReadingGetsEverything)
{
    const QString fifo = path("dump.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Far more than a pipe holds, so the writer waits for the reader often.
    const QByteArray bytes(4 * 1024 * 1024, 'n');
    // A non-blocking open for reading succeeds without a writer, so the FIFO already has a reader
    // when writeUserFile opens it.
    const int readEnd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    QByteArray received;
    std::atomic<bool> writerDone = false;
    // Reads whatever is there until the writer has finished and the pipe is
    // empty; before the writer opens, an empty read means nothing yet.
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            // Must be loaded before the read. If it were loaded after an empty read, the writer
            // could add its last bytes and finish in between, and the reader would stop with data
            // still in the pipe.
            const bool done = writerDone;
            const ssize_t count = ::read(readEnd, buffer, sizeof buffer);
            if (count > 0)
                received.append(buffer, count);
            else if (done)
                break;
            else
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });

    // An EXPECT lets the test go on to the join. Returning early would destroy a joinable thread,
    // which ends the whole process.
    EXPECT_NO_THROW(writeUserFile(fifo, bytes, withoutWaiting()));
    writerDone = true;
    reader.join();
    ::close(readEnd);
    EXPECT_EQ(received.size(), bytes.size());
    // EXPECT_TRUE on the comparison keeps a mismatch from printing megabytes of content.
    EXPECT_TRUE(received == bytes);
}

TEST_F(AtomicFileWriterTest, WithoutWaitingAReaderThatStopsFailsTheWrite)
{
    const QString fifo = path("dump.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Open, and never read.
    const int readEnd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);

    try {
        // 1 MiB is more than a pipe holds by default, so the writer fills it and then gets no
        // further until the 100 ms are over.
        writeUserFile(fifo, QByteArray(1024 * 1024, 'n'), withoutWaiting(std::chrono::milliseconds(100)));
        FAIL() << "no error";
    } catch (const FileWriteError &error) {
        EXPECT_EQ(error.reason(), "the program reading it did not take the data in time");
    }
    ::close(readEnd);
    EXPECT_TRUE(isFifo(fifo));
}

// A reader that takes a page now and then, each time well within the time
// allowed, but far too slowly for the whole: the clock moves 4.5 seconds
// with every page read, so the write cannot last past its deadline however
// the threads are scheduled.
TEST_F(AtomicFileWriterTest, WithoutWaitingAReaderThatTakesALittleAtATimeFailsTheWrite)
{
    const QString fifo = path("dump.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int readEnd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    // Simulated time in steady_clock ticks, advanced by the reader thread and read by the writer
    // through options.clock.
    std::atomic<std::chrono::steady_clock::rep> elapsed = 0;
    std::atomic<bool> writerDone = false;
    std::thread reader([&] {
        char page[4096];
        for (;;) {
            const bool done = writerDone;
            const ssize_t count = ::read(readEnd, page, sizeof page);
            if (count > 0)
                elapsed += std::chrono::steady_clock::duration(std::chrono::milliseconds(4500)).count();
            else if (done)
                break;
            else
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    UserFileOptions options = withoutWaiting();
    const auto start = std::chrono::steady_clock::now();
    // Only pages read move this clock, not real time. Taking the whole 1 MiB needs at least 256
    // reads of 4096 bytes, or 256 * 4.5 = 1152 simulated seconds.
    options.clock = [&] { return start + std::chrono::steady_clock::duration(elapsed.load()); };

    try {
        // Far more than a pipe holds, so the write needs many pages read.
        writeUserFile(fifo, QByteArray(1024 * 1024, 'n'), options);
        // ADD_FAILURE does not return, unlike FAIL, so the reader is still told to stop and joined
        // below.
        ADD_FAILURE() << "no error";
    } catch (const FileWriteError &error) {
        EXPECT_EQ(error.reason(), "the program reading it did not take the data in time");
    }
    writerDone = true;
    reader.join();
    ::close(readEnd);
    EXPECT_TRUE(isFifo(fifo));
}

// --- leftovers of writers that died ------------------------------------------------

enum class Leftover { file, emptyAndFresh, emptyAndOld, lockedFile, fifo, link, folder };

struct LeftoverCase {
    std::string name;
    QString entry;
    Leftover kind;
    bool removed;
    friend void PrintTo(const LeftoverCase &c, std::ostream *os) { *os << c.name; }
};

class LeftoverTemporaryFile : public AtomicFileWriterTest,
                              public ::testing::WithParamInterface<std::tuple<LeftoverCase, Staging, bool>>
{
};

TEST_P(LeftoverTemporaryFile, IsRemovedByTheNextWriteOnlyWhenAbandoned)
{
    const auto &[c, staging, userFile] = GetParam();
    const QString target = path("dump.json");
    writeFileAtomically(target, "old");
    const QString entry = path(c.entry);
    const QByteArray encoded = QFile::encodeName(entry);
    // Stays -1 unless the row needs a lock, and the descriptor is closed only after the write so
    // that the lock is held throughout it.
    int held = -1;
    switch (c.kind) {
    case Leftover::file:
    case Leftover::lockedFile: {
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content matters: an unlocked file with bytes in it is expected to go even when
        // fresh, while an empty one goes only when it is old.
        ASSERT_EQ(file.write(QByteArray(4096, 'l')), 4096);
        file.close();
        if (c.kind == Leftover::lockedFile) {
            // Another writer, alive and still writing: its own open file
            // holds the lock, as a process's would.
            held = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(held, 0);
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
        break;
    }
    case Leftover::emptyAndFresh:
    case Leftover::emptyAndOld: {
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        if (c.kind == Leftover::emptyAndOld) {
            // Moves both the access and the modification time back by an hour.
            const timespec times[2]{{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, encoded.constData(), times, 0), 0);
        }
        break;
    }
    case Leftover::fifo:
        ASSERT_EQ(::mkfifo(encoded.constData(), 0600), 0);
        break;
    case Leftover::link:
        writeKept(path("kept"));
        ASSERT_TRUE(QFile::link("kept", entry));
        break;
    case Leftover::folder:
        ASSERT_TRUE(QDir(dir.path()).mkdir(c.entry));
        break;
    }
    // Taken after the setup, so it also holds the extra file "kept" of the link row.
    const QStringList before = entries();

    if (userFile) {
        UserFileOptions options;
        options.staging = staging;
        writeUserFile(target, "new", options);
    } else {
        writeFileAtomically(target, "new", staging);
    }

    if (held >= 0)
        ::close(held);
    EXPECT_EQ(contents(target), "new");
    QStringList expected = before;
    if (c.removed)
        expected.removeOne(c.entry);
    EXPECT_EQ(entries(), expected);
    // Neither removing the link nor writing through it is allowed, so the file behind it must be
    // intact.
    if (c.kind == Leftover::link) {
        EXPECT_EQ(contents(path("kept")), "kept");
    }
}

// Combines 15 rows with two stagings and both writers into 60 tests. The names that go have the
// form dot, target name, dot, one to eight lower-case hex digits, ".tmp"; the rows with none and
// with nine digits mark the edges. ".dump.json.bak.1a2b.tmp" fits the pattern for a target called
// dump.json.bak, so a write to dump.json must leave it alone.
INSTANTIATE_TEST_SUITE_P(
    AtomicFileWriter, LeftoverTemporaryFile,
    ::testing::Combine(
        ::testing::Values(
            LeftoverCase{"a full file", ".dump.json.1a2b3c4d.tmp", Leftover::file, true},
            LeftoverCase{"one hex digit", ".dump.json.0.tmp", Leftover::file, true},
            LeftoverCase{"an old empty file", ".dump.json.9f.tmp", Leftover::emptyAndOld, true},
            LeftoverCase{"a file a live writer holds", ".dump.json.1a2b3c4d.tmp", Leftover::lockedFile, false},
            LeftoverCase{"an empty file just made", ".dump.json.9f.tmp", Leftover::emptyAndFresh, false},
            LeftoverCase{"a FIFO", ".dump.json.1a2b.tmp", Leftover::fifo, false},
            LeftoverCase{"a link", ".dump.json.1a2b.tmp", Leftover::link, false},
            LeftoverCase{"a folder", ".dump.json.1a2b.tmp", Leftover::folder, false},
            LeftoverCase{"another file's", ".other.json.1a2b.tmp", Leftover::file, false},
            LeftoverCase{"not hidden", "dump.json.1a2b.tmp", Leftover::file, false},
            LeftoverCase{"upper-case hex", ".dump.json.1A2B.tmp", Leftover::file, false},
            LeftoverCase{"nine hex digits", ".dump.json.123456789.tmp", Leftover::file, false},
            LeftoverCase{"no hex digits", ".dump.json..tmp", Leftover::file, false},
            LeftoverCase{"another ending", ".dump.json.1a2b.tmp~", Leftover::file, false},
            LeftoverCase{"a longer name", ".dump.json.bak.1a2b.tmp", Leftover::file, false}),
        ::testing::Values(Staging::unnamedWherePossible, Staging::namedOnly), ::testing::Bool()),
    [](const auto &info) {
        // The suffixes keep the 60 names apart, since each row occurs four times, for example once
        // with "_named_user".
        return test::caseName(std::get<0>(info.param).name, info.index)
            + (std::get<1>(info.param) == Staging::namedOnly ? "_named" : "_unnamed")
            + (std::get<2>(info.param) ? "_user" : "_private");
    });

// Two processes write the same file at once, many times over: neither takes
// the other's temporary file for a leftover, so every write succeeds.
TEST_F(AtomicFileWriterTest, WritersAtOnceNeverRemoveEachOthersFiles)
{
    const QString target = path("dump.json");
    const auto writeMany = [&target](char fill) {
        for (int i = 0; i < 300; ++i) {
            // Even rounds use the unnamed staging and odd ones the named, so each process makes
            // 150 writes of either kind and both kinds meet.
            writeFileAtomically(target, QByteArray(64 * 1024, fill), i % 2 ? Staging::namedOnly : Staging::unnamedWherePossible);
        }
    };
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 0;
        // An exception must not leave this block, or the child would carry on with the parent's
        // part of the test. It becomes exit status 1, which the parent checks.
        try {
            writeMany('c');
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    // The parent writes while the child does. An EXPECT makes sure that the child is still waited
    // for after a failure.
    EXPECT_NO_THROW(writeMany('p'));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(entries(), QStringList{"dump.json"});
}

} // namespace
} // namespace brindlecap
