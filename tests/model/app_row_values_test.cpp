/*
 * Checks the functions that turn an AppRow into sort keys and display texts. The tests mostly
 * start from plainRow, set the fields under test and call the functions on that row. Missing
 * values need a key too, and the tests fix which one: -1 for sizes and counts, an empty string for
 * texts, distantPast for dates, zero for the OS version and the highest number for an unknown
 * location. Functions that return an optional report the gap as nullopt instead.
 */
#include "app_row_values.h"
#include "case_name.h"
#include "fake_locale_services.h"
#include "row_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// Adding two of these as plain qint64 would overflow, which is undefined in C++, so the sum in the
// last size case has to clamp.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();

// Has an App Store signer and version 1.0 but no history or capabilities, so a test sees the
// fallback for those until it sets them.
AppRow plainRow()
{
    return rowOf(storeApp(QStringLiteral("com.example.app"), QStringLiteral("App"), QStringLiteral("1.0")));
}

struct SizeCase {
    std::string name;
    std::optional<AppSizes> sizes;
    qint64 size;
    qint64 appSize;
    qint64 dataSize;
};

void PrintTo(const SizeCase &c, std::ostream *os)
{
    *os << c.name;
}

class SizeKeys : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeKeys, SumAndParts)
{
    const auto &c = GetParam();
    AppRow row = plainRow();
    row.app.sizes = c.sizes;
    EXPECT_EQ(sizeSortKey(row), c.size);
    EXPECT_EQ(appSizeSortKey(row), c.appSize);
    EXPECT_EQ(dataSizeSortKey(row), c.dataSize);
}

