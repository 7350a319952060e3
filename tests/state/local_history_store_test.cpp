/*
 * Checks how a history of installed apps is updated from one read to the next and how it comes
 * back from its JSON file. The record cases use a store without a path, so they exercise the
 * merging rules alone. The file tests work in a temporary folder and compare a reopened or decoded
 * history with the expected one, down to the dates. Damaged content has to decode to nothing as a
 * whole, and a failed save must not cost the caller the updated history. The dates build on a few
 * shared UTC instants with whole seconds, since the file keeps no fractions.
 */
#include "local_history_store.h"

#include "atomic_file_writer.h"
#include "state_file_writer.h"

#include "case_name.h"
#include "run_task.h"
#include "test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace brindlecap {

// GoogleTest finds this by argument-dependent lookup, so it stands in the named namespace; inside
// the unnamed one below it would not be found, and failures would print raw bytes.
void PrintTo(const HistoryEntry &e, std::ostream *os)
{
    *os << QJsonDocument(toJson(e)).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

using History = QHash<QString, HistoryEntry>;

// The three instants are 1, 8 and 31 March 2026, each at 10:00 UTC. The JSON texts further down
// spell out the first two, so a change here has to be made there as well.
const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::UTC);
const QDateTime t1 = t0.addDays(7);
const QDateTime t2 = t0.addDays(30);

// A version of nullopt means the app reports none, which the store keeps apart from an empty
// string.
InstalledApp app(const QString &bundleID, std::optional<QString> version)
{
    InstalledApp result;
    result.bundleID = bundleID;
    result.displayName = bundleID;
    result.version = std::move(version);
    return result;
}

// Waits for the record task to finish, so a test can look at the store, or at its file, straight
// afterwards.
History record(LocalHistoryStore &store, const QList<InstalledApp> &apps, const QDateTime &now)
{
    return test::runTask(store.record(apps, now));
}

struct Read {
    QDateTime at;
    QList<InstalledApp> apps;
};

struct RecordCase {
    std::string name;
    QList<Read> reads;
    // An entry is written as first seen, last seen, first seen version, last known version and
    // last version change, in that order.
    History expected;
};

void PrintTo(const RecordCase &c, std::ostream *os)
{
    *os << c.name;
}

class HistoryRecordTest : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(HistoryRecordTest, UpdatesEntriesReadByRead)
{
    // Without a path there is no file to load or save, so each case starts from an empty history.
    LocalHistoryStore store(std::nullopt);
    History last;
    for (const Read &read : GetParam().reads)
        last = record(store, read.apps, read.at);

    // The history returned by the last read and the one the store holds must agree, as callers may
    // use either.
    EXPECT_EQ(last, GetParam().expected);
    EXPECT_EQ(store.entries(), GetParam().expected);
}

const std::optional<QString> absent;
const std::optional<QDateTime> never;

