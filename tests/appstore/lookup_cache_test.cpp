/*
 * Exercises a cache of store lookups, keyed by storefront and bundle ID, from its JSON text up to
 * its handling of files. Tests built on LookupCacheTest share one path in a fresh temporary
 * folder, and most save through one cache object and load through a second. The encoding and form
 * tests call the static encodeCacheFile and decodeCacheFile without a disk and hold them against
 * Qt's own JSON classes. The background tests hand the cache a writer that holds its jobs, so the
 * test decides whether a store or a clear comes before the write.
 */
#include "lookup_cache.h"

#include "atomic_file_writer.h"
#include "case_name.h"
#include "iso8601.h"
#include "lookup_fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <limits>
#include <ostream>
#include <sys/stat.h>

namespace brindlecap {
namespace {

using namespace Qt::StringLiterals;

// Whole seconds in UTC, because the file keeps no fraction: a time with milliseconds would not
// compare equal after a save and a load.
const QDateTime fetched = QDateTime(QDate(2026, 12, 15), QTime(2, 17, 36), Qt::UTC);

// Fills in the optional fields that test::listing leaves unset, so that a member lost by the
// writer or the reader shows up as an unequal listing.
StoreListing fullListing()
{
    StoreListing l = test::listing("com.example.app", "de", "2.1");
    l.trackID = 42;
    l.currentVersionReleaseDate = fetched.addDays(-30);
    l.releaseDate = fetched.addYears(-3);
    l.artworkURL60 = QUrl("https://is1.example/60.png");
    l.artworkURL100 = QUrl("https://is1.example/a%20b/100.png");
    l.trackViewURL = QUrl("https://apps.example/app/id42?mt=8");
    l.sellerName = "Example Inc.";
    l.sellerURL = QUrl("https://example.com");
    l.artistID = 7;
    l.artistName = "Example Dev";
    l.artistViewURL = QUrl("https://apps.example/dev/id7");
    l.minimumOSVersion = "15.0";
    l.fileSizeBytes = 123456;
    // A line break cannot stand raw inside a JSON text and has to be escaped, while the snowman
    // has to survive the conversion to UTF-8 and back.
    l.releaseNotes = QString::fromUtf8("Fixes \u2603.\nMore.");
    return l;
}

class LookupCacheTest : public ::testing::Test
{
protected:
    // Must stay above `file`: members are initialized in the order of their declaration, and the
    // path is taken from this folder. The folder and what is in it go away with the fixture.
    QTemporaryDir dir;
    QString file = dir.filePath("lookup.json");

