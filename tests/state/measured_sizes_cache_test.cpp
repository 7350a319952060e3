/*
 * Checks that the app sizes measured for a device survive being saved as JSON and read back, with
 * unmeasured values still unmeasured. Most tests save a small sample into a temporary folder and
 * then read it through the cache or look at the raw file. The others feed in damaged or unusual
 * JSON, or put something in the way of the file or its folder. A read that fails gives nothing,
 * while a save that fails throws.
 */
#include "measured_sizes_cache.h"

#include "atomic_file_writer.h"

#include "case_name.h"
#include "test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brindlecap {

// Kept outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup and
// prints a failed comparison as JSON.
void PrintTo(const MeasuredSizesCache &c, std::ostream *os)
{
    *os << QJsonDocument(toJson(c)).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// A whole second, so the sample comes back from the file unchanged.
const QDateTime measured = QDateTime(QDate(2026, 12, 15), QTime(2, 17, 36), Qt::UTC);

// Covers an app with both sizes, one with only the static size and one with neither, since each
// size can be missing on its own.
MeasuredSizesCache sample()
{
    return MeasuredSizesCache{measured,
                              {{"com.example.both", AppSizes{1000, 2000}},
                               {"com.example.static", AppSizes{4096, std::nullopt}},
                               {"com.example.none", AppSizes{}}}};
}

class SizesFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

TEST_F(SizesFileTest, RoundTripDropsOnlyTheMilliseconds)
{
    MeasuredSizesCache cache = sample();
    // The saved time ends in 36.640 seconds and must come back as 36, so the fraction is cut off
    // and not rounded up.
    cache.measuredAt = measured.addMSecs(640);
    cache.save(dir.path(), "device-1");

    MeasuredSizesCache expected = sample();
    EXPECT_EQ(MeasuredSizesCache::read(dir.path(), "device-1"), expected);
}

TEST_F(SizesFileTest, KeepsABundleIdentifierThatOpensWithUFEFF)
{
    // Qt writes the mark raw there, and its parser drops it as a byte order mark.
    const QString mark(QChar(0xFEFF));
    // One id starts with the mark and the other is nothing but the mark, which would turn into an
    // empty key if it were dropped.
    const MeasuredSizesCache cache{measured, {{mark + "com.example.a", AppSizes{1, 2}}, {mark, AppSizes{3, 4}}}};
    cache.save(dir.path(), "device-1");
    EXPECT_EQ(MeasuredSizesCache::read(dir.path(), "device-1"), cache);
}

TEST_F(SizesFileTest, WritesCompactJsonLeavingOutUnmeasuredSizes)
{
    sample().save(dir.path(), "device-1");

    const QString file = dir.filePath("sizes-device-1.json");
    EXPECT_FALSE(test::fileBytes(file).contains('\n'));
    const QJsonObject object = test::fileObject(file);
    EXPECT_EQ(object.value("measuredAt"), QJsonValue("2026-12-15T02:17:36Z"));
    const QJsonObject sizes = object.value("sizes").toObject();
    // Comparing the whole object also proves that no "dynamicBytes" key was written, not even as
    // null or zero.
    EXPECT_EQ(sizes.value("com.example.static").toObject(), (QJsonObject{{"staticBytes", 4096}}));
    EXPECT_EQ(sizes.value("com.example.both").toObject(), (QJsonObject{{"staticBytes", 1000}, {"dynamicBytes", 2000}}));
    EXPECT_EQ(sizes.value("com.example.none").toObject(), QJsonObject());
}

TEST_F(SizesFileTest, SaveCreatesMissingFoldersAndSanitizesTheName)
{
    // None of the three folder levels exists yet, so the save has to create the whole path.
    const QString folder = dir.filePath("a/b/Brindlecap");
    sample().save(folder, "x/y");

    // Hidden entries are listed too, so a temporary file left behind by the save would show up
    // here.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"sizes-x_y.json"});
    EXPECT_EQ(MeasuredSizesCache::read(folder, "x/y"), sample());
}

TEST_F(SizesFileTest, FileWhereTheFolderShouldBeThrowsAndWritesNothing)
{
    // A regular file stands where a parent folder is needed, so the folder cannot be created. The
    // save must throw and leave that file as it was.
    const QString blocker = dir.filePath("cache");
    test::writeBytes(blocker, "not a folder");

    EXPECT_THROW(sample().save(blocker + "/Brindlecap", "d"), FileWriteError);
    EXPECT_EQ(test::fileBytes(blocker), "not a folder");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"cache"});
}