// The sum counts whatever part is known: data of 5000 alone gives 5000, and 1000 with 2000 gives
// 3000. It is -1 only when both parts are missing, which keeps unknown apart from a measured 0 and
// sorts below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeKeys,
    testing::Values(SizeCase{"never measured", std::nullopt, -1, -1, -1},
                    SizeCase{"measured with neither part", AppSizes{}, -1, -1, -1},
                    SizeCase{"data only", AppSizes{std::nullopt, 5000}, 5000, -1, 5000},
                    SizeCase{"bundle only", AppSizes{700, std::nullopt}, 700, 700, -1},
                    SizeCase{"both", AppSizes{1000, 2000}, 3000, 1000, 2000},
                    SizeCase{"zero bytes is not unknown", AppSizes{0, 0}, 0, 0, 0},
                    SizeCase{"sum saturates", AppSizes{int64Max, int64Max}, int64Max, int64Max, int64Max}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

ITunesInfo purchase()
{
    ITunesInfo record;
    record.purchaseDate = utc(2020, 2, 3);
    record.releaseDate = utc(2015, 7, 8);
    return record;
}

TEST(RowValues, RowsWithoutAListingFallBack)
{
    for (const StoreStatus &store : {StoreStatus::notFound({QStringLiteral("us")}), StoreStatus::notChecked()}) {
        AppRow row = plainRow();
        row.store = store;
        row.app.iTunes = purchase();
        EXPECT_EQ(storeVersionSortKey(row), QString());
        EXPECT_EQ(developerSortKey(row), QString());
        // The purchase record set above has a release date, yet this key does not fall back to it,
        // while releaseDate on the next line does.
        EXPECT_EQ(latestReleaseSortKey(row), distantPast());
        EXPECT_EQ(releaseDate(row), utc(2015, 7, 8));
        EXPECT_EQ(releaseDateSortKey(row), utc(2015, 7, 8));
        EXPECT_EQ(ownedSinceSortKey(row), utc(2020, 2, 3));
        EXPECT_FALSE(updateVersion(row).has_value());
    }
}

TEST(RowValues, ReleaseDatePrefersTheListingThenThePurchaseRecord)
{
    // The listing carries two dates, 2024 for the current release and 2016 for releaseDate, and
    // each feeds its own key.
    StoreListing withDate = listing(QStringLiteral("1.0"), utc(2024, 1, 1));
    withDate.releaseDate = utc(2016, 1, 1);
    withDate.sellerName = QStringLiteral("Example Ltd");
    const StoreListing withoutDate = listing(QStringLiteral("1.0"), utc(2024, 1, 1));

    AppRow row = plainRow();
    row.app.iTunes = purchase();
    row.store = StoreStatus::available(withDate);
    EXPECT_EQ(releaseDate(row), utc(2016, 1, 1));
    EXPECT_EQ(latestReleaseSortKey(row), utc(2024, 1, 1));
    EXPECT_EQ(developerSortKey(row), QStringLiteral("Example Ltd"));

    // With no releaseDate in the listing, the purchase record's 2015 steps in; once that record is
    // gone too, the value is nullopt and its key distantPast.
    row.store = StoreStatus::available(withoutDate);
    EXPECT_EQ(releaseDate(row), utc(2015, 7, 8));

    row.app.iTunes.reset();
    EXPECT_FALSE(releaseDate(row).has_value());
    EXPECT_EQ(releaseDateSortKey(row), distantPast());
    EXPECT_EQ(ownedSinceSortKey(row), distantPast());
}

TEST(RowValues, DistantPastIsAValidDateBeforeEveryRealOne)
{
    ASSERT_TRUE(distantPast().isValid());
    // utc(1, 1, 2) is 2 January of year 1, so the fallback sorts before real dates while still
    // being a valid value to compare.
    EXPECT_LT(distantPast(), utc(1, 1, 2));
    AppRow seen = plainRow();
    seen.history = HistoryEntry{utc(2023, 3, 4), utc(2024, 1, 1)};
    EXPECT_EQ(firstSeenSortKey(seen), utc(2023, 3, 4));
    EXPECT_EQ(firstSeenSortKey(plainRow()), distantPast());
}

TEST(RowValues, UpdateVersionOnlyWhenTheStoreIsNewerWhateverTheClass)
{
    AppRow offloaded = plainRow();
    offloaded.app.isOffloaded = true;
    // This class outranks updateAvailable, yet updateVersion does not go by the class: it compares
    // the versions and still reports 1.2 over the installed 1.0.
    offloaded.status = Staleness::offloaded;
    offloaded.store = StoreStatus::available(listing(QStringLiteral("1.2")));
    EXPECT_EQ(updateVersion(offloaded), QStringLiteral("1.2"));
    EXPECT_EQ(storeVersionSortKey(offloaded), QStringLiteral("1.2"));

    offloaded.store = StoreStatus::available(listing(QStringLiteral("1.0")));
    EXPECT_FALSE(updateVersion(offloaded).has_value());
    offloaded.store = StoreStatus::available(listing(std::nullopt));
    EXPECT_FALSE(updateVersion(offloaded).has_value());
    EXPECT_EQ(storeVersionSortKey(offloaded), QString());
}

ITunesInfo storefront(std::optional<QString> country, std::optional<qint64> id)
{
    return ITunesInfo{.storefrontID = id, .storefrontCountry = std::move(country)};
}

struct StorefrontCase {
    std::string name;
    std::optional<ITunesInfo> record;
    std::optional<QString> expected;
};

void PrintTo(const StorefrontCase &c, std::ostream *os)
{
    *os << c.name;
}

class StorefrontName : public testing::TestWithParam<StorefrontCase> {};

TEST_P(StorefrontName, NamesThePurchaseCountryInTheCurrentLocale)
{
    const auto &c = GetParam();
    AppRow row = plainRow();
    row.app.iTunes = c.record;
    EXPECT_EQ(storefrontName(row), c.expected);
    EXPECT_EQ(storefrontSortKey(row), c.expected.value_or(QString()));
}

// The country code is tried first, so fr wins although the ID stands for Germany. The ID is used
// when there is no code, and one absent from the table gives nullopt rather than a substitute
// name. The expected names are English, so these cases need a locale that names countries in
// English.
INSTANTIATE_TEST_SUITE_P(
    Cases, StorefrontName,
    testing::Values(StorefrontCase{"no purchase record", std::nullopt, std::nullopt},
                    StorefrontCase{"country", storefront(QStringLiteral("de"), std::nullopt), "Germany"},
                    StorefrontCase{"ID from the table", storefront(std::nullopt, 143443), "Germany"},
                    StorefrontCase{"country wins over ID", storefront(QStringLiteral("fr"), 143443), "France"},
                    StorefrontCase{"ID missing from the table", storefront(std::nullopt, 143569), std::nullopt},
                    StorefrontCase{"neither", storefront(std::nullopt, std::nullopt), std::nullopt}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(StorefrontNameFallback, ACodeWithoutANameReadsAsItsCapitals)
{
    // The fake knows DE alone. The lower-case de is still found under it, so the code is
    // capitalised for the lookup, and qz, which has no name there, falls back to its capitals.
    FakeLocaleServices services;
    services.names = {{"DE", "Deutschland"}};
    AppRow row = plainRow();
    row.app.iTunes = storefront(QStringLiteral("qz"), std::nullopt);
    EXPECT_EQ(storefrontName(row, services), QStringLiteral("QZ"));
    row.app.iTunes = storefront(QStringLiteral("de"), std::nullopt);
    EXPECT_EQ(storefrontSortKey(row, services), QStringLiteral("Deutschland"));
    EXPECT_EQ(services.lastLocale, QLocale());
}

TEST(RowValues, MinimumOSUnparsedSortsAsZero)
{
    AppRow row = plainRow();
    EXPECT_EQ(minimumOSSortKey(row), VersionNumber::zero());
    row.app.minimumOS = QStringLiteral("abc");
    // Kept because the row changes next: the key of an unparsable version must also sort below a
    // real one such as 9.0.
    const VersionNumber unparsable = minimumOSSortKey(row);
    EXPECT_EQ(unparsable, VersionNumber::zero());
    row.app.minimumOS = QStringLiteral("9.0");
    EXPECT_LT(unparsable, minimumOSSortKey(row));
    row.app.minimumOS = QStringLiteral("16.4.1");
    EXPECT_EQ(minimumOSSortKey(row), *VersionNumber::parse(u"16.4.1"));
}

TEST(RowValues, LocationKeysPutTheDockFirstAndUnknownLast)
{
    using Place = HomeScreenLocation::Place;
    // A page sorts by its number, and the folder and folder page leave the key alone: page 2 with
    // Games and 4 gives 2. A page without a number shares 0 with the dock. The App Library at
    // 10000 and an unknown place at 10001 come after page numbers below those.
    const QList<std::pair<std::optional<HomeScreenLocation>, qint64>> cases{
        {HomeScreenLocation{Place::dock, std::nullopt, std::nullopt, std::nullopt}, 0},
        {HomeScreenLocation{Place::page, std::nullopt, std::nullopt, std::nullopt}, 0},
        {HomeScreenLocation{Place::page, 3, std::nullopt, std::nullopt}, 3},
        {HomeScreenLocation{Place::page, 2, QStringLiteral("Games"), 4}, 2},
        {HomeScreenLocation::appLibrary(), 10000},
        {std::nullopt, 10001},
    };
    for (const auto &[location, key] : cases) {
        AppRow row = plainRow();
        row.app.homeScreen = location;
        EXPECT_EQ(locationSortKey(row), key) << (location ? location->label().toStdString() : "none");
    }
}

TEST(RowValues, PlainKeysOfTheApp)
{
    AppRow row = plainRow();
    row.status = Staleness::notOnStore;
    EXPECT_EQ(statusSortKey(row), 6);
    EXPECT_EQ(sourceLabel(row), QStringLiteral("App Store"));
    EXPECT_EQ(displayName(row), QStringLiteral("App"));
    EXPECT_EQ(versionSortKey(row), QStringLiteral("1.0"));
    EXPECT_EQ(installOrderSortKey(row), -1);
    row.app.version.reset();
    row.app.sequenceNumber = 42;
    row.app.signerIdentity.reset();
    EXPECT_EQ(versionSortKey(row), QString());
    EXPECT_EQ(installOrderSortKey(row), 42);
    EXPECT_EQ(sourceLabel(row), QStringLiteral("Unknown"));
}

// Without a capabilities record even the yes or no labels stay empty and the counts are -1, which
// sets this apart from a record that lists nothing, as in the next test.
TEST(CapabilityTexts, EmptyWithoutCapabilities)
{
    const AppRow row = plainRow();
    for (const QString &text : {backgroundLabel(row), pushLabel(row), iCloudLabel(row), runsOnLabel(row),
                                permissionsLabel(row), fileSharingLabel(row), insecureHTTPLabel(row)})
        EXPECT_EQ(text, QString());
    EXPECT_EQ(appGroupsSortKey(row), -1);
    EXPECT_EQ(urlSchemesSortKey(row), -1);
}

TEST(CapabilityTexts, DeclaredCapabilities)
{
    AppRow row = plainRow();
    AppCapabilities caps;
    caps.deviceFamilies = {1};
    row.app.capabilities = caps;
    // Empty summaries read as "", counts as 0, not -1.
    EXPECT_EQ(backgroundLabel(row), QString());
    EXPECT_EQ(permissionsLabel(row), QString());
    EXPECT_EQ(appGroupsSortKey(row), 0);
    EXPECT_EQ(urlSchemesSortKey(row), 0);
    // While hasEntitlements is false, a dash stands where No would claim too much. Setting the
    // flag further down, with no iCloud or push entry added, turns both labels into No.
    EXPECT_EQ(iCloudLabel(row), QStringLiteral("\u2014"));
    EXPECT_EQ(pushLabel(row), QStringLiteral("\u2014"));
    EXPECT_EQ(runsOnLabel(row), QStringLiteral("iPhone only"));
    EXPECT_EQ(fileSharingLabel(row), QStringLiteral("No"));
    EXPECT_EQ(insecureHTTPLabel(row), QStringLiteral("No"));

    caps.hasEntitlements = true;
    caps.appGroups = {"group.a", "group.b"};
    caps.urlSchemes = {"x"};
    caps.backgroundModes = {"audio"};
    caps.fileSharing = true;
    // The row holds its own copy of caps, so later edits count only after they are assigned again.
    row.app.capabilities = caps;
    EXPECT_EQ(iCloudLabel(row), QStringLiteral("No"));
    EXPECT_EQ(pushLabel(row), QStringLiteral("No"));
    EXPECT_EQ(backgroundLabel(row), QStringLiteral("Audio"));
    EXPECT_EQ(appGroupsSortKey(row), 2);
    EXPECT_EQ(urlSchemesSortKey(row), 1);
    EXPECT_EQ(fileSharingLabel(row), QStringLiteral("Finder"));

    caps.iCloudServices = {"CloudKit", "CloudDocuments"};
    // fileSharing is still set from before, and opening in place takes precedence over it: Finder
    // becomes Files app.
    caps.opensDocumentsInPlace = true;
    row.app.capabilities = caps;
    EXPECT_EQ(iCloudLabel(row), QStringLiteral("CloudKit, CloudDocuments"));
    EXPECT_EQ(fileSharingLabel(row), QStringLiteral("Files app"));
}

} // namespace