// Versions are compared exactly: absent differs from empty, and "1.0a" from "1.0A". An app listed
// twice is handled twice. With 1.0 stored at t0 and a read at t1 listing 1.1 and then 1.0, the
// version changes and changes back, so the entry ends at 1.0 with t1 as its last change. Twice in
// a first read, the first listing makes the entry and the second changes it, both at t0.
INSTANTIATE_TEST_SUITE_P(
    Reads, HistoryRecordTest,
    ::testing::Values(
        RecordCase{"first read",
                   {{t0, {app("a", "1.0"), app("b", absent)}}},
                   {{"a", {t0, t0, "1.0", "1.0", never}}, {"b", {t0, t0, absent, absent, never}}}},
        RecordCase{"same version moves only lastSeen",
                   {{t0, {app("a", "1.0")}}, {t1, {app("a", "1.0")}}},
                   {{"a", {t0, t1, "1.0", "1.0", never}}}},
        RecordCase{"version change, then steady",
                   {{t0, {app("a", "1.0")}}, {t1, {app("a", "1.1")}}, {t2, {app("a", "1.1")}}},
                   {{"a", {t0, t2, "1.0", "1.1", t1}}}},
        RecordCase{"version becomes absent",
                   {{t0, {app("a", "1.0")}}, {t1, {app("a", absent)}}},
                   {{"a", {t0, t1, "1.0", absent, t1}}}},
        RecordCase{"version stays absent",
                   {{t0, {app("a", absent)}}, {t1, {app("a", absent)}}},
                   {{"a", {t0, t1, absent, absent, never}}}},
        RecordCase{"absent becomes empty",
                   {{t0, {app("a", absent)}}, {t1, {app("a", "")}}},
                   {{"a", {t0, t1, absent, "", t1}}}},
        RecordCase{"case counts",
                   {{t0, {app("a", "1.0a")}}, {t1, {app("a", "1.0A")}}},
                   {{"a", {t0, t1, "1.0a", "1.0A", t1}}}},
        RecordCase{"app missing from a read keeps its entry",
                   {{t0, {app("a", "1.0"), app("b", "2.0")}}, {t1, {app("a", "1.0")}}},
                   {{"a", {t0, t1, "1.0", "1.0", never}}, {"b", {t0, t0, "2.0", "2.0", never}}}},
        RecordCase{"twice in a first read",
                   {{t0, {app("a", "1.0"), app("a", "1.1")}}},
                   {{"a", {t0, t0, "1.0", "1.1", t0}}}},
        RecordCase{"twice in a later read, last one wins",
                   {{t0, {app("a", "1.0")}}, {t1, {app("a", "1.1"), app("a", "1.0")}}},
                   {{"a", {t0, t1, "1.0", "1.0", t1}}}},
        RecordCase{"empty read", {{t0, {app("a", "1.0")}}, {t1, {}}}, {{"a", {t0, t0, "1.0", "1.0", never}}}}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

class HistoryFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Its initializer uses dir, so it has to be declared after it.
    QString file = dir.filePath("history-d.json");
};

TEST_F(HistoryFileTest, NewStoreReadsWhatTheLastOneWroteToTheSecond)
{
    // With 789 ms, rounding to the nearest second would give a different time from cutting the
    // fraction off, and only cutting gives t1.
    const QDateTime withMillis = t1.addMSecs(789);
    History written;
    {
        LocalHistoryStore store(file);
        record(store, {app("a", "1.0"), app("b", absent)}, t0);
        written = record(store, {app("a", "2.0")}, withMillis);
    }
    ASSERT_EQ(written.value("a").lastSeen, withMillis) << "memory keeps the milliseconds";

    const LocalHistoryStore reopened(file);
    // Only "a" needs adjusting. Its second read changed the version from 1.0 to 2.0, so both of
    // its later dates carry the milliseconds, while "b" was last seen at t0.
    History expected = written;
    expected["a"].lastSeen = t1;
    expected["a"].lastVersionChange = t1;
    EXPECT_EQ(reopened.entries(), expected);
}

// The window's store reads its file only when it records, on the file
// writer, so a save handed over before still lands first and is built on.
TEST_F(HistoryFileTest, AStoreThatLoadsOnItsFirstRecordReadsWhatWasSavedBeforeIt)
{
    {
        LocalHistoryStore store(file);
        record(store, {app("a", "1.0")}, t0);
    }
    LocalHistoryStore later(file, LocalHistoryStore::Loading::onFirstRecord);
    EXPECT_TRUE(later.entries().isEmpty()) << "nothing read when made";
    // "b" exists only in this later save. A store that had loaded any earlier would not know it,
    // and its own save would then wipe it from the file.
    const History queued{{"a", {t0, t0, "1.0", "1.0", never}}, {"b", {t0, t0, "3.0", "3.0", never}}};
    // The path and the history are captured by value because the job runs later, on the file
    // writer.
    writeStateFile([path = file, queued] { writeFileAtomically(path, LocalHistoryStore::encodeHistory(queued)); });

    const History result = record(later, {app("a", "2.0")}, t1);

    const History expected{{"a", {t0, t1, "1.0", "2.0", t1}}, {"b", {t0, t0, "3.0", "3.0", never}}};
    EXPECT_EQ(result, expected);
    EXPECT_EQ(later.entries(), expected);
    EXPECT_EQ(LocalHistoryStore(file).entries(), expected);
}

TEST_F(HistoryFileTest, KeepsTextsThatOpenWithUFEFF)
{
    // Qt writes the mark raw there, and its parser drops it as a byte order mark.
    const QString mark(QChar(0xFEFF));
    History written;
    {
        LocalHistoryStore store(file);
        // The mark opens an id and a version, and also stands alone as both. If it were lost, the
        // second app would end up under an empty key.
        written = record(store, {app(mark + "a", mark + "1.0"), app(mark, mark)}, t0);
    }
    EXPECT_EQ(LocalHistoryStore(file).entries(), written);
}

TEST_F(HistoryFileTest, AppWithoutVersionHasNoVersionKeys)
{
    LocalHistoryStore store(file);
    record(store, {app("com.example.a", absent)}, t0);

    const QJsonObject entry = test::fileObject(file).value("com.example.a").toObject();
    // An absent value leaves its key out instead of writing null. That covers both versions and
    // the date of the last change, since this app never had one.
    EXPECT_EQ(entry.keys(), (QStringList{"firstSeen", "lastSeen"}));
    EXPECT_EQ(entry.value("firstSeen"), QJsonValue("2026-03-01T10:00:00Z"));
    EXPECT_FALSE(test::fileBytes(file).contains('\n')) << "compact JSON";
}

TEST_F(HistoryFileTest, CorruptFileIsReplacedByTheNextRead)
{
    // One unreadable date is enough for the whole file to count as empty, so "old" is not carried
    // into the next save.
    test::writeBytes(file, R"({"old": {"firstSeen": "not a date", "lastSeen": "2026-01-01T00:00:00Z"}})");
    LocalHistoryStore store(file);
    EXPECT_TRUE(store.entries().isEmpty());

    record(store, {app("new", "1.0")}, t0);

    const auto onDisk = LocalHistoryStore::decodeHistory(test::fileBytes(file));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->keys(), QStringList{"new"});
}