TEST_F(SizesFileTest, SaveReplacesTheWholeFile)
{
    sample().save(dir.path(), "d");
    // It shares no app with the sample, so a save that merged with the old file would bring back
    // four apps instead of one.
    const MeasuredSizesCache smaller{measured.addDays(1), {{"com.example.only", AppSizes{1, 2}}}};
    smaller.save(dir.path(), "d");

    EXPECT_EQ(MeasuredSizesCache::read(dir.path(), "d"), smaller);
}

TEST_F(SizesFileTest, MissingOrNonRegularFileReadsAsNothing)
{
    EXPECT_EQ(MeasuredSizesCache::read(dir.path(), "d"), std::nullopt);
    // A folder with the file's name exists but is not a regular file, and must read like a missing
    // one.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sizes-d.json"));
    EXPECT_EQ(MeasuredSizesCache::read(dir.path(), "d"), std::nullopt);
}

struct DecodeCase {
    std::string name;
    QByteArray bytes;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class SizesDecodeFailureTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(SizesDecodeFailureTest, ReadsAsNothing)
{
    // Decoding the bytes directly shows that the content itself is refused, apart from any trouble
    // with the file.
    EXPECT_EQ(MeasuredSizesCache::decode(GetParam().bytes), std::nullopt);

    // The same through the file, as the inventory state reads it.
    const QTemporaryDir dir;
    test::writeBytes(dir.filePath("sizes-d.json"), GetParam().bytes);
    EXPECT_EQ(MeasuredSizesCache::read(dir.path(), "d"), std::nullopt);
}

// Dates need a time, a zone and whole seconds, and byte counts must be whole JSON numbers: "12" as
// a string and 1.5 both fail. One bad count discards the entire cache, not just that app.
INSTANTIATE_TEST_SUITE_P(
    Damaged, SizesDecodeFailureTest,
    ::testing::Values(
        DecodeCase{"missing measuredAt", R"({"sizes": {}})"},
        DecodeCase{"date only", R"({"measuredAt": "2024-05-01", "sizes": {}})"},
        DecodeCase{"no zone", R"({"measuredAt": "2024-05-01T12:00:00", "sizes": {}})"},
        DecodeCase{"fractional second", R"({"measuredAt": "2024-05-01T12:00:00.250Z", "sizes": {}})"},
        DecodeCase{"null measuredAt", R"({"measuredAt": null, "sizes": {}})"},
        DecodeCase{"missing sizes", R"({"measuredAt": "2024-05-01T12:00:00Z"})"},
        DecodeCase{"sizes an array", R"({"measuredAt": "2024-05-01T12:00:00Z", "sizes": []})"},
        DecodeCase{"string byte count",
                   R"({"measuredAt": "2024-05-01T12:00:00Z", "sizes": {"a": {"staticBytes": "12"}}})"},
        DecodeCase{"fractional byte count",
                   R"({"measuredAt": "2024-05-01T12:00:00Z", "sizes": {"a": {"dynamicBytes": 1.5}}})"},
        DecodeCase{"not json", "sizes"}, DecodeCase{"array", "[]"}, DecodeCase{"empty", ""}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(SizesDecodeTest, ReadsAZonedDateAsUtcAndIgnoresUnknownKeys)
{
    // 03:17:36 at +01:00 is 02:17:36 UTC, the same instant as measured. The unknown keys "x" and
    // "v" are skipped, and the static size, which is not given, stays unset instead of becoming 0.
    const auto cache = MeasuredSizesCache::decode(
        R"({"measuredAt": "2026-12-15T03:17:36+01:00", "sizes": {"a": {"dynamicBytes": 7, "x": 1}}, "v": 2})");
    ASSERT_TRUE(cache);
    EXPECT_EQ(*cache, (MeasuredSizesCache{measured, {{"a", AppSizes{std::nullopt, 7}}}}));
}

} // namespace
} // namespace brindlecap
