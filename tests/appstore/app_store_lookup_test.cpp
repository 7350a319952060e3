/*
 * Tests the App Store lookup from its parts up to whole runs: the rate limiter, one request with
 * its retry, a run over cache, storefronts and batches, and cancellation. A FakeHTTPClient plays
 * queued answers and records the URLs. In the table tests a TestClock supplies the time and
 * records the waits, so a 60 s pause costs nothing. The describe() overloads turn URLs, statuses
 * and cache entries into short strings for comparison. The cancellation tests at the end use the
 * lookup's default clock and sleeper and wait in real time.
 */
#include "app_store_lookup.h"

#include "case_name.h"
#include "fake_http_client.h"
#include "lookup_fixtures.h"
#include "lookup_service.h"
#include "run_task.h"
#include "spin_until.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace brindlecap {
namespace {

using test::FakeHTTPClient;
using test::TestClock;

// "us:a,b" for a request of a and b in the us storefront.
QString describe(const QUrl &url)
{
    const QUrlQuery query(url);
    // FullyDecoded undoes the percent-encoding, so a row can write a comma or an é as itself.
    return query.queryItemValue("country", QUrl::FullyDecoded) + ':'
        + query.queryItemValue("bundleId", QUrl::FullyDecoded);
}

QStringList describe(const QList<QUrl> &urls)
{
    QStringList result;
    for (const QUrl &url : urls)
        result.append(describe(url));
    return result;
}

// "available de 1.0", "notFound us,de" or "notChecked".
QString describe(const StoreStatus &status)
{
    // A listing without a version shows as "-", which keeps it apart from an empty version.
    if (const StoreListing *listing = status.listing())
        return "available " + listing->storefront + ' ' + listing->version.value_or("-");
    if (const auto *notFound = std::get_if<StoreStatus::NotFound>(&status.value))
        return "notFound " + notFound->checkedStorefronts.join(',');
    return "notChecked";
}

QMap<QString, QString> describe(const QHash<QString, StoreStatus> &statuses)
{
    // A QMap orders by key, so the comparison and its failure message do not depend on the hash's
    // order.
    QMap<QString, QString> result;
    for (auto it = statuses.begin(); it != statuses.end(); ++it)
        result.insert(it.key(), describe(it.value()));
    return result;
}

// "us|a=de 1.0@0": key, then the listing's storefront and version or "none",
// then the entry's age in seconds at the run's start.
QStringList describe(const LookupCache &cache, const QDateTime &start)
{
    QStringList result;
    for (auto it = cache.entries().begin(); it != cache.entries().end(); ++it) {
        const QString listing =
            it->listing ? it->listing->storefront + ' ' + it->listing->version.value_or("-") : QString("none");
        // The age is counted back from the start: an entry fetched a minute before the run gives
        // @60, and one fetched during it gives @0 as long as no wait has moved the clock.
        result.append(it.key() + '=' + listing + '@' + QString::number(it->fetchedAt.secsTo(start)));
    }
    // Sorted, so that the expected lists are written in text order, "de|a" before "us|a", whatever
    // order entries() has.
    std::sort(result.begin(), result.end());
    return result;
}

// --- throttle --------------------------------------------------------------

struct ThrottleRow {
    std::string name;
    qint64 thirdCallAtMs; // after the first of two calls made 5 s apart
    QList<double> sleeps;
    // How many request times the limiter still keeps after the third call, that call included.
    qsizetype timesAfter;
};

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const ThrottleRow &row, std::ostream *os)
{
    *os << row.name;
}

class ThrottleTest : public ::testing::TestWithParam<ThrottleRow>
{
};

TEST_P(ThrottleTest, WaitsUntilTheOldestRequestLeavesTheWindow)
{
    TestClock clock;
    const QDateTime t0 = clock.now;
    // The last number of the Config is the request limit per window: with 2, the third call is the
    // first that may have to wait.
    auto lookup = std::make_shared<AppStoreLookup>(std::make_shared<FakeHTTPClient>(),
                                                   std::make_shared<LookupCache>(std::nullopt),
                                                   AppStoreLookup::Config{"us", {}, 100, 2}, clock.nowFn(),
                                                   clock.sleeperFn());
    test::runTask(lookup->throttle({}));
    clock.now = t0.addSecs(5);
    test::runTask(lookup->throttle({}));
    // Two calls fit the limit without a wait, so any sleep found below belongs to the third call.
    ASSERT_TRUE(clock.sleeps.isEmpty());

    clock.now = t0.addMSecs(GetParam().thirdCallAtMs);
    test::runTask(lookup->throttle({}));

    EXPECT_EQ(clock.sleeps, GetParam().sleeps);
    EXPECT_EQ(lookup->requestTimes().size(), GetParam().timesAfter);
    EXPECT_EQ(lookup->requestTimes().last(), clock.now) << "the request is recorded after the wait";
}

