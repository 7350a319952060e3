/*
 * Checks the parts of a store lookup that need no network: building the request's address, turning
 * the answer into listings, and reducing a seller's address to a plain web URL or to nothing. Most
 * cases are rows of a table, one for each function or kind of result. The tables for parsing keep
 * two outcomes apart: a missing required member or a value of the wrong JSON type fails the whole
 * answer with a DecodingError, while a text of the right type that cannot be read leaves just its
 * own field absent.
 */
#include "lookup_service.h"

#include "case_name.h"
#include "decoding_error.h"
#include "lookup_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace brindlecap {
namespace {

// --- lookupURL -------------------------------------------------------------

struct UrlRow {
    std::string name;
    QStringList batch;
    QString storefront;
    // The expected query in its encoded form, without the leading question mark.
    QString query;
};

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const UrlRow &row, std::ostream *os)
{
    *os << row.name;
}

class LookupUrlTest : public ::testing::TestWithParam<UrlRow>
{
};

TEST_P(LookupUrlTest, BuildsTheQueryInItsFixedOrderAndEncodesEverythingOutsideTheUnreservedSet)
{
    const QUrl url = lookupURL(GetParam().batch, GetParam().storefront);

    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), "itunes.apple.com");
    EXPECT_EQ(url.path(), "/lookup");
    EXPECT_EQ(url.query(QUrl::FullyEncoded), GetParam().query);
    // Looks at the complete text of the address too. It has to end with the query, so nothing such
    // as a fragment may follow.
    EXPECT_TRUE(url.toString(QUrl::FullyEncoded).endsWith("/lookup?" + GetParam().query));
}

// Commas between IDs stay as they are and one inside an ID becomes %2C, so {"a,b", "c d"} gives
// a%2Cb,c%20d and can still be split into two. A raw '#' in the storefront would begin the
// fragment and cut off entity and limit. A raw '+' is commonly read as a space in a query, hence
// %2B.
INSTANTIATE_TEST_SUITE_P(
    Batches, LookupUrlTest,
    ::testing::Values(
        UrlRow{"three ids", {"a", "b", "c"}, "de", "bundleId=a,b,c&country=de&entity=software&limit=200"},
        UrlRow{"real ids unchanged", {"com.example.App_1", "org.x-y~z"}, "us",
               "bundleId=com.example.App_1,org.x-y~z&country=us&entity=software&limit=200"},
        UrlRow{"query keys cannot be injected", {"a&country=zz"}, "us",
               "bundleId=a%26country%3Dzz&country=us&entity=software&limit=200"},
        UrlRow{"plus is not a space", {"a+b"}, "us", "bundleId=a%2Bb&country=us&entity=software&limit=200"},
        UrlRow{"comma inside an id is not a separator", {"a,b", "c d"}, "us",
               "bundleId=a%2Cb,c%20d&country=us&entity=software&limit=200"},
        UrlRow{"non-ASCII as UTF-8", {QString::fromUtf8("caf\u00e9")}, "us",
               "bundleId=caf%C3%A9&country=us&entity=software&limit=200"},
        UrlRow{"storefront encoded too", {"a"}, "u#s", "bundleId=a&country=u%23s&entity=software&limit=200"}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// --- parseLookupResponse ---------------------------------------------------

QByteArray answerWith(const std::function<void(QJsonObject &)> &change)
{
    // Starts from an item that parses, so that the change is the one difference from a good
    // answer.
    QJsonObject item = test::serviceItem("com.example.app");
    change(item);
    return test::serviceAnswer({item});
}

TEST(ParseLookupResponseTest, ReadsEveryFieldUnderOurNamesAndTheRequestsStorefront)
{
    // The first item has every member the parser reads, plus "kind" and "price", which it has to
    // ignore. The second has the three required ones alone.
    const QByteArray bytes = R"({"resultCount":2,"results":[
        {"trackId":42,"trackName":"Example","bundleId":"com.example.app","version":"2.1",
         "currentVersionReleaseDate":"2024-05-01T07:00:00Z","releaseDate":"2020-01-02T03:04:05+02:00",
         "artworkUrl60":"https://is1.example/60.png","artworkUrl100":"https://is1.example/100.png",
         "trackViewUrl":"https://apps.example/app/id42","sellerName":"Example Inc.",
         "sellerUrl":" example.com ","artistId":7,"artistName":"Example Dev",
         "artistViewUrl":"https://apps.example/dev/id7","minimumOsVersion":"15.0",
         "fileSizeBytes":"123456","releaseNotes":"Fixes.","kind":"software","price":0},
        {"trackId":43,"trackName":"Second","bundleId":"com.example.second"}]})";

    const QList<StoreListing> listings = parseLookupResponse(bytes, "de");

    ASSERT_EQ(listings.size(), 2);
    StoreListing expected;
    expected.trackID = 42;
    expected.trackName = "Example";
    expected.bundleID = "com.example.app";
    expected.version = "2.1";
    expected.currentVersionReleaseDate = QDateTime(QDate(2024, 5, 1), QTime(7, 0), Qt::UTC);
    // 03:04:05 at an offset of +02:00 is 01:04:05 in UTC.
    expected.releaseDate = QDateTime(QDate(2020, 1, 2), QTime(1, 4, 5), Qt::UTC);
    expected.artworkURL60 = QUrl("https://is1.example/60.png");
    expected.artworkURL100 = QUrl("https://is1.example/100.png");
    expected.trackViewURL = QUrl("https://apps.example/app/id42");
    expected.sellerName = "Example Inc.";
    // The answer gives " example.com ": the blanks are trimmed and https is put in front, as in
    // the tests of sanitizedWebURL below.
    expected.sellerURL = QUrl("https://example.com");
    expected.artistID = 7;
    expected.artistName = "Example Dev";
    expected.artistViewURL = QUrl("https://apps.example/dev/id7");
    expected.minimumOSVersion = "15.0";
    // The service sends the size as text, "123456", and the listing holds it as a number.
    expected.fileSizeBytes = 123456;
    expected.releaseNotes = "Fixes.";
    // The answer does not name a storefront. It comes from the argument of parseLookupResponse, so
    // the caller has to pass the one it asked about.
    expected.storefront = "de";
    EXPECT_EQ(listings.at(0), expected);

    StoreListing second;
    second.trackID = 43;
    second.trackName = "Second";
    second.bundleID = "com.example.second";
    second.storefront = "de";
    EXPECT_EQ(listings.at(1), second) << "missing optional keys are absent, and the answer's order is kept";
}