    void write(const QByteArray &bytes) { writeFileAtomically(file, bytes); }
    // Gives an empty array when the file cannot be opened, so a missing file and an empty one look
    // alike here. Tests that care about the difference ask QFile::exists.
    QByteArray read() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(LookupCacheTest, SavedEntriesLoadBackEqual)
{
    LookupCache cache(file);
    cache.store({fullListing(), fetched}, "de", "com.example.app");
    // No listing means a negative answer: the lookup was made and found nothing. It is kept with
    // its time like a positive one, and both kinds have to survive the file.
    cache.store({std::nullopt, fetched.addSecs(-60)}, "us", "com.example.app");
    cache.save();

    const LookupCache loaded(file);
    EXPECT_EQ(loaded.entries(), cache.entries());
    EXPECT_EQ(loaded.entries().size(), 2);
}

TEST_F(LookupCacheTest, WritesVersionTwoWithOurKeysAndNegativesWithoutListing)
{
    LookupCache cache(file);
    // The 250 ms are there to be dropped: 02:17:36.250 has to be written as 02:17:36Z.
    cache.store({test::listing("a", "us"), fetched.addMSecs(250)}, "us", "a");
    cache.store({std::nullopt, fetched}, "de", "a");
    cache.save();

    const QByteArray bytes = read();
    EXPECT_FALSE(bytes.contains('\n')) << "compact";
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(root.value("version").toInt(), 2);
    const QJsonObject entries = root.value("entries").toObject();
    // QJsonObject gives its keys sorted, so "de|a" comes first although it was stored second. A
    // key is the storefront, a bar and the bundle ID.
    EXPECT_EQ(entries.keys(), (QStringList{"de|a", "us|a"}));
    // Comparing the whole object also proves that a negative entry has no "listing" member, not
    // even a null one.
    EXPECT_EQ(entries.value("de|a").toObject(), (QJsonObject{{"fetchedAt", "2026-12-15T02:17:36Z"}}));
    const QJsonObject positive = entries.value("us|a").toObject();
    EXPECT_EQ(positive.value("fetchedAt").toString(), "2026-12-15T02:17:36Z") << "whole seconds";
    EXPECT_EQ(positive.value("listing").toObject().value("trackID").toInt(), 1);
    // "trackId" is the spelling of the lookup service. The cache file has its own, "trackID", and
    // the two must not be mixed up.
    EXPECT_FALSE(positive.value("listing").toObject().contains("trackId"));
}

struct FileRow {
    std::string name;
    QByteArray bytes;
    // Expected number of entries after loading. A valid file without entries and a file that is
    // ignored as a whole both give 0.
    int entries;
};

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const FileRow &row, std::ostream *os)
{
    *os << row.name;
}

class LookupCacheFileTest : public LookupCacheTest, public ::testing::WithParamInterface<FileRow>
{
};

TEST_P(LookupCacheFileTest, LoadsAllOrNothingAndKeepsAnIgnoredFile)
{
    write(GetParam().bytes);

    const LookupCache cache(file);

    // Loading does not throw on a bad file: the constructor has to return, and the cache then
    // simply has no entries.
    EXPECT_EQ(cache.entries().size(), GetParam().entries);
    EXPECT_EQ(read(), GetParam().bytes) << "loading never rewrites or deletes the file";
}

// The four required members and nothing else. In the row "fetchedAt missing" this makes the absent
// time the one fault of the entry.
const QByteArray goodListing = R"({"trackID":1,"trackName":"A","bundleID":"a","storefront":"us"})";

// The row "one listing without trackID" puts a sound "us|a" beside a broken "us|b" and expects 0,
// not 1: one bad entry discards the whole file. "version as text" shows that "2" is not taken for
// 2, and "null listing is negative" that a null member counts as an absent one.
INSTANTIATE_TEST_SUITE_P(
    Files, LookupCacheFileTest,
    ::testing::Values(
        FileRow{"positive and negative",
                R"({"version":2,"entries":{"us|a":{"listing":)" + goodListing
                    + R"(,"fetchedAt":"2026-12-15T02:17:36Z"},"de|a":{"fetchedAt":"2026-12-15T02:17:36Z"}}})",
                2},
        FileRow{"null listing is negative",
                R"({"version":2,"entries":{"us|a":{"listing":null,"fetchedAt":"2026-12-15T02:17:36Z"}}})", 1},
        FileRow{"no entries", R"({"version":2,"entries":{}})", 0},
        FileRow{"version 1",
                R"({"version":1,"entries":{"us|a":{"fetchedAt":"2026-12-15T02:17:36Z"}}})", 0},
        FileRow{"version as text",
                R"({"version":"2","entries":{"us|a":{"fetchedAt":"2026-12-15T02:17:36Z"}}})", 0},
        FileRow{"entries missing", R"({"version":2})", 0},
        FileRow{"version missing", R"({"entries":{"us|a":{"fetchedAt":"2026-12-15T02:17:36Z"}}})", 0},
        FileRow{"one listing without trackID",
                R"({"version":2,"entries":{"us|a":{"fetchedAt":"2026-12-15T02:17:36Z"},)"
                R"("us|b":{"listing":{"trackName":"B","bundleID":"b","storefront":"us"},)"
                R"("fetchedAt":"2026-12-15T02:17:36Z"}}})",
                0},
        FileRow{"fetchedAt missing", R"({"version":2,"entries":{"us|a":{"listing":)" + goodListing + "}}}", 0},
        FileRow{"fetchedAt with fraction",
                R"({"version":2,"entries":{"us|a":{"fetchedAt":"2026-12-15T02:17:36.5Z"}}})", 0},
        FileRow{"fetchedAt without zone",
                R"({"version":2,"entries":{"us|a":{"fetchedAt":"2026-12-15T02:17:36"}}})", 0},
        FileRow{"entry not an object", R"({"version":2,"entries":{"us|a":1}})", 0},
        FileRow{"truncated", R"({"version":2,"entries":{"us|a":{"fetchedAt":"2026-12-15T0)", 0},
        FileRow{"top level array", "[]", 0},
        FileRow{"empty file", "", 0}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST_F(LookupCacheTest, MissingFileOrFolderGivesAnEmptyCache)
{
    // The fixture creates the folder but not the file, so nothing exists at this path yet.
    EXPECT_TRUE(LookupCache(file).entries().isEmpty());
    EXPECT_TRUE(LookupCache(dir.path()).entries().isEmpty()) << "a folder is not a readable file";
}

// Each leaves at `file` something a plain read would block on, or read
// without end, or hold whole in memory.
struct UnreadableRow {
    std::string name;
    // Runs on the test's path before the cache is built. An ASSERT that fails in here marks the
    // test as failed but returns from this function alone, and the test body goes on.
    std::function<void(const QString &file)> prepare;

    friend void PrintTo(const UnreadableRow &row, std::ostream *os) { *os << row.name; }
};

class LookupCacheUnreadableTest : public LookupCacheTest, public ::testing::WithParamInterface<UnreadableRow>
{
};

// Opening a FIFO for reading normally waits until somebody opens it for writing, which nobody does
// here. A cache that opened the path without looking first would hang this test instead of failing
// it.
TEST_P(LookupCacheUnreadableTest, GivesAnEmptyCacheWithoutWaiting)
{
    GetParam().prepare(file);
    EXPECT_TRUE(LookupCache(file).entries().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, LookupCacheUnreadableTest,
    ::testing::Values(
        UnreadableRow{"FIFO", [](const QString &file) { ASSERT_EQ(::mkfifo(QFile::encodeName(file), 0600), 0); }},
        UnreadableRow{"link to an endless device",
                      [](const QString &file) { ASSERT_TRUE(QFile::link("/dev/zero", file)); }},
        UnreadableRow{"valid but larger than 64 MiB",
                      [](const QString &file) {
                          // Starts from a file the cache wrote itself, so that the content is
                          // known to be good before it is made too large.
                          LookupCache cache(file);
                          cache.store({fullListing(), fetched}, "de", "com.example.app");
                          cache.save();
                          QFile grown(file);
                          ASSERT_TRUE(grown.open(QIODevice::Append));
                          // Blanks after a JSON document are still valid JSON. 64 blocks of 1 MiB
                          // on top of the saved text make the file 64 MiB plus the length of that
                          // text, which is just over the limit.
                          const QByteArray blanks(1024 * 1024, ' ');
                          for (int i = 0; i < 64; ++i)
                              ASSERT_EQ(grown.write(blanks), blanks.size());
                          // Flushes the blanks to the file. The same QFile also has to be closed
                          // before it can be opened again in another mode.
                          grown.close();
                          ASSERT_TRUE(grown.open(QIODevice::ReadOnly));
                          ASSERT_TRUE(LookupCache::decodeCacheFile(grown.readAll()).has_value())
                              << "only its size makes it unreadable";
                      }}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// The file as one JSON document would write it: what save() has always
// written and what older copies of the program read.
QByteArray documentBytes(const QHash<QString, CachedLookup> &entries)
{
    // QJsonObject keeps its keys sorted, so the random order in which a QHash is walked does not
    // reach the bytes.
    QJsonObject encoded;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        QJsonObject entry;
        if (it->listing)
            entry.insert("listing", toJson(*it->listing));
        entry.insert("fetchedAt", Iso8601::format(it->fetchedAt));
        encoded.insert(it.key(), entry);
    }
    // The order given here does not matter: "entries" is written before "version", as "fetchedAt"
    // is before "listing" within an entry. encodeCacheFile has to produce that same order.
    return QJsonDocument(QJsonObject{{"version", 2}, {"entries", encoded}}).toJson(QJsonDocument::Compact);
}

struct EncodingRow {
    std::string name;
    // Whole cache keys, bar included. The test makes the entries positive and negative in turn, in
    // the order of this list.
    QStringList keys;
    // Changes the listing that the row's positive entries share. The default leaves it as
    // fullListing made it.
    std::function<void(StoreListing &)> edit = [](StoreListing &) {};
    // Whole seconds and URLs in their written form load back equal.
    bool loadsBackEqual = true;

    friend void PrintTo(const EncodingRow &row, std::ostream *os) { *os << row.name; }
};

class LookupCacheEncodingTest : public ::testing::TestWithParam<EncodingRow>
{
};

// Holds encodeCacheFile to the exact bytes of documentBytes, then has the result read by both ways
// of decoding. Equality with the original entries is a separate check, because some values are
// written in a different form from the one they were given in.
TEST_P(LookupCacheEncodingTest, WritesTheBytesOfTheWholeDocument)
{
    QHash<QString, CachedLookup> entries;
    int n = 0;
    StoreListing listing = fullListing();
    GetParam().edit(listing);
    for (const QString &key : GetParam().keys) {
        // Counting from 0, even positions get the listing, so a row with a single key is positive
        // and its edit takes effect. n has already been raised when the time is set: the first
        // entry is fetched at 02:17:37, the second at 02:17:38.
        const bool positive = n++ % 2 == 0;
        entries.insert(key, {positive ? std::optional(listing) : std::nullopt, fetched.addSecs(n)});
    }

    const QByteArray bytes = LookupCache::encodeCacheFile(entries);

    EXPECT_EQ(bytes, documentBytes(entries));
    const auto decoded = LookupCache::decodeCacheFile(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded, LookupCache::decodeCacheFile(bytes + ' ')) << "as Qt's parser reads it";
    if (GetParam().loadsBackEqual)
        EXPECT_EQ(decoded, entries);
}

// The keys of a row are not in sorted order, so the encoder has to sort them itself, by UTF-16
// unit as QJsonObject does. "prefixes and case" must come out as US|a, de|a, us|, us|a, us|a-b,
// us|a.b, us|ab: capitals go before small letters, a prefix before what extends it, and '-' before
// '.' before letters.
INSTANTIATE_TEST_SUITE_P(
    Keys, LookupCacheEncodingTest,
    ::testing::Values(
        EncodingRow{"none", {}},
        EncodingRow{"one", {"us|a"}},
        EncodingRow{"prefixes and case", {"us|ab", "us|a", "US|a", "us|", "de|a", "us|a.b", "us|a-b"}},
        // Code-point and UTF-16 order part here: U+FFFD sorts after U+1F600
        // by code point but before it by UTF-16 unit.
        EncodingRow{"beyond ASCII",
                    {QString::fromUtf8("us|\xF0\x9F\x98\x80"), QString::fromUtf8("us|\xEF\xBF\xBD"),
                     QString::fromUtf8("us|\xC3\xA9"), "us|z", QString::fromUtf8("jp|\xE3\x82\xA2")}},
        EncodingRow{"characters JSON escapes",
                    {"us|\"q\"", "us|back\\slash", "us|tab\t", "us|line\nbreak", QString("us|nul") + QChar(0),
                     "us|\x1F", "us|a/b", "us|\x7F"}},
        EncodingRow{"lone surrogates in keys",
                    {QString("us|a") + QChar(0xd83d), QString("us|") + QChar(0xde00) + "b",
                     QString("us|") + QChar(0xd83d) + QChar(0xd83d) + QChar(0xde00)}},
        EncodingRow{"texts with escapes and beyond ASCII",
                    {"us|a"},
                    [](StoreListing &l) {
                        l.trackName = QString::fromUtf8("\"Caf\xC3\xA9\" \\ \xF0\x9F\x98\x80\t") + QChar(0xdc00);
                        l.releaseNotes = QString("12345678\b\f\r\x01/") + QChar(0xfffe);
                        // Qt compares a null QString and an empty one as equal, so the row can
                        // expect equality after a load for both this field and the next.
                        l.sellerName = QString();
                        l.artistName = "";
                    }},
        EncodingRow{"extreme numbers",
                    {"us|a"},
                    [](StoreListing &l) {
                        l.trackID = std::numeric_limits<qint64>::max();
                        l.artistID = std::numeric_limits<qint64>::min();
                        // 9007199254740993 is the first positive integer a double cannot hold. A
                        // number that passed through a double would come back as 9007199254740992.
                        l.fileSizeBytes = (qint64(1) << 53) + 1;
                    }},
        EncodingRow{"dates far off, in local time and with milliseconds",
                    {"us|a"},
                    [](StoreListing &l) {
                        l.currentVersionReleaseDate = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
                        // One millisecond before the epoch, 1969-12-31T23:59:59.999 in UTC.
                        // Written in whole seconds it loses the .999, which is why this row does
                        // not ask for equality after a load.
                        l.releaseDate = QDateTime::fromMSecsSinceEpoch(-1, Qt::LocalTime);
                    },
                    false},
        EncodingRow{"URLs in other forms and absent members",
                    {"us|a"},
                    [](StoreListing &l) {
                        // Capitals in scheme and host, percent codes in small letters and a second
                        // '#' inside the fragment: the address can be written in another form than
                        // it was given, so equality after a load is not asked for. The bytes must
                        // still match those made from toJson.
                        l.artworkURL60 = QUrl("HTTPS://Example.COM:8080/a%7eb?q=%2f#x#y");
                        l.artworkURL100 = QUrl(QString::fromUtf8("https://example.com/\xC3\xA9 x"));
                        // Absent members have to be treated by the encoder exactly as toJson
                        // treats them, or the bytes differ.
                        l.trackViewURL = std::nullopt;
                        l.version = std::nullopt;
                        l.releaseDate = std::nullopt;
                        l.fileSizeBytes = std::nullopt;
                    },
                    false}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

struct FormRow {
    std::string name;
    QByteArray bytes;
    // Expected number of entries, or -1 when the text must be refused. That keeps a refusal apart
    // from a valid file with no entries, which would be 0.
    int entries;

    friend void PrintTo(const FormRow &row, std::ostream *os) { *os << row.name; }
};

class LookupCacheFormTest : public ::testing::TestWithParam<FormRow>
{
};

// The text as it is written is read without Qt's parser; a blank after it
// (valid JSON) leaves it to Qt. Either way the entries must be the same.
TEST_P(LookupCacheFormTest, ReadsAsQtsParserReads)
{
    const auto entries = LookupCache::decodeCacheFile(GetParam().bytes);
    const auto byQt = LookupCache::decodeCacheFile(GetParam().bytes + ' ');

    // Compares the decoded entries themselves, and a refusal counts as a result too: both ways
    // have to refuse the same texts.
    EXPECT_EQ(entries, byQt);
    EXPECT_EQ(entries ? entries->size() : -1, GetParam().entries);
}

// Puts the members in the order in which the encoder writes them, without blanks, so that a row
// departs from the written form just where it means to. The version goes in as raw text.
QByteArray cacheFile(const QByteArray &entries, const QByteArray &version = "2")
{
    return R"({"entries":{)" + entries + R"(},"version":)" + version + '}';
}

// The key is inserted as it stands, without escaping. Rows rely on this to pass in escapes,
// control characters and malformed UTF-8.
QByteArray negative(const QByteArray &key)
{
    return '"' + key + R"(":{"fetchedAt":"2026-12-15T02:17:36Z"})";
}

// `members` is the inside of the listing object, without its braces, and is inserted unescaped
// like the key.
QByteArray positive(const QByteArray &key, const QByteArray &members)
{
    return '"' + key + R"(":{"fetchedAt":"2026-12-15T02:17:36Z","listing":{)" + members + "}}";
}

// The required members in sorted order. One that sorts before "bundleID", such as "artistID" or
// "artworkURL60", can be put in front without breaking that order.
const QByteArray listingMembers = R"("bundleID":"a","storefront":"us","trackID":1,"trackName":"A")";

// Takes the number as text, so that forms no integer type could produce, such as 01 or 1.5, reach
// the reader.
QByteArray withTrackID(const QByteArray &number)
{
    return positive("us|a", R"("bundleID":"a","storefront":"us","trackID":)" + number + R"(,"trackName":"A")");
}

// "entry twice" puts a negative entry before a positive one under the same key, so the results
// differ if one reader keeps the first and the other the last. The limit for integers is exact:
// 9223372036854775807 is the largest qint64 and loads, one more is refused. 1.0, 1e3 and -0 are
// whole numbers in other spellings and are accepted, while 1.5 is not and 01 is not JSON at all.
INSTANTIATE_TEST_SUITE_P(
    Forms, LookupCacheFormTest,
    ::testing::Values(
        FormRow{"as written",
                LookupCache::encodeCacheFile({{"us|a", {fullListing(), fetched}}, {"de|a", {std::nullopt, fetched}}}),
                2},
        FormRow{"escapes in keys and texts",
                cacheFile(positive(R"(us|\u0061\/\"\\)", R"("bundleID":"\ud83d\ude00\u00e9\n","storefront":"us",)"
                                                         R"("trackID":1,"trackName":"\ud800x\/")")),
                1},
        FormRow{"member name escaped",
                cacheFile(positive("us|a", R"("bundle\u0049D":"a","storefront":"us","trackID":1,"trackName":"A")")), 1},
        FormRow{"unknown member", cacheFile(positive("us|a", R"("artworkURL":"x",)" + listingMembers)), 1},
        FormRow{"members out of order",
                cacheFile(positive("us|a", R"("trackID":1,"bundleID":"a","storefront":"us","trackName":"A")")), 1},
        FormRow{"member twice",
                cacheFile(positive("us|a", R"("bundleID":"a","bundleID":"b","storefront":"us","trackID":1,)"
                                           R"("trackName":"A")")),
                1},
        FormRow{"entry twice", cacheFile(negative("us|a") + ',' + positive("us|a", listingMembers)), 1},
        FormRow{"entries out of order", cacheFile(negative("us|b") + ',' + negative("us|a")), 2},
        FormRow{"null members", cacheFile(positive("us|a", R"("artistID":null,"version":null,)" + listingMembers)), 1},
        FormRow{"numbers Qt reads as integers",
                cacheFile(positive("us|a", R"("artistID":1.0,"bundleID":"a","fileSizeBytes":1e3,"storefront":"us",)"
                                           R"("trackID":-0,"trackName":"A")")),
                1},
        FormRow{"leading zero", cacheFile(withTrackID("01")), -1},
        FormRow{"fraction", cacheFile(withTrackID("1.5")), -1},
        FormRow{"nineteen digits", cacheFile(withTrackID("9223372036854775807")), 1},
        FormRow{"integer beyond 64 bits", cacheFile(withTrackID("9223372036854775808")), -1},
        FormRow{"malformed UTF-8", cacheFile(negative("us|\xC0\xAF")), -1},
        FormRow{"encoded surrogate", cacheFile(negative("us|\xED\xA0\x80")), -1},
        FormRow{"raw control in a text", cacheFile(negative("us|\x01")), 1},
        FormRow{"escape Qt takes as the character", cacheFile(negative(R"(us|\a)")), 1},
        FormRow{"URLs not in their written form",
                cacheFile(positive("us|a", R"("artworkURL60":"HTTPS://Example.COM/%7e#a#b",)" + listingMembers)), 1},
        FormRow{"invalid URL", cacheFile(positive("us|a", R"("artworkURL60":"https://a b/",)" + listingMembers)), -1},
        FormRow{"date with an offset", cacheFile(R"("us|a":{"fetchedAt":"2026-12-15T02:17:36+01:00"})"), 1},
        FormRow{"required member missing",
                cacheFile(positive("us|a", R"("bundleID":"a","storefront":"us","trackName":"A")")), -1},
        FormRow{"listing null", cacheFile(R"("us|a":{"fetchedAt":"2026-12-15T02:17:36Z","listing":null})"), 1},
        FormRow{"version 3", cacheFile(negative("us|a"), "3"), -1},
        FormRow{"version first", R"({"version":2,"entries":{)" + negative("us|a") + "}}", 1},
        FormRow{"garbage after", cacheFile(negative("us|a")) + "x", -1},
        FormRow{"cut short", cacheFile(negative("us|a")).chopped(1), -1}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

struct ByteOrderMarkRow {
    std::string name;
    QString text;

    friend void PrintTo(const ByteOrderMarkRow &row, std::ostream *os) { *os << row.name; }
};

class LookupCacheByteOrderMarkTest : public LookupCacheTest, public ::testing::WithParamInterface<ByteOrderMarkRow>
{
};

// U+FEFF is also a byte order mark, which UTF-8 decoders like to drop.
TEST_P(LookupCacheByteOrderMarkTest, KeepsEveryTextThroughASaveAndALoad)
{
    const QString &text = GetParam().text;
    StoreListing listing = fullListing();
    listing.releaseNotes = text;
    listing.trackName = text;
    // With the text as bundle ID, and as part of the key below, the mark has to survive in object
    // keys as well as in values.
    listing.bundleID = text;
    LookupCache cache(file);
    cache.store({listing, fetched}, "us", text);
    cache.save();

    const LookupCache loaded(file);
    EXPECT_EQ(loaded.entries(), cache.entries());
    // Qt's parser, which reads whatever the compact reader turns down.
    EXPECT_EQ(LookupCache::decodeCacheFile(read() + ' '), cache.entries());
}

// The position matters: a reader that decodes the stretches between escapes one by one starts
// afresh after each escape, and a U+FEFF there looks like a mark at the start of the input. The
// doubled marks catch a decoder that drops just the first.
INSTANTIATE_TEST_SUITE_P(
    Texts, LookupCacheByteOrderMarkTest,
    ::testing::Values(ByteOrderMarkRow{"after a line break", u"Fixes:\n\uFEFFMore"_s},
                      ByteOrderMarkRow{"after a quote", u"a\"\uFEFFb"_s},
                      ByteOrderMarkRow{"after a \\u escape", u"\x01\uFEFF\uFEFFc"_s},
                      ByteOrderMarkRow{"at the start", u"\uFEFFNotes"_s},
                      ByteOrderMarkRow{"at the start, twice, before an escape", u"\uFEFF\uFEFF\t"_s},
                      ByteOrderMarkRow{"alone", u"\uFEFF"_s},
                      ByteOrderMarkRow{"after other text", u"\u00E9\uFEFF"_s}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// The two IDs differ in a single capital. Were they folded into one key, the second store would
// replace the listing with the negative entry and leave one entry instead of two.
TEST_F(LookupCacheTest, KeysDifferingInCaseAreSeparateEntries)
{
    LookupCache cache(file);
    cache.store({test::listing("com.Example.app", "us"), fetched}, "us", "com.Example.app");
    cache.store({std::nullopt, fetched}, "us", "com.example.app");

    EXPECT_EQ(cache.entries().size(), 2);
    EXPECT_TRUE(cache.entry("us", "com.Example.app")->listing);
    EXPECT_FALSE(cache.entry("us", "com.example.app")->listing);
    EXPECT_FALSE(cache.entry("US", "com.Example.app")) << "the storefront is not lower-cased here either";
}

TEST_F(LookupCacheTest, StoreReplacesTheEntryUnderTheSameKey)
{
    // Without a path the cache lives in memory alone, which is enough for tests that neither save
    // nor load.
    LookupCache cache(std::nullopt);
    cache.store({test::listing("a", "us"), fetched}, "us", "a");
    cache.store({std::nullopt, fetched.addDays(1)}, "us", "a");

    // The later answer wins even when it is negative: the listing known before is not kept.
    EXPECT_EQ(cache.entry("us", "a"), (CachedLookup{std::nullopt, fetched.addDays(1)}));
}

// anyListing follows the order of the storefronts it is given and passes over those without a
// listing. Here "us" is negative, so "de" is taken although its entry is two years older than that
// of "gb". With "gb" named first, "gb" wins.
TEST(LookupCacheAnyListingTest, FirstStorefrontWithAListingWinsWhateverItsAge)
{
    LookupCache cache(std::nullopt);
    const StoreListing old = test::listing("a", "de", "0.9");
    cache.store({std::nullopt, fetched}, "us", "a");
    cache.store({old, fetched.addYears(-2)}, "de", "a");
    cache.store({test::listing("a", "gb"), fetched}, "gb", "a");

    EXPECT_EQ(cache.anyListing("a", {"us", "de", "gb"}), old);
    EXPECT_EQ(cache.anyListing("a", {"gb", "de"})->storefront, "gb");
    // "us" has an entry without a listing and "fr" has no entry: neither may count as a hit.
    EXPECT_FALSE(cache.anyListing("a", {"us", "fr"}));
    EXPECT_FALSE(cache.anyListing("b", {"us", "de"}));
}

TEST_F(LookupCacheTest, ClearEmptiesAndRemovesTheFileAndToleratesAMissingOne)
{
    LookupCache cache(file);
    cache.store({std::nullopt, fetched}, "us", "a");
    cache.save();
    ASSERT_TRUE(QFile::exists(file));

    cache.clear();
    EXPECT_TRUE(cache.entries().isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_NO_THROW(cache.clear());

    // A cleared cache stays usable, and the next save holds just what was stored after the clear.
    cache.store({std::nullopt, fetched}, "de", "b");
    cache.save();
    EXPECT_EQ(LookupCache(file).entries().keys(), QStringList{"de|b"});
}

// A writer that holds its jobs until the test runs them, in order.
struct HeldWriter {
    // Jobs in the order they were handed over and not yet run.
    QList<std::function<void()>> jobs;

    // The returned function keeps a pointer to this object, so the HeldWriter has to stay alive
    // and in place for as long as the cache may call it.
    LookupCache::FileWriter writer()
    {
        return [this](std::function<void()> job) {
            jobs.append(std::move(job));
            // The future is ready although the job has not run, so it tells nothing about whether
            // the file has been written.
            return QtFuture::makeReadyFuture();
        };
    }
    void runAll()
    {
        // Takes the jobs out of the list before running them: a second runAll does not repeat
        // them, and a job that queued another would not disturb this loop.
        for (const auto &job : std::exchange(jobs, {}))
            job();
    }
};

TEST_F(LookupCacheTest, SavesOnTheWriterTheEntriesOfTheMomentItWasAsked)
{
    HeldWriter held;
    LookupCache cache(file);
    cache.setFileWriter(held.writer());
    cache.store({fullListing(), fetched}, "us", "a");
    cache.saveInBackground();
    EXPECT_FALSE(QFile::exists(file)) << "nothing is written on the caller's thread";

    // Stored after the save was asked for but before the job runs. The file must not contain it,
    // so the job has to work from the entries as they were at the request.
    cache.store({std::nullopt, fetched}, "us", "b");
    held.runAll();
    EXPECT_EQ(LookupCache(file).entries().keys(), QStringList{"us|a"});
}

TEST_F(LookupCacheTest, ASaveStillQueuedWhenClearedDoesNotBringTheFileBack)
{
    HeldWriter held;
    LookupCache cache(file);
    cache.setFileWriter(held.writer());
    cache.store({fullListing(), fetched}, "us", "a");
    cache.saveInBackground();

    cache.clear();
    EXPECT_FALSE(QFile::exists(file));
    // The job queued before the clear runs now and must leave the disk alone, or the cleared
    // entries would be back at the next start.
    held.runAll();
    EXPECT_FALSE(QFile::exists(file));

    // The clear holds back the earlier save and not later ones: a save asked for afterwards has to
    // write the file again.
    cache.store({std::nullopt, fetched}, "de", "b");
    cache.saveInBackground();
    held.runAll();
    EXPECT_EQ(LookupCache(file).entries().keys(), QStringList{"de|b"});
}

TEST_F(LookupCacheTest, WithoutAWriterSavesAtOnceAndDropsAFailure)
{
    LookupCache cache(file);
    cache.store({std::nullopt, fetched}, "us", "a");
    cache.saveInBackground();
    EXPECT_EQ(LookupCache(file).entries().keys(), QStringList{"us|a"});

    // The folder "missing" does not exist, so the write cannot succeed. saveInBackground swallows
    // the failure, whereas save() throws it to its caller.
    LookupCache failing(dir.filePath("missing/lookup.json"));
    failing.store({std::nullopt, fetched}, "us", "a");
    EXPECT_NO_THROW(failing.saveInBackground());
}

TEST_F(LookupCacheTest, FailedSaveThrowsAndKeepsTheEntries)
{
    LookupCache cache(dir.filePath("missing/lookup.json"));
    cache.store({std::nullopt, fetched}, "us", "a");

    EXPECT_THROW(cache.save(), Error);
    // A failed write costs nothing held in memory, so the cache still answers from its entries.
    EXPECT_EQ(cache.entries().size(), 1);
}

TEST(LookupCacheWithoutPathTest, NeverTouchesTheDisk)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    // Makes an empty folder the current one, so that a file written under a relative or empty name
    // would turn up in it.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    LookupCache cache(std::nullopt);
    cache.store({std::nullopt, fetched}, "us", "a");
    EXPECT_NO_THROW(cache.save());
    EXPECT_NO_THROW(cache.clear());

    // Hidden entries count as well, or a leftover whose name starts with a dot would go unnoticed.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // The current directory belongs to the whole process. Later tests would otherwise inherit a
    // folder that is deleted when this test ends.
    QDir::setCurrent(before);
}

} // namespace
} // namespace brindlecap
