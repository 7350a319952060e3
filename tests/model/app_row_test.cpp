/*
 * Checks how AppRow puts an installed app into a staleness class, and how makeRows joins apps with
 * store statuses, history and sizes into a sorted list. Small builders make one app or store
 * status per case, and the tables feed them through classify with a fixed now, so no result
 * depends on the clock. Together the tables pin the ranking, from highest to lowest: notOnStore,
 * offloaded, abandoned, stale, updateAvailable, ok. The makeRows tests pass in maps keyed by
 * bundle ID and check what each row picked up and where it landed.
 */
#include "app_row.h"
#include "case_name.h"
#include "row_fixtures.h"

#include <gtest/gtest.h>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// Ages in the tables count back from this date: 15 June 2023 is exactly 12 months earlier and 16
// June 2023 falls one day short, so moving it shifts the cases that sit on a threshold.
const QDateTime now = utc(2024, 6, 15);

InstalledApp signedBy(const QString &signer, bool offloaded = false)
{
    InstalledApp app = storeApp(QStringLiteral("com.example.app"), QStringLiteral("App"), QStringLiteral("1.0"));
    app.signerIdentity = signer.isEmpty() ? std::nullopt : std::optional<QString>(signer);
    app.isOffloaded = offloaded;
    return app;
}

InstalledApp offloadedApp(InstalledApp app)
{
    app.isOffloaded = true;
    return app;
}

// The signature is that of a store app, so when a missing listing gives ok here, the system type
// alone has ruled the app out as a candidate.
InstalledApp systemApp()
{
    InstalledApp app = signedBy(appStoreSigner());
    app.type = AppType::system;
    return app;
}

// Apple's own bundle, neither store-signed nor purchased: not a candidate.
InstalledApp appleApp(bool purchased)
{
    // With another bundle ID, an app without a signer counts as unknown source and gives
    // notOnStore; the com.apple ID is what makes the unpurchased app ok.
    InstalledApp app = signedBy(QString());
    app.bundleID = QStringLiteral("com.apple.Keynote");
    if (purchased)
        app.iTunes = ITunesInfo{.storefrontCountry = QStringLiteral("us")};
    return app;
}

// Leaving out the release date means the listing has no age. Passing an invalid QDateTime is a
// different case, which the table below treats apart from a missing date.
StoreStatus available(std::optional<QString> version, std::optional<QDateTime> currentRelease = {})
{
    return StoreStatus::available(listing(std::move(version), std::move(currentRelease)));
}

const StoreStatus notFound = StoreStatus::notFound({QStringLiteral("us")});
const StalenessThresholds defaults{};