TEST(ParseLookupResponseTest, EmptyResultsIsAnEmptyList)
{
    // Finding nothing is a valid answer. An empty array must not throw, as a missing one does.
    EXPECT_TRUE(parseLookupResponse(R"({"resultCount":0,"results":[]})", "us").isEmpty());
}

struct RejectRow {
    std::string name;
    QByteArray bytes;
};

void PrintTo(const RejectRow &row, std::ostream *os)
{
    *os << row.name;
}

class ParseRejectTest : public ::testing::TestWithParam<RejectRow>
{
};

// The parser never returns part of an answer: one bad item makes it throw for the whole.
TEST_P(ParseRejectTest, FailsTheWholeAnswer)
{
    EXPECT_THROW(parseLookupResponse(GetParam().bytes, "us"), DecodingError);
}

// Optional members fail the answer as well when their JSON type is wrong: a fileSizeBytes of 123
// is refused because the service sends it as text. The row with 1e19 is written out by hand
// because that number is above the largest qint64, about 9.22e18, and so cannot be put in through
// serviceItem.
INSTANTIATE_TEST_SUITE_P(
    Answers, ParseRejectTest,
    ::testing::Values(
        RejectRow{"not JSON", "<html>"},
        RejectRow{"top level array", "[]"},
        RejectRow{"no results", R"({"resultCount":0})"},
        RejectRow{"results not an array", R"({"results":{}})"},
        RejectRow{"item not an object", R"({"results":[1]})"},
        RejectRow{"item without trackName", answerWith([](QJsonObject &o) { o.remove("trackName"); })},
        RejectRow{"item without bundleId", answerWith([](QJsonObject &o) { o.remove("bundleId"); })},
        RejectRow{"trackId as text", answerWith([](QJsonObject &o) { o["trackId"] = "42"; })},
        RejectRow{"trackId fractional", answerWith([](QJsonObject &o) { o["trackId"] = 4.5; })},
        RejectRow{"trackId beyond 64 bits", R"({"results":[{"trackId":1e19,"trackName":"a","bundleId":"a"}]})"},
        RejectRow{"fileSizeBytes as a number", answerWith([](QJsonObject &o) { o["fileSizeBytes"] = 123; })},
        RejectRow{"version as a number", answerWith([](QJsonObject &o) { o["version"] = 2; })},
        RejectRow{"date as a number", answerWith([](QJsonObject &o) { o["releaseDate"] = 0; })},
        RejectRow{"artistId as text", answerWith([](QJsonObject &o) { o["artistId"] = "7"; })}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// One optional field read from its text: the field's value when the text is
// well formed, absent otherwise, and never a failed answer.
struct FieldRow {
    std::string name;
    QString key;
    // A JSON value rather than a text, so that a row can also pass null, which has to count as
    // absent.
    QJsonValue value;
    std::function<bool(const StoreListing &)> check;
};

void PrintTo(const FieldRow &row, std::ostream *os)
{
    *os << row.name;
}

class ParseFieldTest : public ::testing::TestWithParam<FieldRow>
{
};

TEST_P(ParseFieldTest, ReadsTheFieldOrLeavesItAbsent)
{
    const QByteArray bytes = answerWith([](QJsonObject &o) { o[GetParam().key] = GetParam().value; });
    const QList<StoreListing> listings = parseLookupResponse(bytes, "us");
    ASSERT_EQ(listings.size(), 1);
    EXPECT_TRUE(GetParam().check(listings.first()));
}

// Makes the check for a row. Passing std::nullopt demands that the field is absent, since an empty
// optional equals nothing but another empty one.
const auto sizeIs = [](std::optional<qint64> expected) {
    // Captures by value because the check runs long after this call has returned.
    return [expected](const StoreListing &l) { return l.fileSizeBytes == expected; };
};
const auto releasedAt = [](std::optional<QDateTime> expected) {
    return [expected](const StoreListing &l) { return l.currentVersionReleaseDate == expected; };
};
// QDateTime compares points in time, so 09:00 at +02:00 equals this 07:00 in UTC.
const QDateTime may1 = QDateTime(QDate(2024, 5, 1), QTime(7, 0), Qt::UTC);

// 12345678901234567890 does not fit into 64 bits and leaves the size absent, neither cut to the
// largest value nor failing the answer. A sign is allowed in front of digits, but a blank, a unit
// or a sign alone is not. Dates need a time and a zone and may have no fraction of a second.
INSTANTIATE_TEST_SUITE_P(
    Fields, ParseFieldTest,
    ::testing::Values(
        FieldRow{"size digits", "fileSizeBytes", "123", sizeIs(123)},
        FieldRow{"size plus", "fileSizeBytes", "+123", sizeIs(123)},
        FieldRow{"size minus", "fileSizeBytes", "-123", sizeIs(-123)},
        FieldRow{"size with unit", "fileSizeBytes", "12 MB", sizeIs(std::nullopt)},
        FieldRow{"size empty", "fileSizeBytes", "", sizeIs(std::nullopt)},
        FieldRow{"size sign alone", "fileSizeBytes", "+", sizeIs(std::nullopt)},
        FieldRow{"size with space", "fileSizeBytes", " 1", sizeIs(std::nullopt)},
        FieldRow{"size of 20 digits", "fileSizeBytes", "12345678901234567890", sizeIs(std::nullopt)},
        FieldRow{"size null", "fileSizeBytes", QJsonValue::Null, sizeIs(std::nullopt)},
        FieldRow{"date UTC", "currentVersionReleaseDate", "2024-05-01T07:00:00Z", releasedAt(may1)},
        FieldRow{"date with offset", "currentVersionReleaseDate", "2024-05-01T09:00:00+02:00", releasedAt(may1)},
        FieldRow{"date alone", "currentVersionReleaseDate", "2024-05-01", releasedAt(std::nullopt)},
        FieldRow{"date with fraction", "currentVersionReleaseDate", "2024-05-01T07:00:00.5Z",
                 releasedAt(std::nullopt)},
        FieldRow{"date without zone", "currentVersionReleaseDate", "2024-05-01T07:00:00", releasedAt(std::nullopt)},
        FieldRow{"artwork empty", "artworkUrl60", "", [](const StoreListing &l) { return !l.artworkURL60; }},
        FieldRow{"artwork malformed", "artworkUrl100", "http://[::1",
                 [](const StoreListing &l) { return !l.artworkURL100; }},
        FieldRow{"track view kept", "trackViewUrl", "https://apps.example/id1?mt=8",
                 [](const StoreListing &l) { return l.trackViewURL == QUrl("https://apps.example/id1?mt=8"); }},
        FieldRow{"seller unsafe", "sellerUrl", "javascript:alert(1)", [](const StoreListing &l) { return !l.sellerURL; }},
        FieldRow{"artist id null", "artistId", QJsonValue::Null, [](const StoreListing &l) { return !l.artistID; }}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// The lookup cache writes listings back as it read them: every address the
// answer gives must survive that, "#" inside a fragment included.
TEST(ParseLookupResponseTest, AddressesSurviveTheCachesWriteAndRead)
{
    // The second '#' belongs to the fragment, which is "a#b". Written back carelessly, such an
    // address may no longer be readable as a URL.
    const QString fragmented = QStringLiteral("https://apps.example/id1?mt=8#a#b");
    const QByteArray bytes = answerWith([&](QJsonObject &o) {
        // The same address goes into each of the five address members, so that one handled
        // differently from the others stands out.
        for (const char *key : {"artworkUrl60", "artworkUrl100", "trackViewUrl", "sellerUrl", "artistViewUrl"})
            o[QLatin1String(key)] = fragmented;
    });
    const QList<StoreListing> listings = parseLookupResponse(bytes, "us");
    ASSERT_EQ(listings.size(), 1);
    const StoreListing &listing = listings.first();
    for (const auto &url : {listing.artworkURL60, listing.artworkURL100, listing.trackViewURL, listing.sellerURL,
                            listing.artistViewURL}) {
        ASSERT_TRUE(url);
        // Compares decoded text because the inner '#' may be held as %23.
        EXPECT_EQ(url->fragment(QUrl::FullyDecoded), "a#b");
    }
    EXPECT_EQ(StoreListing::fromJson(toJson(listing)), listing);
}

// --- sanitizedWebURL -------------------------------------------------------

struct SellerRow {
    std::string name;
    // Absent stands for an answer without a seller address, which must give no URL rather than
    // fail.
    std::optional<QString> text;
    std::optional<QString> expected;
};

void PrintTo(const SellerRow &row, std::ostream *os)
{
    *os << row.name;
}

class SanitizedWebUrlTest : public ::testing::TestWithParam<SellerRow>
{
};

TEST_P(SanitizedWebUrlTest, KeepsOnlyPlainWebAddresses)
{
    const std::optional<QUrl> url = sanitizedWebURL(GetParam().text);
    // Has to be an ASSERT: the comparison below reads the expected text and would have none to
    // read if just the URL were present.
    ASSERT_EQ(url.has_value(), GetParam().expected.has_value())
        << (url ? url->toString().toStdString() : std::string("absent"));
    if (url) {
        // The encoded form shows the host in ASCII, which is why the row with "bücher" expects
        // xn--bcher-kva.
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), *GetParam().expected);
    }
}

// In "example.com:8080/x" the part before the colon has the form of a scheme, so a plain URL
// parser may take the host for one. The row expects it to be read as host and port, with https put
// in front. "mailto:" and "javascript:" also have a colon without slashes and must still be
// refused. A host needs a dot, so "localhost" gives nothing, and an address with a user name is
// dropped whole instead of being stripped of it.
INSTANTIATE_TEST_SUITE_P(
    Addresses, SanitizedWebUrlTest,
    ::testing::Values(
        SellerRow{"bare host with spaces", " example.com ", "https://example.com"},
        SellerRow{"http with path and query", "http://x.com/p?q=1", "http://x.com/p?q=1"},
        SellerRow{"host and port without scheme", "example.com:8080/x", "https://example.com:8080/x"},
        SellerRow{"scheme in capitals", "HTTPS://Example.com/", "https://example.com/"},
        SellerRow{"letters of other scripts", QString::fromUtf8("https://b\u00fccher.de"),
                  QString::fromUtf8("https://xn--bcher-kva.de")},
        SellerRow{"absent", std::nullopt, std::nullopt},
        SellerRow{"only spaces", "  \n ", std::nullopt},
        SellerRow{"ftp", "ftp://x.com", std::nullopt},
        SellerRow{"mailto", "mailto:a@x.com", std::nullopt},
        SellerRow{"javascript", "javascript:alert(1)", std::nullopt},
        SellerRow{"single label host", "https://localhost", std::nullopt},
        SellerRow{"user and password", "https://u:p@x.com", std::nullopt},
        SellerRow{"user only", "https://u@x.com", std::nullopt},
        SellerRow{"underscore in host", "https://a_b.com", std::nullopt},
        SellerRow{"IPv6 host", "https://[::1]/", std::nullopt},
        SellerRow{"space inside", "https://x.com/a b", std::nullopt}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

} // namespace
} // namespace brindlecap
