/*
 * Exercises the JSON form of a history entry: which keys are written, that times are kept to whole
 * seconds, which fields may be absent, and which error kind and path a bad input gives. Entries
 * come from two helpers with fixed dates, and the failure suite runs a table of JSON texts through
 * one test body that captures the thrown error.
 */
#include "case_name.h"
#include "history_entry.h"
#include "json_text.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::decodingError;
using brindlecap::test::jsonValue;
using Kind = DecodingError::Kind;

namespace {

// Minute and second are fixed at 17:36 in December 2026, so utc(15, 2) is 2026-12-15T02:17:36Z.
QDateTime utc(int day, int hour, int msec = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, 17, 36, msec), Qt::UTC);
}

HistoryEntry fullEntry()
{
    return HistoryEntry{utc(1, 2, 120), utc(15, 2, 999), QStringLiteral("1.0"), QStringLiteral("1.1"),
                        utc(10, 23, 500)};
}

TEST(HistoryEntryJson, EntryWithoutVersionsHasOnlyTheTwoDates)
{
    const QJsonObject object = toJson(HistoryEntry{utc(1, 2), utc(15, 2)});
    EXPECT_EQ(object, jsonValue(R"({"firstSeen": "2026-12-01T02:17:36Z", "lastSeen": "2026-12-15T02:17:36Z"})"))
        << QJsonDocument(object).toJson().toStdString();
    EXPECT_EQ(HistoryEntry::fromJson(object), (HistoryEntry{utc(1, 2), utc(15, 2)}));
}

TEST(HistoryEntryJson, FullEntryReadsBackUpToWholeSeconds)
{
    // The three times carry 120, 999 and 500 milliseconds, and they read back with none. The 999
    // shows that the fraction is cut off and not rounded, as rounding would give 02:17:37.
    const QJsonObject object = toJson(fullEntry());
    EXPECT_EQ(object.value("lastVersionChange").toString().toStdString(), "2026-12-10T23:17:36Z");
    EXPECT_EQ(object.value("firstSeenVersion").toString().toStdString(), "1.0");
    EXPECT_EQ(HistoryEntry::fromJson(object),
              (HistoryEntry{utc(1, 2), utc(15, 2), QStringLiteral("1.0"), QStringLiteral("1.1"), utc(10, 23)}));
}

TEST(HistoryEntryJson, NullAndMissingOptionalsReadAsAbsent)
{
    const HistoryEntry entry = HistoryEntry::fromJson(jsonValue(R"({"firstSeen": "2026-12-01T02:17:36Z",
        "lastSeen": "2026-12-15T03:17:36+01:00", "lastVersionChange": null, "firstSeenVersion": null,
        "lastKnownVersion": "", "note": 1})"));
    // 03:17:36 at one hour ahead is 02:17:36 in UTC, and QDateTime compares the instant, so the
    // offset form equals the UTC one.
    EXPECT_EQ(entry.lastSeen, utc(15, 2));
    EXPECT_FALSE(entry.lastVersionChange.has_value());
    EXPECT_FALSE(entry.firstSeenVersion.has_value());
    // An absent optional would not equal a QString, while a null QString and an empty one compare
    // equal in Qt.
    EXPECT_EQ(entry.lastKnownVersion, QString()) << "an empty version is still a version";
}

struct FailureCase {
    std::string name;
    const char *json;
    Kind kind;
    QStringList path;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class HistoryEntryDecodingFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(HistoryEntryDecodingFailure, ThrowsWithKindAndPath)
{
    const auto &c = GetParam();
    const auto error = decodingError([&] { HistoryEntry::fromJson(jsonValue(c.json), {"com.a"}); });
    // Stops the test here when nothing was thrown, since the lines below dereference the result.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, c.kind) << error->what();
    EXPECT_EQ(error->codingPath, c.path) << error->codingPath.join('/').toStdString();
}

// The optional fields forgive absence and null but not a wrong type or an unreadable date. A
// fraction of a second is refused on reading, and an input that is no object reports the prefix
// com.a alone, there being no key to add.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryEntryDecodingFailure,
    testing::Values(
        FailureCase{"missing lastSeen", R"({"firstSeen": "2026-12-01T02:17:36Z"})", Kind::keyNotFound,
                    {"com.a", "lastSeen"}},
        FailureCase{"missing firstSeen", R"({"lastSeen": "2026-12-01T02:17:36Z"})", Kind::keyNotFound,
                    {"com.a", "firstSeen"}},
        FailureCase{"null firstSeen", R"({"firstSeen": null, "lastSeen": "2026-12-01T02:17:36Z"})",
                    Kind::valueNotFound, {"com.a", "firstSeen"}},
        FailureCase{"fractional date", R"({"firstSeen": "2026-12-01T02:17:36.250Z",
                    "lastSeen": "2026-12-01T02:17:36Z"})", Kind::dataCorrupted, {"com.a", "firstSeen"}},
        FailureCase{"date as number", R"({"firstSeen": "2026-12-01T02:17:36Z", "lastSeen": 1781489856})",
                    Kind::typeMismatch, {"com.a", "lastSeen"}},
        FailureCase{"version as number", R"({"firstSeen": "2026-12-01T02:17:36Z",
                    "lastSeen": "2026-12-01T02:17:36Z", "lastKnownVersion": 2})", Kind::typeMismatch,
                    {"com.a", "lastKnownVersion"}},
        FailureCase{"bad version change", R"({"firstSeen": "2026-12-01T02:17:36Z",
                    "lastSeen": "2026-12-01T02:17:36Z", "lastVersionChange": "yesterday"})",
                    Kind::dataCorrupted, {"com.a", "lastVersionChange"}},
        FailureCase{"not an object", R"("2026-12-01T02:17:36Z")", Kind::typeMismatch, {"com.a"}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(HistoryEntryEquality, EntriesDifferingOnlyInLastVersionChangeAreUnequal)
{
    HistoryEntry changed = fullEntry();
    HistoryEntry unchanged = fullEntry();
    unchanged.lastVersionChange.reset();
    EXPECT_FALSE(changed == unchanged);
    // Guards against an equality that is false for all entries, which the check above would not
    // notice.
    EXPECT_TRUE(changed == fullEntry());
}

} // namespace
