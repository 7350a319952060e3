/*
 * Checks an ISO 8601 reader and writer against one fixed instant, `reference`. A table of texts
 * goes through parse, which gives either a UTC time or nothing, so the same instant written with
 * different offsets must come back equal. The writer is then checked for conversion to UTC and
 * dropped milliseconds, and its output is fed back into parse.
 */
#include "case_name.h"
#include "iso8601.h"

#include <gtest/gtest.h>

using namespace brindlecap;

namespace {

const QDateTime reference(QDate(2026, 12, 15), QTime(2, 17, 36), Qt::UTC);

struct ParseCase {
    const char *text;
    Iso8601::Fraction fraction;
    std::optional<QDateTime> expected;
};

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class Iso8601ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(Iso8601ParseTest, ParsesOnlyTheStrictForm)
{
    const auto &c = GetParam();
    const auto parsed = Iso8601::parse(QString::fromUtf8(c.text), c.fraction);
    // Fatal on purpose: past this line both sides hold a value or neither does, so dereferencing
    // c.expected below is valid.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
    if (parsed) {
        EXPECT_EQ(*parsed, *c.expected) << c.text;
        // QDateTime equality compares instants, so a result kept in local time or with an offset
        // would pass the line above.
        EXPECT_EQ(parsed->timeSpec(), Qt::UTC) << c.text;
    }
}

using F = Iso8601::Fraction;

// Offsets are subtracted to reach UTC: 04:17:36+02:00 is 02:17:36Z. Digits past the millisecond
// are cut, not rounded, so .2509 gives 250 ms and not 251.
INSTANTIATE_TEST_SUITE_P(
    Cases, Iso8601ParseTest,
    testing::Values(
        ParseCase{"2026-12-15T02:17:36Z", F::forbidden, reference},
        ParseCase{"2026-12-15T04:17:36+02:00", F::forbidden, reference},
        ParseCase{"2026-12-14T21:17:36-05:00", F::forbidden, reference},
        ParseCase{"2026-12-15T02:17:36.250Z", F::allowed, reference.addMSecs(250)},
        ParseCase{"2026-12-15T02:17:36.2509Z", F::allowed, reference.addMSecs(250)},
        ParseCase{"2026-12-15T02:17:36.250Z", F::forbidden, std::nullopt},
        ParseCase{"2026-12-15T02:17:36.Z", F::allowed, std::nullopt},
        ParseCase{"2026-12-15", F::allowed, std::nullopt},
        ParseCase{"2026-12-15T02:17:36", F::allowed, std::nullopt},
        ParseCase{"2026-12-15T02:17Z", F::allowed, std::nullopt},
        ParseCase{"2026-12-15t02:17:36Z", F::allowed, std::nullopt},
        ParseCase{"2026-12-15T02:17:36z", F::allowed, std::nullopt},
        ParseCase{" 2026-12-15T02:17:36Z", F::allowed, std::nullopt},
        ParseCase{"2026-12-15T02:17:36Z ", F::allowed, std::nullopt},
        ParseCase{"2024-02-30T00:00:00Z", F::allowed, std::nullopt},
        ParseCase{"2024-02-29T00:00:00Z", F::allowed, QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC)},
        ParseCase{"2026-12-15T24:00:00Z", F::allowed, std::nullopt},
        ParseCase{"2026-12-15T02:17:60Z", F::allowed, std::nullopt},
        ParseCase{"2026-12-15T02:17:36+24:00", F::allowed, std::nullopt},
        ParseCase{"2026-12-15T02:17:36+0200", F::allowed, std::nullopt},
        ParseCase{"+2026-12-15T02:17:36Z", F::allowed, std::nullopt},
        ParseCase{"", F::allowed, std::nullopt}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.text, info.index); });

TEST(Iso8601Format, WritesUtcWholeSecondsWithZ)
{
    // The expected 02:17:36Z needs a process time zone one hour ahead of UTC on this date; under
    // another zone the first check fails.
    const QDateTime berlin = QDateTime(QDate(2026, 12, 15), QTime(3, 17, 36, 999), Qt::LocalTime);
    EXPECT_EQ(Iso8601::format(berlin), QStringLiteral("2026-12-15T02:17:36Z"));
    EXPECT_EQ(Iso8601::format(reference.addMSecs(500)), QStringLiteral("2026-12-15T02:17:36Z"));
}

TEST(Iso8601Format, RoundTripsThroughParse)
{
    EXPECT_EQ(Iso8601::parse(Iso8601::format(reference)), reference);
}

} // namespace