// The window is 60 s. A call at 10 s waits 60 - 10 = 50 s and ends at 60 s, where the first
// request sits exactly at the cutoff and still counts, so three times remain. At 59.5 s the
// missing 0.5 s is raised to 1 s, which ends at 60.5 s and drops the first request, leaving two.
// With the clock 2 h back the plain difference would be 7260 s; the wait is capped at 60 s.
INSTANTIATE_TEST_SUITE_P(
    Calls, ThrottleTest,
    ::testing::Values(
        // The count is not checked again after the wait: three in the window.
        ThrottleRow{"10 s after the first", 10'000, {50.0}, 3},
        ThrottleRow{"59.5 s after the first waits at least 1 s", 59'500, {1.0}, 2},
        ThrottleRow{"a time exactly at the cutoff stays in the window", 60'000, {1.0}, 2},
        ThrottleRow{"61 s after the first", 61'000, {}, 2},
        ThrottleRow{"clock set back 2 h waits one window, not the jump", -7'200'000, {60.0}, 3}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// --- fetch -----------------------------------------------------------------

struct Scripted {
    int status = 200;
    QByteArray body;
    // When set, script() queues a transport failure and ignores the status and body.
    bool fails = false;
};

Scripted ok(const QList<QJsonObject> &items)
{
    return {200, test::serviceAnswer(items)};
}

Scripted status(int code)
{
    return {code, "{}"};
}

const Scripted transportFailure{0, {}, true};

// Queues the answers in order; a request that is repeated after a 429 or 403 takes the next one.
void script(FakeHTTPClient &client, const QList<Scripted> &answers)
{
    for (const Scripted &answer : answers) {
        if (answer.fails)
            client.enqueueFailure();
        else
            client.enqueue(answer.status, answer.body);
    }
}

struct FetchRow {
    std::string name;
    QList<Scripted> answers;
    std::optional<QStringList> bundleIDs; // of the listings returned; nullopt: nothing
    QList<double> sleeps;
    // Counts attempts, so a retried request is two.
    qsizetype requests;
};

void PrintTo(const FetchRow &row, std::ostream *os)
{
    *os << row.name;
}

class FetchTest : public ::testing::TestWithParam<FetchRow>
{
};

TEST_P(FetchTest, TurnsEachAnswerIntoListingsOrNothing)
{
    TestClock clock;
    auto client = std::make_shared<FakeHTTPClient>();
    script(*client, GetParam().answers);
    auto lookup = std::make_shared<AppStoreLookup>(client, std::make_shared<LookupCache>(std::nullopt),
                                                   AppStoreLookup::Config{"us", {}, 100, 30}, clock.nowFn(),
                                                   clock.sleeperFn());

    // The answer is returned unfiltered: the "200" row gets back "x", which was not asked for.
    // Dropping such extras is left to statuses(), whose rows check it.
    const auto listings = test::runTask(lookup->fetch({"a", "b"}, "us", {}));

    // An assertion, because the ids below are compared through both optionals.
    ASSERT_EQ(listings.has_value(), GetParam().bundleIDs.has_value());
    if (listings) {
        QStringList ids;
        for (const StoreListing &listing : *listings) {
            ids.append(listing.bundleID);
            EXPECT_EQ(listing.storefront, "us");
        }
        EXPECT_EQ(ids, *GetParam().bundleIDs);
    }
    EXPECT_EQ(clock.sleeps, GetParam().sleeps);
    EXPECT_EQ(client->urls.size(), GetParam().requests);
    EXPECT_EQ(lookup->requestTimes().size(), GetParam().requests) << "every attempt passes the rate limiter";
    // A retry must repeat the same request, so both attempts show the same URL.
    for (const QUrl &url : client->urls)
        EXPECT_EQ(url, lookupURL({"a", "b"}, "us"));
}

// Only 429 and 403 are tried again, once and after 60 s; whatever failure the second attempt meets
// is final. Nothing is not the same as an empty list: an empty list means that the storefront
// answered and lacks the apps, while nothing means that it gave no usable answer. A single item
// that does not decode makes the whole answer unusable.
INSTANTIATE_TEST_SUITE_P(
    Answers, FetchTest,
    ::testing::Values(
        FetchRow{"200", {ok({test::serviceItem("b"), test::serviceItem("x")})}, QStringList{"b", "x"}, {}, 1},
        FetchRow{"200 with no results", {ok({})}, QStringList{}, {}, 1},
        FetchRow{"429 then 200", {status(429), ok({test::serviceItem("a")})}, QStringList{"a"}, {60.0}, 2},
        FetchRow{"403 then 200", {status(403), ok({})}, QStringList{}, {60.0}, 2},
        FetchRow{"403 twice", {status(403), status(403)}, std::nullopt, {60.0}, 2},
        FetchRow{"429 then 500", {status(429), status(500)}, std::nullopt, {60.0}, 2},
        FetchRow{"429 then a transport failure", {status(429), transportFailure}, std::nullopt, {60.0}, 2},
        FetchRow{"500", {status(500)}, std::nullopt, {}, 1},
        FetchRow{"404", {status(404)}, std::nullopt, {}, 1},
        FetchRow{"redirect not followed", {status(302)}, std::nullopt, {}, 1},
        FetchRow{"not HTTP", {status(0)}, std::nullopt, {}, 1},
        FetchRow{"transport failure", {transportFailure}, std::nullopt, {}, 1},
        FetchRow{"200 that does not decode", {{200, "<html>"}}, std::nullopt, {}, 1},
        FetchRow{"200 with an item lacking trackName", {{200, R"({"results":[{"trackId":1,"bundleId":"a"}]})"}},
                 std::nullopt, {}, 1}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// --- statuses --------------------------------------------------------------

struct CachedRow {
    QString storefront;
    QString bundleID;
    std::optional<QString> version; // nullopt: a negative entry
    // Counted back from the run's start; a negative age dates the entry in the future.
    qint64 ageSeconds;
};

// One whole run: what is cached and installed, what is asked, what the network answers, and what
// must come out. Each field has a default, so a row names only what matters to it. Designated
// initializers must keep the order of the fields here.
struct RunRow {
    std::string name{};
    QString primary = "us";
    QStringList fallbacks{};
    int batchSize = 100;
    QList<CachedRow> cached{};
    QHash<QString, QString> installedVersions{};
    QStringList ids{};
    bool refetch = false;
    // May be shorter than `requests`: a request with no answer queued counts as a storefront that
    // lacks the apps, and several "notFound" rows rely on that.
    QList<Scripted> answers{};
    QMap<QString, QString> expected{};
    // Compared in every row, in the order sent; left empty, it demands that nothing is sent.
    QStringList requests{};
    std::optional<QStringList> cacheAfter{}; // nullopt: not checked
    bool saves = true;
};

void PrintTo(const RunRow &row, std::ostream *os)
{
    *os << row.name;
}

class StatusesTest : public ::testing::TestWithParam<RunRow>
{
protected:
    QTemporaryDir dir;
    // Initialized from `dir`, which therefore has to be declared first.
    QString file = dir.filePath("lookup.json");
};

TEST_P(StatusesTest, AnswersFromCacheAndNetworkAsTheRulesSay)
{
    const RunRow &row = GetParam();
    TestClock clock;
    const QDateTime start = clock.now;

    // The starting entries go through the file, with a trailing line break
    // that no save writes, so an untouched file shows.
    {
        LookupCache seed(file);
        // A row without a version is stored with no listing, which is how the cache remembers that
        // a storefront lacks the app.
        for (const CachedRow &c : row.cached)
            seed.store({c.version ? std::optional(test::listing(c.bundleID, c.storefront, *c.version)) : std::nullopt,
                        start.addSecs(-c.ageSeconds)},
                       c.storefront, c.bundleID);
        seed.save();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("\n");
    }
    QFile seeded(file);
    ASSERT_TRUE(seeded.open(QIODevice::ReadOnly));
    const QByteArray seedBytes = seeded.readAll();
    seeded.close();

    auto cache = std::make_shared<LookupCache>(file);
    // Shows that loading kept each seeded entry, however old, before the run is judged by them.
    ASSERT_EQ(cache->entries().size(), row.cached.size());
    auto client = std::make_shared<FakeHTTPClient>();
    script(*client, row.answers);
    QHash<QString, InstalledApp> installed;
    for (auto it = row.installedVersions.begin(); it != row.installedVersions.end(); ++it) {
        InstalledApp app;
        app.bundleID = it.key();
        app.version = it.value();
        installed.insert(it.key(), app);
    }
    auto lookup = std::make_shared<AppStoreLookup>(
        client, cache, AppStoreLookup::Config{row.primary, row.fallbacks, row.batchSize, 30}, clock.nowFn(),
        clock.sleeperFn());

    const auto statuses = test::runTask(lookup->statuses(row.ids, row.refetch, installed));

    EXPECT_EQ(describe(statuses), row.expected);
    EXPECT_EQ(describe(client->urls), row.requests);
    if (row.cacheAfter) {
        EXPECT_EQ(describe(*cache, start), *row.cacheAfter);
    }
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // A save rewrites the file without the extra line break, so the bytes differ even when the
    // entries are the same. Reading the file into a second cache then shows that the saved entries
    // match those in memory.
    if (row.saves) {
        EXPECT_NE(after.readAll(), seedBytes) << "the cache is saved at the end of a run";
        EXPECT_EQ(LookupCache(file).entries(), cache->entries());
    } else {
        EXPECT_EQ(after.readAll(), seedBytes);
    }
}

// Builds the table of runs. Together the rows fix when an entry is fresh, which storefronts are
// asked in which order, and how a failed request differs from an app that is not there.
QList<RunRow> statusRows()
{
    const qint64 minute = 60, hour = 3600, day = 86400;
    QList<RunRow> rows;

    rows.append({.name = "empty input touches nothing",
                 .cached = {{"us", "a", "1.0", minute}},
                 .ids = {},
                 .expected = {},
                 .requests = {},
                 .cacheAfter = QStringList{"us|a=us 1.0@60"},
                 .saves = false});
    // 23 h is still within the one-day limit. `saves` keeps its default, so the file must be
    // rewritten although nothing was fetched.
    rows.append({.name = "all fresh needs no request and still saves",
                 .fallbacks = {"de"},
                 .cached = {{"us", "a", "1.0", minute}, {"us", "b", "2.0", 23 * hour}},
                 .ids = {"a", "b"},
                 .expected = {{"a", "available us 1.0"}, {"b", "available us 2.0"}},
                 .requests = {}});
    // The fresh negative for us does not settle the app: the search goes on to de, whose listing
    // answers from the cache.
    rows.append({.name = "a fresh listing in a fallback answers from the cache",
                 .fallbacks = {"de"},
                 .cached = {{"us", "a", std::nullopt, minute}, {"de", "a", "1.0", minute}},
                 .ids = {"a"},
                 .expected = {{"a", "available de 1.0"}},
                 .requests = {}});
    rows.append({.name = "an entry dated in the future is fresh",
                 .cached = {{"us", "a", "1.0", -hour}},
                 .ids = {"a"},
                 .expected = {{"a", "available us 1.0"}},
                 .requests = {}});
    rows.append({.name = "refetch asks although the listing is a minute old",
                 .cached = {{"us", "a", "1.0", minute}},
                 .ids = {"a"},
                 .refetch = true,
                 .answers = {ok({test::serviceItem("a", 1, "2.0")})},
                 .expected = {{"a", "available us 2.0"}},
                 .requests = {"us:a"},
                 .cacheAfter = QStringList{"us|a=us 2.0@0"}});
    // The miss is stored too, as a negative entry for us beside the listing found in de.
    rows.append({.name = "fallback hit after a miss in the primary",
                 .fallbacks = {"de"},
                 .ids = {"a"},
                 .answers = {ok({}), ok({test::serviceItem("a")})},
                 .expected = {{"a", "available de 1.0"}},
                 .requests = {"us:a", "de:a"},
                 .cacheAfter = QStringList{"de|a=de 1.0@0", "us|a=none@0"}});
    // US, us, de and DE shrink to us and de, with the primary first.
    rows.append({.name = "storefronts lower-cased without repeats",
                 .primary = "US",
                 .fallbacks = {"us", "de", "DE"},
                 .ids = {"a"},
                 .expected = {{"a", "notFound us,de"}},
                 .requests = {"us:a", "de:a"},
                 .cacheAfter = QStringList{"de|a=none@0", "us|a=none@0"}});
    // Ids match by exact case: the service's "B" does not answer for "b", which is recorded as
    // missing. The unrequested "x" reaches neither the result nor the cache.
    rows.append({.name = "duplicated listing keeps the first and extra listings are dropped",
                 .ids = {"a", "b"},
                 .answers = {ok({test::serviceItem("x"), test::serviceItem("a", 1, "1.0"),
                                 test::serviceItem("a", 2, "2.0"), test::serviceItem("B")})},
                 .expected = {{"a", "available us 1.0"}, {"b", "notFound us"}},
                 .requests = {"us:a,b"},
                 .cacheAfter = QStringList{"us|a=us 1.0@0", "us|b=none@0"}});
    // Age alone would leave this entry fresh, as the next row shows; the newer installed version
    // is what makes it stale.
    rows.append({.name = "two hours old and installed newer is stale",
                 .cached = {{"us", "a", "1.0", 2 * hour}},
                 .installedVersions = {{"a", "1.1"}},
                 .ids = {"a"},
                 .answers = {ok({test::serviceItem("a", 1, "1.1")})},
                 .expected = {{"a", "available us 1.1"}},
                 .requests = {"us:a"},
                 .cacheAfter = QStringList{"us|a=us 1.1@0"}});
    rows.append({.name = "two hours old and installed equal is fresh",
                 .cached = {{"us", "a", "1.0", 2 * hour}},
                 .installedVersions = {{"a", "1.0"}},
                 .ids = {"a"},
                 .expected = {{"a", "available us 1.0"}},
                 .requests = {}});
    // The limit itself is already stale: 86400 s asks again, while the 82800 s of the 23 h rows
    // does not.
    rows.append({.name = "a day old is stale",
                 .cached = {{"us", "a", "1.0", day}},
                 .ids = {"a"},
                 .answers = {ok({test::serviceItem("a")})},
                 .expected = {{"a", "available us 1.0"}},
                 .requests = {"us:a"},
                 .cacheAfter = QStringList{"us|a=us 1.0@0"}});
    // Negatives answer from the cache as well and keep their time: 23 * 3600 = 82800.
    rows.append({.name = "23 h negatives everywhere without refetch",
                 .fallbacks = {"de"},
                 .cached = {{"us", "a", std::nullopt, 23 * hour}, {"de", "a", std::nullopt, 23 * hour}},
                 .ids = {"a"},
                 .expected = {{"a", "notFound us,de"}},
                 .requests = {},
                 .cacheAfter = QStringList{"de|a=none@82800", "us|a=none@82800"}});
    rows.append({.name = "23 h negatives everywhere with refetch",
                 .fallbacks = {"de"},
                 .cached = {{"us", "a", std::nullopt, 23 * hour}, {"de", "a", std::nullopt, 23 * hour}},
                 .ids = {"a"},
                 .refetch = true,
                 .expected = {{"a", "notFound us,de"}},
                 .requests = {"us:a", "de:a"},
                 .cacheAfter = QStringList{"de|a=none@0", "us|a=none@0"}});
    // For us only b is asked, since a is known to be missing there. Neither is found in us, so
    // both go into the batch for de.
    rows.append({.name = "a fresh negative skips only its own storefront",
                 .fallbacks = {"de"},
                 .cached = {{"us", "a", std::nullopt, hour}},
                 .ids = {"a", "b"},
                 .answers = {ok({}), ok({test::serviceItem("a")})},
                 .expected = {{"a", "available de 1.0"}, {"b", "notFound us,de"}},
                 .requests = {"us:b", "de:a,b"}});
    // An expired listing is better than no answer once a request has failed: the de entry is used
    // at 21 * 86400 = 1814400 s, and de is not asked. The failure leaves no negative entry for us.
    rows.append({.name = "failed primary falls back to a three-week-old listing without asking",
                 .fallbacks = {"de"},
                 .cached = {{"de", "a", "0.9", 21 * day}},
                 .ids = {"a"},
                 .answers = {status(500)},
                 .expected = {{"a", "available de 0.9"}},
                 .requests = {"us:a"},
                 .cacheAfter = QStringList{"de|a=de 0.9@1814400"}});
    // The failed request also leaves the old negative for us as it was, still an hour old instead
    // of stamped anew.
    rows.append({.name = "failed batch falls back to an old listing also with refetch",
                 .fallbacks = {"de"},
                 .cached = {{"us", "a", std::nullopt, hour}, {"de", "a", "0.9", 21 * day}},
                 .ids = {"a"},
                 .refetch = true,
                 .answers = {transportFailure},
                 .expected = {{"a", "available de 0.9"}},
                 .requests = {"us:a"},
                 .cacheAfter = QStringList{"de|a=de 0.9@1814400", "us|a=none@3600"}});
    // "notFound" needs an answer from each storefront. Here us gave none, so the status stays
    // "notChecked", though the miss in de is cached.
    rows.append({.name = "failed primary and a fallback without the app is not checked",
                 .fallbacks = {"de"},
                 .ids = {"a"},
                 .answers = {status(500), ok({})},
                 .expected = {{"a", "notChecked"}},
                 .requests = {"us:a", "de:a"},
                 .cacheAfter = QStringList{"de|a=none@0"}});
    rows.append({.name = "failed primary and found in the fallback is available",
                 .fallbacks = {"de"},
                 .ids = {"a"},
                 .answers = {transportFailure, ok({test::serviceItem("a")})},
                 .expected = {{"a", "available de 1.0"}},
                 .requests = {"us:a", "de:a"},
                 .cacheAfter = QStringList{"de|a=de 1.0@0"}});
    // Code point order puts B (66) before a (97) and b (98), and é (233) last; the second b is
    // dropped.
    rows.append({.name = "repeated ids are asked once in code point order",
                 .ids = {"b", "a", "b", "B", QString::fromUtf8("\u00e9")},
                 .expected = {{"a", "notFound us"},
                              {"b", "notFound us"},
                              {"B", "notFound us"},
                              {QString::fromUtf8("\u00e9"), "notFound us"}},
                 .requests = {QString::fromUtf8("us:B,a,b,\u00e9")}});

    RunRow many{.name = "250 pending in batches of 100, 100 and 50"};
    QStringList sorted;
    // Padded to three digits, app000 to app249, so that text order is also number order and the
    // batches can be cut from `sorted`.
    for (int i = 0; i < 250; ++i)
        sorted.append(QStringLiteral("app%1").arg(i, 3, 10, QChar('0')));
    many.ids = sorted;
    // Handed over backwards, so the requests below match only if the lookup sorts the ids itself.
    std::reverse(many.ids.begin(), many.ids.end());
    for (const QString &id : sorted)
        many.expected.insert(id, "notFound us");
    many.requests = {"us:" + sorted.mid(0, 100).join(','), "us:" + sorted.mid(100, 100).join(','),
                     "us:" + sorted.mid(200).join(',')};
    rows.append(many);

    // Taken as it stands, a size of 0 would never get through the ids; as one, it gives a request
    // per id.
    rows.append({.name = "batch size below one is taken as one",
                 .batchSize = 0,
                 .ids = {"b", "a"},
                 .expected = {{"a", "notFound us"}, {"b", "notFound us"}},
                 .requests = {"us:a", "us:b"}});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Runs, StatusesTest, ::testing::ValuesIn(statusRows()),
                         [](const auto &info) { return test::caseName(info.param.name, info.index); });

// Codes are lower-cased and repeats dropped, but nothing is trimmed or skipped: "" stays as the
// primary, " us" keeps its blank, the second "" goes, and GB and gb become one gb.
TEST(StoreFrontOrderTest, KeepsEmptyAndUntrimmedCodes)
{
    const AppStoreLookup::Config config{"", {" us", "", "GB", "gb"}, 100, 30};
    EXPECT_EQ(config.storefrontOrder(), (QStringList{"", " us", "gb"}));
}

// --- cancellation ----------------------------------------------------------

struct RunOutcome {
    QHash<QString, StoreStatus> statuses;
    bool done = false;
};

// Lets a test start a run and look at it later without blocking on it. The outcome is written
// through a plain pointer, so it has to live until the run has ended.
QCoro::Task<void> captureRun(QCoro::Task<QHash<QString, StoreStatus>> run, RunOutcome *outcome)
{
    outcome->statuses = co_await std::move(run);
    // Set last, so that `done` means the statuses are in place.
    outcome->done = true;
}

// Cancels the run's token while answering one request, as a refresh that is
// superseded while its lookup waits for the network would.
class CancellingClient : public HTTPClient
{
public:
    explicit CancellingClient(std::shared_ptr<FakeHTTPClient> inner)
        : m_inner(std::move(inner))
    {
    }

    QCoro::Task<HTTPResponse> get(QUrl url, CancellationToken token) override
    {
        auto response = m_inner->get(url, token);
        // Cancelled only after the inner client has taken the request, so the URL is recorded and
        // the run learns of the cancel when it handles the answer. The token is a copy that shares
        // its state with the run's.
        token.cancel();
        return response;
    }

private:
    std::shared_ptr<FakeHTTPClient> m_inner;
};

class LookupCancellationTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file = dir.filePath("lookup.json");
    std::shared_ptr<FakeHTTPClient> fake = std::make_shared<FakeHTTPClient>();
};

TEST_F(LookupCancellationTest, CancelBeforeTheBackOffEndsTheRunPromptlyWithTheRealSleeper)
{
    fake->enqueue(429, "{}");
    auto cache = std::make_shared<LookupCache>(file);
    const StoreListing old = test::listing("b", "us", "0.9");
    // Years past the one-day limit, so b is not fresh and has to be asked for; its listing can
    // serve only as the fallback after a failure.
    cache->store({old, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)}, "us", "b");
    // No clock or sleeper is passed, so the back-off after the 429 is a real 60 s wait.
    auto lookup = std::make_shared<AppStoreLookup>(std::make_shared<CancellingClient>(fake), cache,
                                                   AppStoreLookup::Config{"us", {"de"}, 1, 30});
    CancellationToken token;
    RunOutcome outcome;

    auto run = captureRun(lookup->statuses({"a", "b", "c"}, false, {}, token), &outcome);

    ASSERT_TRUE(test::spinUntil([&] { return outcome.done; }, 5s)) << "the 60 s back-off must end on cancel";
    // A cancelled run still gives each id a status: b gets its old listing, while a and c, which
    // have none, are "notChecked" and not "notFound".
    EXPECT_EQ(describe(outcome.statuses),
              (QMap<QString, QString>{{"a", "notChecked"}, {"b", "available us 0.9"}, {"c", "notChecked"}}));
    EXPECT_EQ(describe(fake->urls), QStringList{"us:a"}) << "nothing is sent after the cancel";
    // Six times against one URL sent: the limiter is passed even where the cancel then keeps the
    // request from going out.
    EXPECT_EQ(lookup->requestTimes().size(), 6) << "every batch still went through the limiter";
    EXPECT_EQ(LookupCache(file).entries(), cache->entries()) << "the cache is saved";
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(LookupCancellationTest, CancelDuringARateLimitWaitEndsTheRunAfterTheOwnerLetGo)
{
    fake->enqueue(200, test::serviceAnswer({test::serviceItem("a")}));
    auto cache = std::make_shared<LookupCache>(file);
    // One id per batch and one request per window: the request for a uses up the window, so b has
    // to wait for it to pass.
    auto lookup = std::make_shared<AppStoreLookup>(fake, cache, AppStoreLookup::Config{"us", {}, 1, 1});
    CancellationToken token;
    RunOutcome outcome;

    auto run = captureRun(lookup->statuses({"a", "b"}, false, {}, token), &outcome);
    ASSERT_TRUE(test::spinUntil([&] { return fake->urls.size() == 1; }));
    // Lets the run handle a's answer and reach the wait, so that the cancel below lands in the
    // middle of it.
    test::flushQueuedEvents();
    ASSERT_FALSE(outcome.done) << "the second batch waits for the rate limit";

    // Drops the test's own reference while the run is suspended; the run must itself keep what it
    // needs to finish and save the cache.
    lookup.reset();
    token.cancel();

    ASSERT_TRUE(test::spinUntil([&] { return outcome.done; }, 5s));
    EXPECT_EQ(describe(outcome.statuses),
              (QMap<QString, QString>{{"a", "available us 1.0"}, {"b", "notChecked"}}));
    EXPECT_EQ(fake->urls.size(), 1);
    // a's answer was saved although the run was cut short, and b left no negative entry because no
    // storefront answered for it.
    EXPECT_EQ(LookupCache(file).entries().keys(), QStringList{"us|a"});
}

} // namespace
} // namespace brindlecap
