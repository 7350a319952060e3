/*
 * Pins the exact text that the shared formatters and makeDateFormatter() give for fixed UTC
 * instants. The absolute styles are checked in Berlin time, in English or in a locale passed in,
 * while the relative ones run through a table of offsets from one common instant.
 */
#include "case_name.h"
#include "date_formatters.h"
#include "utc_date.h"

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::utc;

namespace {

// 22:13 in Berlin (CET), the zone the tests pin.
const QDateTime instant = utc(2023, 11, 14, 21, 13, 20);

TEST(SharedDateFormatters, MediumAndShortStylesInTheCurrentLocaleAndZone)
{
    EXPECT_EQ(mediumDateFormatter().string(instant).toStdString(), "Nov 14, 2023");
    // The gap before PM is U+202F, a narrow no-break space; an ordinary space would not match.
    EXPECT_EQ(mediumDateTimeFormatter().string(instant), QStringLiteral("Nov 14, 2023, 10:13\u202FPM"));
    EXPECT_EQ(shortTimeFormatter().string(instant), QStringLiteral("10:13\u202FPM"));
}

TEST(SharedDateFormatters, MidnightInBerlinIsStillTheUtcDayBefore)
{
    // 23:30 UTC is already the next day in Berlin.
    EXPECT_EQ(mediumDateFormatter().string(utc(2023, 12, 31, 23, 30)).toStdString(), "Jan 1, 2024");
}

TEST(SharedDateFormatters, AnInvalidDateGivesNothing)
{
    EXPECT_EQ(mediumDateTimeFormatter().string(QDateTime()), QString());
    EXPECT_EQ(relativeDateFormatter().string(QDateTime(), instant), QString());
}

TEST(DateFormatterBuilder, UsesTheGivenLocale)
{
    const DateFormatter german =
        makeDateFormatter(DateStyle::mediumStyle, TimeStyle::shortStyle, QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(german.string(instant).toStdString(), "14.11.2023, 22:13");
}

struct RelativeCase {
    std::string name;
    QDateTime date;
    std::string expected;
};

// gtest finds PrintTo() through the argument's namespace and then shows the case name in failures
// instead of the raw bytes.
void PrintTo(const RelativeCase &c, std::ostream *os)
{
    *os << c.name;
}

class RelativeDates : public testing::TestWithParam<RelativeCase> {};

// The remainder below the chosen unit is dropped, not rounded: 2 hours 59 minutes stay "2 hr.
// ago", and 40 days give "1 mo. ago".
TEST_P(RelativeDates, LargestNonZeroUnitAbbreviated)
{
    const auto &c = GetParam();
    EXPECT_EQ(relativeDateFormatter().string(c.date, instant).toStdString(), c.expected);
}

// The extra day in the years row puts the date clearly beyond two full years. A distance of zero
// falls through to seconds and takes the wording of the past.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeDates,
    testing::Values(RelativeCase{"seconds", instant.addSecs(-20), "20 sec. ago"},
                    RelativeCase{"minutes", instant.addSecs(-5 * 60 - 10), "5 min. ago"},
                    RelativeCase{"hours", instant.addSecs(-2 * 3600 - 59 * 60), "2 hr. ago"},
                    RelativeCase{"days", instant.addDays(-3), "3 days ago"},
                    RelativeCase{"weeks", instant.addDays(-8), "1 wk. ago"},
                    RelativeCase{"months", instant.addDays(-40), "1 mo. ago"},
                    RelativeCase{"years", instant.addYears(-2).addDays(-1), "2 yr. ago"},
                    RelativeCase{"ahead", instant.addSecs(5 * 60), "in 5 min."},
                    RelativeCase{"the same moment", instant, "0 sec. ago"}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

} // namespace
