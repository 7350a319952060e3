/*
 * Holds icuLocaleServices() to fixed answers for region codes, region names and formatted dates.
 * Region names are checked twice over: in a table of single questions, and in a run of locale
 * switches on one service, where a name kept from an earlier call would show up as a wrong answer.
 * The date checks pass in a UTC time and expect Berlin wall time in the style of each locale.
 */
#include "case_name.h"
#include "locale_services.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace brindlecap;

namespace {

TEST(IcuLocaleServices, IsoRegionCodesAreTheAssignedTwoLetterRegions)
{
    const QStringList codes = icuLocaleServices().isoRegionCodes();
    // The count is exact, so a code that appears or vanishes fails here even if it is well formed.
    EXPECT_EQ(codes.size(), 253);
    // XK is a user-assigned code outside the official ISO 3166-1 list, yet it has to be included.
    EXPECT_TRUE(codes.contains(QStringLiteral("XK")));
    EXPECT_TRUE(codes.contains(QStringLiteral("US")));
    const QRegularExpression twoUpperLetters(QStringLiteral("^[A-Z]{2}$"));
    for (const QString &code : codes)
        EXPECT_TRUE(twoUpperLetters.match(code).hasMatch()) << code.toStdString();
}

struct RegionNameCase {
    std::string name;
    QString code;
    // An empty string stands for QLocale::c().
    QString locale;
    // std::nullopt means the service must admit it has no name, not hand back the code or an empty
    // string.
    std::optional<QString> expected;
};

void PrintTo(const RegionNameCase &c, std::ostream *os)
{
    *os << c.name;
}

class RegionName : public testing::TestWithParam<RegionNameCase> {};

TEST_P(RegionName, NamesTheRegionInTheGivenLocale)
{
    const auto &c = GetParam();
    const QLocale locale = c.locale.isEmpty() ? QLocale::c() : QLocale(c.locale);
    EXPECT_EQ(icuLocaleServices().regionName(c.code, locale), c.expected);
}

// In an ICU locale identifier "@" opens keywords and "_" separates parts, so
// "DE@calendar=buddhist" and "D_E" could be read as more than a region; both must give no name.
// The two Serbian rows differ only in the script subtag, which has to reach the lookup.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionName,
    testing::Values(RegionNameCase{"English", "DE", "en_US", "Germany"},
                    RegionNameCase{"French", "DE", "fr_FR", "Allemagne"},
                    RegionNameCase{"Serbian keeps its Latin script", "DE", "sr_Latn_RS", QStringLiteral("Nema\u010Dka")},
                    RegionNameCase{"Serbian defaults to Cyrillic", "DE", "sr_RS",
                                   QStringLiteral("\u041D\u0435\u043C\u0430\u0447\u043A\u0430")},
                    RegionNameCase{"the C locale reads as US English", "DE", "", "Germany"},
                    RegionNameCase{"a code without a name", "XY", "en_US", std::nullopt},
                    RegionNameCase{"an empty code", "", "en_US", std::nullopt},
                    RegionNameCase{"a code carrying locale syntax", "DE@calendar=buddhist", "en_US", std::nullopt},
                    RegionNameCase{"a code with a separator", "D_E", "en_US", std::nullopt}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// Names are kept between calls: switching locales, even to one that differs
// only in its script, must never answer in the previous one.
TEST(IcuLocaleServices, RegionNamesFollowEachChangeOfLocale)
{
    const LocaleServices &services = icuLocaleServices();
    const struct {
        QString locale;
        std::optional<QString> expected;
    } steps[] = {
        {"en_US", "Germany"},
        {"fr_FR", "Allemagne"},
        {"en_US", "Germany"},
        {"sr_Latn_RS", QStringLiteral("Nema\u010Dka")},
        {"sr_RS", QStringLiteral("\u041D\u0435\u043C\u0430\u0447\u043A\u0430")},
        {"en_US", "Germany"},
    };
    for (const auto &step : steps) {
        // The first question follows a change of locale and the second repeats it unchanged, so
        // both a fresh answer and a kept one are compared.
        for (int repeat = 0; repeat < 2; ++repeat)
            EXPECT_EQ(services.regionName(QStringLiteral("DE"), QLocale(step.locale)), step.expected)
                << step.locale.toStdString();
    }
    // Asked twice because a miss must remain a miss: whatever the first call leaves behind, the
    // second has to give std::nullopt again.
    EXPECT_EQ(services.regionName(QStringLiteral("XY"), QLocale(QStringLiteral("en_US"))), std::nullopt);
    EXPECT_EQ(services.regionName(QStringLiteral("XY"), QLocale(QStringLiteral("en_US"))), std::nullopt);
}

TEST(IcuLocaleServices, FormatsWithTheLocalesOwnScript)
{
    // 12:00 UTC is 13:00 in Berlin.
    const QDateTime noon(QDate(2024, 1, 15), QTime(12, 0), QTimeZone::utc());
    const auto &services = icuLocaleServices();
    // TimeStyle::none leaves the date alone, and DateStyle::none below leaves the time alone, with
    // no separator left over. Day 15 cannot be a month, so the order of day and month is plain to
    // see: "15 Jan 2024" here, "1/15/24" for en_US.
    EXPECT_EQ(services.formatDate(noon, DateStyle::mediumStyle, TimeStyle::none, QLocale(QStringLiteral("en_GB")))
                  .toStdString(),
              "15 Jan 2024");
    EXPECT_EQ(services.formatDate(noon, DateStyle::none, TimeStyle::shortStyle, QLocale(QStringLiteral("de_DE")))
                  .toStdString(),
              "13:00");
    EXPECT_EQ(services.formatDate(noon, DateStyle::shortStyle, TimeStyle::none, QLocale(QStringLiteral("en_US")))
                  .toStdString(),
              "1/15/24");
}

} // namespace
