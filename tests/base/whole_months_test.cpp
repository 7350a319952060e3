/*
 * Checks wholeMonths against a table of date pairs, each with the zone to count in and the number
 * expected, then once more without naming a zone. The pairs sit on the edges where a count
 * changes: a minute short, month ends, daylight saving, a target in the past and invalid dates.
 */
#include "case_name.h"
#include "utc_date.h"
#include "whole_months.h"

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::utc;

namespace {

// The hour is Berlin's wall clock: 12:00 is 11:00 UTC on 15 March 2024 but 10:00 UTC on 15 April.
// The same pair is a full month in Berlin and an hour short of one in UTC.
QDateTime berlin(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("Europe/Berlin"));
}

struct WholeMonthsCase {
    std::string name;
    QDateTime from;
    QDateTime to;
    QTimeZone zone;
    int expected;
};

void PrintTo(const WholeMonthsCase &c, std::ostream *os)
{
    *os << c.name;
}

class WholeMonths : public testing::TestWithParam<WholeMonthsCase> {};

TEST_P(WholeMonths, CountsWholeCalendarMonths)
{
    const auto &c = GetParam();
    EXPECT_EQ(wholeMonths(c.from, c.to, c.zone), c.expected);
}

const QTimeZone utcZone = QTimeZone::utc();
const QTimeZone berlinZone("Europe/Berlin");

// Counts round down, below zero too: from 15 June 2024 back to 1 January 2020 is 53 months and
// some days, so -54. From 1 January 2000 to 15 June 2024 is 24 * 12 + 5 = 293. A day the target
// month lacks falls on its last day, so 31 January to 29 February 2024 is 1, but to the 28th is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeMonths,
    testing::Values(
        WholeMonthsCase{"exactly twelve months", utc(2023, 5, 10, 12), utc(2024, 5, 10, 12), utcZone, 12},
        WholeMonthsCase{"one minute short of twelve", utc(2023, 5, 10, 12), utc(2024, 5, 10, 11, 59), utcZone, 11},
        WholeMonthsCase{"same instant", utc(2024, 5, 10), utc(2024, 5, 10), utcZone, 0},
        WholeMonthsCase{"31 Jan to 29 Feb in a leap year", utc(2024, 1, 31), utc(2024, 2, 29), utcZone, 1},
        WholeMonthsCase{"31 Jan to 28 Feb in a common year", utc(2023, 1, 31), utc(2023, 2, 28), utcZone, 1},
        WholeMonthsCase{"31 Jan to 28 Feb in a leap year", utc(2024, 1, 31), utc(2024, 2, 28), utcZone, 0},
        WholeMonthsCase{"across years and months", utc(2000, 1, 1), utc(2024, 6, 15), utcZone, 293},
        WholeMonthsCase{"release ten days after now", utc(2024, 5, 20), utc(2024, 5, 10), utcZone, -1},
        WholeMonthsCase{"years after now rounds down", utc(2024, 6, 15), utc(2020, 1, 1), utcZone, -54},
        WholeMonthsCase{"wall clock across DST in Berlin", berlin(2024, 3, 15, 12), berlin(2024, 4, 15, 12),
                        berlinZone, 1},
        WholeMonthsCase{"the same moments counted in UTC", berlin(2024, 3, 15, 12), berlin(2024, 4, 15, 12),
                        utcZone, 0},
        WholeMonthsCase{"invalid from", QDateTime(), utc(2024, 5, 10), utcZone, 0},
        WholeMonthsCase{"invalid to", utc(2024, 5, 10), QDateTime(), utcZone, 0}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(WholeMonthsDefaultZone, CountsInTheProcessTimeZone)
{
    // The test environment pins Europe/Berlin, where these are one month apart.
    EXPECT_EQ(wholeMonths(berlin(2024, 3, 15, 12), berlin(2024, 4, 15, 12)), 1);
}

} // namespace