struct ClassifyCase {
    std::string name;
    InstalledApp app;
    StoreStatus store;
    Staleness expected;
    StalenessThresholds thresholds = defaults;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClassifyCase; without it a failing case prints as raw bytes.
void PrintTo(const ClassifyCase &c, std::ostream *os)
{
    *os << c.name;
}

class Classify : public testing::TestWithParam<ClassifyCase> {};

TEST_P(Classify, GivesTheHighestApplyingClass)
{
    const auto &c = GetParam();
    EXPECT_EQ(AppRow::classify(c.app, c.store, now, c.thresholds), c.expected);
}

// Apps with these signers do not count as store candidates, so notFound says nothing against them
// and the class falls through to offloaded or ok.
const QString testFlight = QStringLiteral("TestFlight Beta Distribution");
const QString developer = QStringLiteral("Apple Development: Jo Doe (ABC)");
const QString enterprise = QStringLiteral("iPhone Distribution: Acme Corp");

// A missing listing counts only for candidates: here a store signature, an unknown signer or a
// purchase record. For them notOnStore outranks offloaded, which is why the offloaded variants
// expect the same class. The other apps skip that step and give offloaded when the flag is set,
// else ok.
INSTANTIATE_TEST_SUITE_P(
    NotFound, Classify,
    testing::Values(
        ClassifyCase{"App Store candidate", signedBy(appStoreSigner()), notFound, Staleness::notOnStore},
        ClassifyCase{"App Store candidate offloaded", signedBy(appStoreSigner(), true), notFound,
                     Staleness::notOnStore},
        ClassifyCase{"unknown source", signedBy(QString()), notFound, Staleness::notOnStore},
        ClassifyCase{"unknown source offloaded", signedBy(QString(), true), notFound, Staleness::notOnStore},
        ClassifyCase{"TestFlight", signedBy(testFlight), notFound, Staleness::ok},
        ClassifyCase{"TestFlight offloaded", signedBy(testFlight, true), notFound, Staleness::offloaded},
        ClassifyCase{"developer", signedBy(developer), notFound, Staleness::ok},
        ClassifyCase{"developer offloaded", signedBy(developer, true), notFound, Staleness::offloaded},
        ClassifyCase{"enterprise", signedBy(enterprise), notFound, Staleness::ok},
        ClassifyCase{"enterprise offloaded", signedBy(enterprise, true), notFound, Staleness::offloaded},
        ClassifyCase{"system app", systemApp(), notFound, Staleness::ok},
        ClassifyCase{"system app offloaded", offloadedApp(systemApp()), notFound, Staleness::offloaded},
        ClassifyCase{"Apple bundle not purchased", appleApp(false), notFound, Staleness::ok},
        ClassifyCase{"Apple bundle not purchased offloaded", offloadedApp(appleApp(false)), notFound,
                     Staleness::offloaded},
        ClassifyCase{"Apple bundle purchased", appleApp(true), notFound, Staleness::notOnStore}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// A store that was not asked proves no absence, so the app stays ok here where notFound would give
// notOnStore. The offloaded flag still applies.
INSTANTIATE_TEST_SUITE_P(
    NotChecked, Classify,
    testing::Values(ClassifyCase{"installed", signedBy(appStoreSigner()), StoreStatus::notChecked(), Staleness::ok},
                    ClassifyCase{"offloaded", signedBy(appStoreSigner(), true), StoreStatus::notChecked(),
                                 Staleness::offloaded}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// An age reaches a limit when its full months are at least that number: 15 June 2023 gives 12 and
// is stale, 16 June gives 11 and is not. Abandoned does not depend on reaching stale: with limits
// 24 and 30, April 2022 is 26 months old and abandoned, October 2022 is 20 and ok. With both
// limits at zero, a release at now is abandoned, but a later one or a missing date is ok. An
// invalid date acts as an age of zero, which reaches a zero limit but not the default ones.
INSTANTIATE_TEST_SUITE_P(
    Available, Classify,
    testing::Values(
        ClassifyCase{"offloaded beats newer and years old", signedBy(appStoreSigner(), true),
                     available(QStringLiteral("2.0"), utc(2019, 1, 1)), Staleness::offloaded},
        ClassifyCase{"exactly twelve months is stale", signedBy(appStoreSigner()),
                     available(QStringLiteral("1.0"), utc(2023, 6, 15)), Staleness::stale},
        ClassifyCase{"stale beats a newer version", signedBy(appStoreSigner()),
                     available(QStringLiteral("2.0"), utc(2023, 6, 15)), Staleness::stale},
        ClassifyCase{"eleven months and newer", signedBy(appStoreSigner()),
                     available(QStringLiteral("2.0"), utc(2023, 6, 16)), Staleness::updateAvailable},
        ClassifyCase{"eleven months and same", signedBy(appStoreSigner()),
                     available(QStringLiteral("1.0"), utc(2023, 6, 16)), Staleness::ok},
        ClassifyCase{"24 months is abandoned", signedBy(appStoreSigner()),
                     available(QStringLiteral("2.0"), utc(2022, 6, 15)), Staleness::abandoned},
        ClassifyCase{"no release date and newer", signedBy(appStoreSigner()), available(QStringLiteral("1.1")),
                     Staleness::updateAvailable},
        ClassifyCase{"no release date and equal", signedBy(appStoreSigner()), available(QStringLiteral("1.0")),
                     Staleness::ok},
        ClassifyCase{"no release date and installed newer", signedBy(appStoreSigner()),
                     available(QStringLiteral("0.9")), Staleness::ok},
        ClassifyCase{"versions that do not compare", signedBy(appStoreSigner()), available(QStringLiteral("abc")),
                     Staleness::ok},
        ClassifyCase{"no release date with zero thresholds", signedBy(appStoreSigner()),
                     available(QStringLiteral("1.0")), Staleness::ok, StalenessThresholds{0, 0}},
        ClassifyCase{"release after now with zero thresholds", signedBy(appStoreSigner()),
                     available(QStringLiteral("1.0"), utc(2024, 6, 25)), Staleness::ok, StalenessThresholds{0, 0}},
        ClassifyCase{"release at now with zero thresholds", signedBy(appStoreSigner()),
                     available(QStringLiteral("1.0"), now), Staleness::abandoned, StalenessThresholds{0, 0}},
        ClassifyCase{"uncountable date reaches zero thresholds", signedBy(appStoreSigner()),
                     available(QStringLiteral("1.0"), QDateTime()), Staleness::abandoned, StalenessThresholds{0, 0}},
        ClassifyCase{"uncountable date reaches no default threshold", signedBy(appStoreSigner()),
                     available(QStringLiteral("1.0"), QDateTime()), Staleness::ok},
        ClassifyCase{"stale threshold above abandoned, between them", signedBy(appStoreSigner()),
                     available(QStringLiteral("1.0"), utc(2022, 4, 15)), Staleness::abandoned,
                     StalenessThresholds{.abandonedMonths = 24, .staleMonths = 30}},
        ClassifyCase{"stale threshold above abandoned, below both", signedBy(appStoreSigner()),
                     available(QStringLiteral("1.0"), utc(2022, 10, 15)), Staleness::ok,
                     StalenessThresholds{.abandonedMonths = 24, .staleMonths = 30}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

QStringList names(const QList<AppRow> &rows)
{
    QStringList result;
    for (const AppRow &row : rows)
        result.append(row.app.displayName + u'/' + row.id());
    return result;
}

TEST(MakeRows, NoAppsGiveNoRowsWhateverTheMapsHold)
{
    const QString id = QStringLiteral("com.example.gone");
    const auto rows = AppRow::makeRows({}, {{id, notFound}}, {{id, HistoryEntry{now, now}}}, {{id, AppSizes{1, 2}}},
                                       now, defaults);
    EXPECT_TRUE(rows.isEmpty());
}

// An ID absent from the status map reads as notChecked, and the row is still classified from what
// the app itself tells.
TEST(MakeRows, AppsWithoutAStatusAreNotChecked)
{
    InstalledApp offloaded = storeApp(QStringLiteral("com.example.b"), QStringLiteral("B"));
    offloaded.isOffloaded = true;
    const auto rows = AppRow::makeRows({storeApp(QStringLiteral("com.example.a"), QStringLiteral("A")), offloaded},
                                       {}, {}, {}, now, defaults);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].store, StoreStatus::notChecked());
    EXPECT_EQ(rows[0].status, Staleness::ok);
    EXPECT_EQ(rows[1].store, StoreStatus::notChecked());
    EXPECT_EQ(rows[1].status, Staleness::offloaded);
    EXPECT_FALSE(rows[0].history.has_value());
}

// A measured entry takes the place of the app's sizes as a whole: its first part is empty, so the
// old 1000 is dropped and not kept beside 5000. The second app has no entry and keeps its 3000.
TEST(MakeRows, AMeasuredEntryReplacesBothSizes)
{
    InstalledApp measured = storeApp(QStringLiteral("com.example.measured"), QStringLiteral("Measured"));
    measured.sizes = AppSizes{1000, 2000};
    InstalledApp unmeasured = storeApp(QStringLiteral("com.example.unmeasured"), QStringLiteral("Unmeasured"));
    unmeasured.sizes = AppSizes{3000, std::nullopt};

    const auto rows = AppRow::makeRows({measured, unmeasured}, {}, {},
                                       {{measured.bundleID, AppSizes{std::nullopt, 5000}}}, now, defaults);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].app.sizes, (AppSizes{std::nullopt, 5000}));
    EXPECT_EQ(rows[1].app.sizes, (AppSizes{3000, std::nullopt}));
}

TEST(MakeRows, AttachesEachAppsOwnEntriesAndIgnoresOthers)
{
    const InstalledApp app = storeApp(QStringLiteral("com.example.a"), QStringLiteral("A"), QStringLiteral("1.0"));
    const HistoryEntry seen{utc(2024, 1, 1), utc(2024, 6, 1), QStringLiteral("0.9")};
    const QString stranger = QStringLiteral("com.example.other");
    const StoreStatus newer = available(QStringLiteral("1.1"), utc(2024, 6, 1));

    // Each map also holds an entry for the stranger, and the sizes map holds nothing else, so a
    // value picked up from the wrong ID would show in the row.
    const auto rows = AppRow::makeRows(
        {app}, {{app.bundleID, newer}, {stranger, notFound}},
        {{app.bundleID, seen}, {stranger, HistoryEntry{now, now}}}, {{stranger, AppSizes{1, 2}}}, now, defaults);

    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (AppRow{app, newer, seen, Staleness::updateAvailable}));
}

TEST(MakeRows, ClassifiesWithTheGivenNowAndThresholds)
{
    const InstalledApp app = storeApp(QStringLiteral("com.example.a"), QStringLiteral("A"), QStringLiteral("1.0"));
    const StoreStatus old = available(QStringLiteral("1.0"), utc(2024, 1, 15));

    EXPECT_EQ(AppRow::makeRows({app}, {{app.bundleID, old}}, {}, {}, now, defaults)[0].status, Staleness::ok);
    // The limits are abandoned first, then stale. The release is five months old at now, which
    // reaches 5 but not 12; under the later now below it is 24 months old and meets the default
    // abandoned limit.
    EXPECT_EQ(AppRow::makeRows({app}, {{app.bundleID, old}}, {}, {}, now, StalenessThresholds{12, 5})[0].status,
              Staleness::stale);
    EXPECT_EQ(AppRow::makeRows({app}, {{app.bundleID, old}}, {}, {}, utc(2026, 1, 15), defaults)[0].status,
              Staleness::abandoned);
}

TEST(MakeRows, SortsByNameIgnoringCase)
{
    const QList<InstalledApp> apps{
        storeApp(QStringLiteral("1"), QStringLiteral("zeta")),
        storeApp(QStringLiteral("2"), QStringLiteral("Banana")),
        storeApp(QStringLiteral("3"), QStringLiteral("\u00C9mile")),
        storeApp(QStringLiteral("4"), QStringLiteral("apple")),
    };
    // Plain code point order would fail twice: it puts Banana before apple, as capitals come
    // first, and the accented name after zeta.
    const QStringList expected{"apple/4", "Banana/2", QStringLiteral("\u00C9mile/3"), "zeta/1"};
    EXPECT_EQ(names(AppRow::makeRows(apps, {}, {}, {}, now, defaults)), expected);
}

TEST(MakeRows, NamesEqualUpToCaseKeepTheirInputOrder)
{
    // Enough equal names that an unstable sort would reorder them.
    const QStringList spellings{"mail", "MAIL", "Mail", "mAIL"};
    QList<InstalledApp> apps;
    QStringList expected;
    // The 40 names differ only in case and the expected list grows in the same loop, so it holds
    // the input order: mail/0, MAIL/1, Mail/2, mAIL/3, mail/4.
    for (int i = 0; i < 40; ++i) {
        const QString name = spellings[i % spellings.size()];
        const QString id = QString::number(i);
        apps.append(storeApp(id, name));
        expected.append(name + u'/' + id);
    }
    // Both extra names go in at the wrong end, so returning the input unsorted would fail as well.
    apps.prepend(storeApp(QStringLiteral("z"), QStringLiteral("Zebra")));
    apps.append(storeApp(QStringLiteral("a"), QStringLiteral("Aardvark")));
    expected.prepend(QStringLiteral("Aardvark/a"));
    expected.append(QStringLiteral("Zebra/z"));
    EXPECT_EQ(names(AppRow::makeRows(apps, {}, {}, {}, now, defaults)), expected);
}

} // namespace
