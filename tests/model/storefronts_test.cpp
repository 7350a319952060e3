/*
 * Checks three things: the table from storefront IDs to two-letter country codes, the choice of
 * one purchase storefront from a list of apps, and the region list built for a locale. Two small
 * builders make the apps, one with a purchase record and one without, and the detection rows
 * combine them. The region tests pass in the locale that names the countries, while the order of
 * the result follows the default locale of the process. The last test therefore gives the two
 * different collation rules and swaps the real locale data for a fake.
 */
#include "case_name.h"
#include "fake_locale_services.h"
#include "storefronts.h"
#include "text_order.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::FakeLocaleServices;

namespace {

TEST(StorefrontTable, HoldsTheRunsWithUniqueCodes)
{
    const auto &table = Storefronts::countryByStorefrontID();
    EXPECT_EQ(table.size(), 177);
    const QList<QString> codes = table.values();
    // A set drops repeats, so reaching the table's own size proves that no two IDs share a code.
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 177);
    const QRegularExpression twoLowerLetters(QStringLiteral("^[a-z]{2}$"));
    for (const QString &code : codes)
        EXPECT_TRUE(twoLowerLetters.match(code).hasMatch()) << code.toStdString();

    // The first and last ID of every run, so that a run starting one off shows.
    const QList<std::pair<qint64, QString>> spots{
        {143441, "us"}, {143444, "gb"}, {143455, "ca"}, {143462, "jp"}, {143568, "az"}, {143570, "mm"},
        {143595, "pw"}, {143597, "pg"}, {143606, "nr"}, {143608, "to"}, {143610, "af"}, {143612, "ba"},
        {143615, "ge"}, {143617, "iq"}, {143619, "me"}, {143622, "zm"}, {143624, "xk"},
    };
    // Looking up a missing ID yields an empty string, so a lost entry shows as a mismatch with its
    // ID printed.
    for (const auto &[id, code] : spots)
        EXPECT_EQ(table.value(id).toStdString(), code.toStdString()) << id;

    // These IDs sit just outside or between runs: 143569 lies between 143568 and 143570, which are
    // both present, so merging the two runs would fail here.
    for (qint64 gap : {143440, 143569, 143596, 143607, 143611, 143616, 143618, 143623, 143625, 0, -143441})
        EXPECT_FALSE(table.contains(gap)) << gap;
}

// Sets iTunes even when both arguments are empty, which gives a purchase record that names no
// storefront, a different input from an app without a record.
InstalledApp bought(std::optional<QString> country, std::optional<qint64> storefrontID = {})
{
    InstalledApp app;
    app.bundleID = QStringLiteral("com.example.app");
    app.iTunes = ITunesInfo{.storefrontID = storefrontID, .storefrontCountry = std::move(country)};
    return app;
}

InstalledApp notBought()
{
    InstalledApp app;
    app.bundleID = QStringLiteral("com.example.sideloaded");
    return app;
}

struct DetectCase {
    std::string name;
    QList<InstalledApp> apps;
    std::optional<QString> expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// the raw bytes of the struct.
void PrintTo(const DetectCase &c, std::ostream *os)
{
    *os << c.name;
}

class Detect : public testing::TestWithParam<DetectCase> {};

TEST_P(Detect, FindsTheMostCommonPurchaseStorefront)
{
    const auto &c = GetParam();
    EXPECT_EQ(Storefronts::detect(c.apps), c.expected);
}

const QString us = QStringLiteral("us");
const QString gb = QStringLiteral("gb");

// In the last row the country settles the first app, so us counts two and gb one; if the ID won,
// gb would lead two to one. The two tie rows hold the same apps in opposite orders, so an answer
// that depended on which code came first would fail one of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, Detect,
    testing::Values(
        DetectCase{"no apps", {}, std::nullopt},
        DetectCase{"no purchase records", {notBought(), notBought()}, std::nullopt},
        DetectCase{"record without a storefront", {bought(std::nullopt)}, std::nullopt},
        DetectCase{"tie goes to the smaller code", {bought(us), bought(gb), bought(us), bought(gb)}, gb},
        DetectCase{"tie in the other order", {bought(gb), bought(us), bought(gb), bought(us)}, gb},
        DetectCase{"three us against two gb", {bought(gb), bought(us), bought(us), bought(gb), bought(us)}, us},
        DetectCase{"upper-case country counts as lower case",
                   {bought(QStringLiteral("GB")), bought(gb), bought(us)}, gb},
        DetectCase{"an ID alone", {notBought(), bought(std::nullopt, 143444)}, gb},
        DetectCase{"an ID in a gap", {bought(std::nullopt, 143569)}, std::nullopt},
        DetectCase{"the country wins over a disagreeing ID",
                   {bought(us, 143444), bought(us), bought(std::nullopt, 143444)}, us}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(Regions, NamesInTheGivenLocaleSortedInTheCurrentOne)
{
    const auto regions = Storefronts::regions(QLocale(QStringLiteral("fr_FR")));
    // A lower bound, because the exact count depends on the locale data. It stops the test on a
    // short list, where the loops below would prove little.
    ASSERT_GT(regions.size(), 200);
    const QRegularExpression twoLowerLetters(QStringLiteral("^[a-z]{2}$"));
    QSet<QString> codes;
    for (const auto &region : regions) {
        EXPECT_TRUE(twoLowerLetters.match(region.code).hasMatch()) << region.code.toStdString();
        EXPECT_FALSE(region.name.isEmpty()) << region.code.toStdString();
        codes.insert(region.code);
    }
    EXPECT_EQ(codes.size(), regions.size());
    EXPECT_TRUE(regions.contains(Storefronts::Region{QStringLiteral("de"), QStringLiteral("Allemagne")}));
    // Compares neighbours and fails only if the later name sorts strictly first, so names that
    // collate as equal may stand in either order.
    for (qsizetype i = 1; i < regions.size(); ++i)
        EXPECT_FALSE(localizedCaseInsensitiveLess(regions[i].name, regions[i - 1].name))
            << regions[i - 1].name.toStdString() << " before " << regions[i].name.toStdString();
}

TEST(Regions, KeepsLetterCodesTheLocaleCanNameInCurrentCollationOrder)
{
    FakeLocaleServices services;
    // "001" and "Q1" have names but are not two letters, and "XY" is two letters but has no name,
    // so these three drop out and the rest come back in lower case.
    services.codes = {"SE", "001", "XY", "AT", "Q1", "ZW"};
    // Swedish collation would put "Ö" after "Z"; the current en_US one does not.
    services.names = {{"SE", "sverige"},  {"001", "World"}, {"Q1", "Nowhere"},
                      {"AT", QStringLiteral("\u00D6sterrike")}, {"ZW", "Zimbabwe"}};

    const auto regions = Storefronts::regions(QLocale(QStringLiteral("sv_SE")), services);
    const QList<Storefronts::Region> expected{
        {"at", QStringLiteral("\u00D6sterrike")},
        {"se", "sverige"},
        {"zw", "Zimbabwe"},
    };
    EXPECT_EQ(regions, expected);
    EXPECT_EQ(services.lastLocale, QLocale(QStringLiteral("sv_SE")));
}

} // namespace