TEST_F(HistoryFileTest, FifoAtThePathGivesAnEmptyHistoryWithoutBlocking)
{
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang the test here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    const LocalHistoryStore store(file);
    EXPECT_TRUE(store.entries().isEmpty());
}

TEST_F(HistoryFileTest, FailedSaveStillReturnsTheUpdatedHistory)
{
    // A folder at the file's own path can be neither read as a history nor replaced by a file.
    // record() keeps that failure to itself, while a direct save() reports it.
    ASSERT_TRUE(QDir().mkpath(file));
    LocalHistoryStore store(file);

    History result;
    EXPECT_NO_THROW(result = record(store, {app("a", "1.0")}, t0));
    EXPECT_EQ(result, (History{{"a", {t0, t0, "1.0", "1.0", never}}}));
    EXPECT_THROW(store.save(), FileWriteError);
    EXPECT_TRUE(QFileInfo(file).isDir());
}

TEST_F(HistoryFileTest, WithoutAPathNothingIsWritten)
{
    LocalHistoryStore store(std::nullopt);
    record(store, {app("a", "1.0")}, t0);
    EXPECT_NO_THROW(store.save());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(HistoryFileTest, SaveCreatesNoFolder)
{
    LocalHistoryStore store(dir.filePath("missing/history-d.json"));
    // Saving leaves a missing parent folder missing and throws. The folder is made by the
    // functions that build the path, as the next two tests show.
    EXPECT_THROW(store.save(), FileWriteError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST_F(HistoryFileTest, DefaultPathIsInTheDataFolderWhichItCreates)
{
    const AppPaths paths{dir.filePath("data/Brindlecap"), dir.filePath("cache/Brindlecap")};

    // The slash in the id becomes an underscore; left as it is, it would name a subfolder
    // "history-a".
    EXPECT_EQ(LocalHistoryStore::defaultFilePath("a/b", paths), paths.dataFolder + "/history-a_b.json");
    EXPECT_TRUE(QFileInfo(paths.dataFolder).isDir());
    EXPECT_FALSE(QFileInfo::exists(paths.cacheFolder));
}

TEST_F(HistoryFileTest, InjectedFolderGetsTheSameSanitizedName)
{
    const QString folder = dir.filePath("injected/history");

    EXPECT_EQ(LocalHistoryStore::filePathIn(folder, "a/b"), folder + "/history-a_b.json");
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

struct DecodeCase {
    std::string name;
    QByteArray bytes;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class HistoryDecodeFailureTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(HistoryDecodeFailureTest, GivesNothing)
{
    // The result must be nullopt, which a caller can tell apart from a history without entries.
    EXPECT_EQ(LocalHistoryStore::decodeHistory(GetParam().bytes), std::nullopt);
}

// The cases go from the container down to single fields. In the last one "a" is sound and only "b"
// has a date without a time, yet nothing is returned: decoding is all or nothing.
INSTANTIATE_TEST_SUITE_P(
    Damaged, HistoryDecodeFailureTest,
    ::testing::Values(
        DecodeCase{"empty", ""}, DecodeCase{"not json", "{"}, DecodeCase{"array", "[]"},
        DecodeCase{"entry not an object", R"({"a": 1})"},
        DecodeCase{"missing lastSeen", R"({"a": {"firstSeen": "2026-01-01T00:00:00Z"}})"},
        DecodeCase{"fractional second",
                   R"({"a": {"firstSeen": "2026-01-01T00:00:00.5Z", "lastSeen": "2026-01-01T00:00:00Z"}})"},
        DecodeCase{"number as version",
                   R"({"a": {"firstSeen": "2026-01-01T00:00:00Z", "lastSeen": "2026-01-01T00:00:00Z",)"
                   R"( "lastKnownVersion": 1}})"},
        DecodeCase{"one bad entry among good ones",
                   R"({"a": {"firstSeen": "2026-01-01T00:00:00Z", "lastSeen": "2026-01-01T00:00:00Z"},)"
                   R"( "b": {"firstSeen": "2026-01-01", "lastSeen": "2026-01-01T00:00:00Z"}})"}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(HistoryDecodeTest, ReadsZonedDatesAsUtcAndIgnoresUnknownKeys)
{
    // 12:00 at +02:00 is 10:00 UTC, which is t0, and the two later dates are t1. The key "note"
    // must not make the entry invalid.
    const auto history = LocalHistoryStore::decodeHistory(
        R"({"a": {"firstSeen": "2026-03-01T12:00:00+02:00", "lastSeen": "2026-03-08T10:00:00Z",)"
        R"( "firstSeenVersion": "1.0", "lastKnownVersion": "1.1", "lastVersionChange": "2026-03-08T10:00:00Z",)"
        R"( "note": true}})");
    ASSERT_TRUE(history);
    EXPECT_EQ(*history, (History{{"a", {t0, t1, "1.0", "1.1", t1}}}));
}

} // namespace
} // namespace brindlecap
