/*
 * Tests the JSON of StoreListing and of StoreStatus, which holds a listing when an app is
 * available, along with their equality and the display text. Two listings, one with only the
 * required fields and one with the optionals set, feed most of the round trips. Dates lose their
 * milliseconds when written, so a full listing is compared with a copy cut to whole seconds. The
 * failing cases check the kind of DecodingError and its path, and for a wrong number of case keys
 * the message as well.
 */
#include "case_name.h"
#include "json_text.h"
#include "store_status.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::decodingError;
using brindlecap::test::jsonValue;
using Kind = DecodingError::Kind;

namespace {

// Streamed into failed comparisons so that the message shows the JSON that was written.
std::string text(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Fixed to UTC so that the expected dates don't depend on the time zone of the machine running the
// tests.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

// Sets just the four required fields. The values must match minimalListingJson, which is compared
// with it in both directions.
StoreListing minimalListing()
{
    StoreListing listing;
    listing.trackID = 284882215;
    listing.trackName = QStringLiteral("Tidepool");
    listing.bundleID = QStringLiteral("com.example.tidepool");
    listing.storefront = QStringLiteral("us");
    return listing;
}

// Sets each optional as well, so its JSON has 18 keys: the four required ones and 14 more.
StoreListing fullListing()
{
    StoreListing listing = minimalListing();
    listing.version = QStringLiteral("4.2.1");
    listing.currentVersionReleaseDate = utc(2026, 12, 15, 2, 17, 36, 250);
    // 999 ms tells cutting from rounding: cut, the time stays 08:00:00, but rounded it would
    // become 08:00:01.
    listing.releaseDate = utc(2011, 3, 1, 8, 0, 0, 999);
    listing.artworkURL60 = QUrl(QStringLiteral("https://is1.example.com/art/60x60bb.jpg"));
    listing.artworkURL100 = QUrl(QStringLiteral("https://is1.example.com/art/100x100bb.jpg"));
    listing.trackViewURL = QUrl(QStringLiteral("https://apps.example.com/us/app/tidepool/id284882215?uo=4"));
    listing.sellerName = QStringLiteral("Tidepool Ltd.");
    // The escaped space has to survive; a decoded form of the URL would write a real space.
    listing.sellerURL = QUrl(QStringLiteral("http://tidepool.example.org/a%20b"));
    // This is 2^53 + 1; going through a double would turn it into 9007199254740992.
    listing.artistID = 9007199254740993; // beyond a double's exact range
    listing.artistName = QStringLiteral("Tidepool");
    listing.artistViewURL = QUrl(QStringLiteral("https://apps.example.com/us/developer/id1"));
    listing.minimumOSVersion = QStringLiteral("15.0");
    listing.fileSizeBytes = 123456789;
    listing.releaseNotes = QStringLiteral("Fixes.\nMore fixes.");
    return listing;
}

// Works on its own copy, so the caller's listing keeps its milliseconds.
StoreListing withoutMilliseconds(StoreListing listing)
{
    // Pointers let one loop change both optional dates in place; a date that isn't set is left
    // alone. 02:17:36.250 has 250 ms taken off and becomes 02:17:36.
    for (auto *date : {&listing.currentVersionReleaseDate, &listing.releaseDate}) {
        if (*date)
            *date = (*date)->addMSecs(-(*date)->time().msec());
    }
    return listing;
}

// Also used as the inner listing of an available status further down, so a change here reaches
// both tests.
const char *minimalListingJson = R"({"trackID": 284882215, "trackName": "Tidepool",
    "bundleID": "com.example.tidepool", "storefront": "us"})";

// ---- StoreListing JSON ------------------------------------------------------

TEST(StoreListingJson, RequiredFieldsOnlyWriteExactlyFourKeysAndReadBackEqual)
{
    const QJsonObject object = toJson(minimalListing());
    // Whole objects are compared, so an unset optional written as null would fail: it has to be
    // left out.
    EXPECT_EQ(object, jsonValue(minimalListingJson).toObject()) << text(object);
    EXPECT_EQ(StoreListing::fromJson(object), minimalListing());
}

TEST(StoreListingJson, FullListingUsesFieldNamesAndReadsBackUpToWholeSeconds)
{
    const QJsonObject object = toJson(fullListing());

    // QJsonObject::keys() is sorted.
    const QStringList expectedKeys{
        "artistID",      "artistName",      "artistViewURL",    "artworkURL100", "artworkURL60",
        "bundleID",      "currentVersionReleaseDate", "fileSizeBytes", "minimumOSVersion",
        "releaseDate",   "releaseNotes",    "sellerName",       "sellerURL",     "storefront",
        "trackID",       "trackName",       "trackViewURL",     "version"};
    // The sort goes character by character, which puts artworkURL100 before artworkURL60. A new
    // field in the JSON needs its key added here in sorted place.
    EXPECT_EQ(object.keys(), expectedKeys) << text(object);
    EXPECT_EQ(object.value("currentVersionReleaseDate").toString(), QStringLiteral("2026-12-15T02:17:36Z"));
    EXPECT_EQ(object.value("sellerURL").toString(), QStringLiteral("http://tidepool.example.org/a%20b"));

    const StoreListing decoded = StoreListing::fromJson(object);
    EXPECT_EQ(decoded, withoutMilliseconds(fullListing()));
    // Checked against the literal too, so that the ID is shown to be exact and not merely equal to
    // another decoded value.
    EXPECT_EQ(decoded.artistID, 9007199254740993);
    // Keeps the test honest: if equality ignored milliseconds, the comparison with the cut copy
    // would prove nothing.
    EXPECT_FALSE(decoded == fullListing()) << "milliseconds are not written";
}

TEST(StoreListingJson, NullOptionalsAndUnknownKeysAreIgnored)
{
    // A null optional reads the same as an absent one. The artworkUrl60 key differs in case from
    // artworkURL60 and holds a number, so reading it as the field would not leave the field empty.
    const StoreListing decoded = StoreListing::fromJson(jsonValue(R"({"trackID": 1, "trackName": "A",
        "bundleID": "a", "storefront": "gb", "version": null, "releaseDate": null, "artworkUrl60": 5,
        "kind": "software"})"));
    EXPECT_FALSE(decoded.version.has_value());
    EXPECT_FALSE(decoded.releaseDate.has_value());
    EXPECT_FALSE(decoded.artworkURL60.has_value()) << "the service's own spelling is not ours";
    EXPECT_EQ(decoded.storefront, QStringLiteral("gb"));
}

TEST(StoreListingJson, DatesCompareAsInstants)
{
    // 03:17:36 at +01:00 is 02:17:36 UTC, the instant set on the expected listing below.
    const StoreListing decoded = StoreListing::fromJson(jsonValue(R"({"trackID": 1, "trackName": "A",
        "bundleID": "a", "storefront": "gb", "releaseDate": "2026-12-15T03:17:36+01:00"})"));
    StoreListing expected = StoreListing::fromJson(jsonValue(R"({"trackID": 1, "trackName": "A",
        "bundleID": "a", "storefront": "gb"})"));
    expected.releaseDate = utc(2026, 12, 15, 2, 17, 36);
    EXPECT_EQ(decoded, expected);
}

// path is the full path, starting with the "cache" prefix the test passes in.
struct ListingFailure {
    std::string name;
    const char *json;
    Kind kind;
    QStringList path;
};

void PrintTo(const ListingFailure &c, std::ostream *os)
{
    *os << c.name;
}

class StoreListingDecodingFailure : public testing::TestWithParam<ListingFailure> {};

// The kinds follow one scheme. A required key that is absent gives keyNotFound, and one that is
// null gives valueNotFound. A value of the wrong JSON type gives typeMismatch, so a date given as
// a number fails that way. A string whose content won't do gives dataCorrupted, as for a date with
// a fraction of a second, a date without a zone, or an empty sellerURL.
TEST_P(StoreListingDecodingFailure, ThrowsWithKindAndPath)
{
    const auto &c = GetParam();
    const auto error = decodingError([&] { StoreListing::fromJson(jsonValue(c.json), {"cache"}); });
    // Without this stop the lines below would read an empty optional.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, c.kind) << error->what();
    EXPECT_EQ(error->codingPath, c.path) << error->codingPath.join('/').toStdString();
}

// Every row but the first and last is the valid minimal listing with one key
// changed.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreListingDecodingFailure,
    testing::Values(
        ListingFailure{"not an object", R"(["trackID"])", Kind::typeMismatch, {"cache"}},
        ListingFailure{"missing storefront",
                       R"({"trackID": 1, "trackName": "A", "bundleID": "a"})", Kind::keyNotFound,
                       {"cache", "storefront"}},
        ListingFailure{"missing trackID", R"({"trackName": "A", "bundleID": "a", "storefront": "us"})",
                       Kind::keyNotFound, {"cache", "trackID"}},
        ListingFailure{"trackID as text", R"({"trackID": "1", "trackName": "A", "bundleID": "a",
                       "storefront": "us"})", Kind::typeMismatch, {"cache", "trackID"}},
        ListingFailure{"trackName as number", R"({"trackID": 1, "trackName": 5, "bundleID": "a",
                       "storefront": "us"})", Kind::typeMismatch, {"cache", "trackName"}},
        ListingFailure{"date with fraction", R"({"trackID": 1, "trackName": "A", "bundleID": "a",
                       "storefront": "us", "releaseDate": "2026-12-15T02:17:36.5Z"})", Kind::dataCorrupted,
                       {"cache", "releaseDate"}},
        ListingFailure{"date without zone", R"({"trackID": 1, "trackName": "A", "bundleID": "a",
                       "storefront": "us", "currentVersionReleaseDate": "2026-12-15T02:17:36"})",
                       Kind::dataCorrupted, {"cache", "currentVersionReleaseDate"}},
        ListingFailure{"date as number", R"({"trackID": 1, "trackName": "A", "bundleID": "a",
                       "storefront": "us", "releaseDate": 1781489856})", Kind::typeMismatch,
                       {"cache", "releaseDate"}},
        ListingFailure{"empty sellerURL", R"({"trackID": 1, "trackName": "A", "bundleID": "a",
                       "storefront": "us", "sellerURL": ""})", Kind::dataCorrupted, {"cache", "sellerURL"}},
        ListingFailure{"artistID as text", R"({"trackID": 1, "trackName": "A", "bundleID": "a",
                       "storefront": "us", "artistID": "7"})", Kind::typeMismatch, {"cache", "artistID"}},
        ListingFailure{"releaseNotes as array", R"({"trackID": 1, "trackName": "A", "bundleID": "a",
                       "storefront": "us", "releaseNotes": ["x"]})", Kind::typeMismatch,
                       {"cache", "releaseNotes"}},
        ListingFailure{"null storefront", R"({"trackID": 1, "trackName": "A", "bundleID": "a",
                       "storefront": null})", Kind::valueNotFound, {"cache", "storefront"}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(StoreListingEquality, ListingsAndStatusesDifferingOnlyInReleaseNotesAreUnequal)
{
    StoreListing a = fullListing();
    StoreListing b = fullListing();
    b.releaseNotes = QStringLiteral("Fixes.");
    EXPECT_FALSE(a == b);
    // The status must compare the listing it holds, not just which case it is.
    EXPECT_FALSE(StoreStatus::available(a) == StoreStatus::available(b));

    // reset() leaves no value, while assigning QString() leaves a value that is a null string. An
    // empty optional never equals a filled one, so the two differ even though both have no text.
    b.releaseNotes.reset();
    StoreListing empty = fullListing();
    empty.releaseNotes = QString();
    EXPECT_FALSE(b == empty) << "absent equals only absent";
    EXPECT_TRUE(StoreStatus::available(a) == StoreStatus::available(fullListing()));
}

// ---- StoreStatus ------------------------------------------------------------

TEST(StoreStatus, CasesAndListing)
{
    EXPECT_EQ(StoreStatus{}, StoreStatus::notChecked()) << "an app without an answer is not checked";
    // listing() returns a pointer, null for the cases that hold no listing, so callers have to
    // test it before use.
    EXPECT_EQ(StoreStatus::notChecked().listing(), nullptr);
    EXPECT_EQ(StoreStatus::notFound({"us"}).listing(), nullptr);

    const StoreStatus available = StoreStatus::available(fullListing());
    // Fatal because the next line dereferences the pointer.
    ASSERT_NE(available.listing(), nullptr);
    EXPECT_EQ(*available.listing(), fullListing());
    // The indexes fix the order of the alternatives: available, notFound, notChecked. The default
    // status is therefore the last alternative and not the first.
    EXPECT_EQ(available.value.index(), 0u);
    EXPECT_EQ(StoreStatus::notFound({}).value.index(), 1u);
    EXPECT_EQ(StoreStatus::notChecked().value.index(), 2u);

    // The storefronts compare as a list, so the same codes in another order make a different
    // status.
    EXPECT_FALSE(StoreStatus::notFound({"us", "gb"}) == StoreStatus::notFound({"gb", "us"}));
    // A search over no storefronts is still a different answer from no search at all.
    EXPECT_FALSE(StoreStatus::notFound({}) == StoreStatus::notChecked());
}

struct DisplayCase {
    std::string name;
    StoreStatus status;
    const char *expected;
};

void PrintTo(const DisplayCase &c, std::ostream *os)
{
    *os << c.name;
}

class StoreStatusDisplayText : public testing::TestWithParam<DisplayCase> {};

TEST_P(StoreStatusDisplayText, ReadsAsExpected)
{
    // Converting to std::string makes this compare characters with the C string, and a failure
    // prints readable text.
    EXPECT_EQ(GetParam().status.displayText().toStdString(), GetParam().expected);
}

// The storefronts appear in stored order, not sorted, and an empty list still leaves its
// parentheses: "Not on App Store ()".
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreStatusDisplayText,
    testing::Values(DisplayCase{"available", StoreStatus::available(minimalListing()), "Available"},
                    DisplayCase{"not checked", StoreStatus::notChecked(), "Not checked"},
                    DisplayCase{"not found nowhere", StoreStatus::notFound({}), "Not on App Store ()"},
                    DisplayCase{"not found stored order", StoreStatus::notFound({"us", "gb"}),
                                "Not on App Store (us, gb)"},
                    DisplayCase{"not found other order", StoreStatus::notFound({"gb", "us"}),
                                "Not on App Store (gb, us)"}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// expected is built by hand and not by toJson, so the written shape is checked against something
// independent.
struct EncodingCase {
    std::string name;
    StoreStatus status;
    QJsonObject expected;
};

void PrintTo(const EncodingCase &c, std::ostream *os)
{
    *os << c.name;
}

class StoreStatusEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(StoreStatusEncoding, WritesTheNestedShapeAndReadsBackEqual)
{
    const auto &c = GetParam();
    const QJsonObject object = toJson(c.status);
    EXPECT_EQ(object, c.expected) << text(object);
    EXPECT_EQ(StoreStatus::fromJson(object), c.status);
}

// One outer key names the case and its value is always an object: empty for notChecked, a
// checkedStorefronts list for notFound, and the listing under "_0" for available. An empty
// storefront list is written as [] and not left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreStatusEncoding,
    testing::Values(
        EncodingCase{"not checked", StoreStatus::notChecked(), jsonValue(R"({"notChecked": {}})").toObject()},
        EncodingCase{"not found empty", StoreStatus::notFound({}),
                     jsonValue(R"({"notFound": {"checkedStorefronts": []}})").toObject()},
        EncodingCase{"not found", StoreStatus::notFound({"de", "us"}),
                     jsonValue(R"({"notFound": {"checkedStorefronts": ["de", "us"]}})").toObject()},
        EncodingCase{"available", StoreStatus::available(minimalListing()),
                     QJsonObject{{"available", QJsonObject{{"_0", jsonValue(minimalListingJson)}}}}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(StoreStatusEncoding, AvailableWithFullListingReadsBackUpToWholeSeconds)
{
    const QJsonObject object = toJson(StoreStatus::available(fullListing()));
    // The cut to whole seconds happens inside the nested listing as well, so the expected status
    // wraps the cut copy.
    EXPECT_EQ(StoreStatus::fromJson(object), StoreStatus::available(withoutMilliseconds(fullListing())));
}

// kind, path and description matter only when expected is empty. An empty path means the error
// lies at the status itself, since this suite passes no prefix.
struct DecodingCase {
    std::string name;
    const char *json;
    std::optional<StoreStatus> expected; // nullopt: decoding fails
    Kind kind = Kind::typeMismatch;
    QStringList path = {};
    const char *description = nullptr; // checked when set
};

void PrintTo(const DecodingCase &c, std::ostream *os)
{
    *os << c.name;
}

class StoreStatusDecoding : public testing::TestWithParam<DecodingCase> {};

TEST_P(StoreStatusDecoding, DecodesOrFails)
{
    const auto &c = GetParam();
    if (c.expected) {
        EXPECT_EQ(StoreStatus::fromJson(jsonValue(c.json)), *c.expected);
        return;
    }
    const auto error = decodingError([&] { StoreStatus::fromJson(jsonValue(c.json)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, c.kind) << error->what();
    EXPECT_EQ(error->codingPath, c.path) << error->codingPath.join('/').toStdString();
    // Only the cases about the number of keys fix the wording; the others leave the message open.
    // EXPECT_STREQ compares the characters and not the pointers.
    if (c.description) {
        EXPECT_STREQ(error->what(), c.description);
    }
}

// Expected when the number of known case keys isn't exactly one, whether there are none or
// several.
const char *wrongCount = "Invalid number of keys found, expected one.";

// Only the known case keys are counted, so an extra "x" does no harm, while "available " with its
// trailing space counts as none. The count comes before the contents: with three case keys the
// error is about the count, though available lacks its "_0". notChecked must hold an object, but
// what is in it goes unread, so {"a": 1} passes and 5 fails. An array element adds its index to
// the path, hence "1" for the second storefront.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreStatusDecoding,
    testing::Values(
        DecodingCase{"not checked", R"({"notChecked": {}})", StoreStatus::notChecked()},
        DecodingCase{"unrelated key ignored", R"({"notChecked": {}, "x": 1})", StoreStatus::notChecked()},
        DecodingCase{"not checked contents unread", R"({"notChecked": {"a": 1}})", StoreStatus::notChecked()},
        DecodingCase{"not found", R"({"notFound": {"checkedStorefronts": ["us", "gb"]}})",
                     StoreStatus::notFound({"us", "gb"})},
        DecodingCase{"available", R"({"available": {"_0": {"trackID": 284882215, "trackName": "Tidepool",
                     "bundleID": "com.example.tidepool", "storefront": "us"}}})",
                     StoreStatus::available(minimalListing())},
        DecodingCase{"empty object", R"({})", std::nullopt, Kind::typeMismatch, {}, wrongCount},
        DecodingCase{"only unrelated keys", R"({"_0": {}, "available ": {}})", std::nullopt, Kind::typeMismatch,
                     {}, wrongCount},
        DecodingCase{"two case keys", R"({"available": {"_0": {}}, "notFound": {"checkedStorefronts": []}})",
                     std::nullopt, Kind::typeMismatch, {}, wrongCount},
        DecodingCase{"three case keys", R"({"available": {}, "notFound": {}, "notChecked": {}})", std::nullopt,
                     Kind::typeMismatch, {}, wrongCount},
        DecodingCase{"not an object", R"(["notChecked"])", std::nullopt, Kind::typeMismatch, {}},
        DecodingCase{"not checked holds a number", R"({"notChecked": 5})", std::nullopt, Kind::typeMismatch,
                     {"notChecked"}},
        DecodingCase{"available without _0", R"({"available": {}})", std::nullopt, Kind::keyNotFound,
                     {"available", "_0"}},
        DecodingCase{"available holds a listing directly", R"({"available": {"trackID": 1, "trackName": "A",
                     "bundleID": "a", "storefront": "us"}})", std::nullopt, Kind::keyNotFound,
                     {"available", "_0"}},
        DecodingCase{"available listing incomplete", R"({"available": {"_0": {"trackID": 1}}})", std::nullopt,
                     Kind::keyNotFound, {"available", "_0", "trackName"}},
        DecodingCase{"not found without list", R"({"notFound": {}})", std::nullopt, Kind::keyNotFound,
                     {"notFound", "checkedStorefronts"}},
        DecodingCase{"not found with a number", R"({"notFound": {"checkedStorefronts": ["us", 1]}})",
                     std::nullopt, Kind::typeMismatch, {"notFound", "checkedStorefronts", "1"}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// The caller steps down to the inner value itself and passes the keys it took; the decoder only
// puts them in front of its own.
TEST(StoreStatusDecoding, ErrorsUnderAnOuterKeyCarryTheFullPath)
{
    const QJsonObject dump = jsonValue(R"({"store": {
        "com.a": {"notChecked": {}, "notFound": {"checkedStorefronts": []}},
        "com.b": {"available": {"_0": {"trackID": 1, "trackName": "B", "bundleID": "com.b"}}}}})")
                                 .toObject();
    const QJsonObject store = dump.value("store").toObject();

    // com.a has two case keys, so the error belongs to the whole status and the path ends at the
    // app's key.
    const auto count = decodingError([&] { StoreStatus::fromJson(store.value("com.a"), {"store", "com.a"}); });
    ASSERT_TRUE(count);
    EXPECT_EQ(count->codingPath, (QStringList{"store", "com.a"}));
    EXPECT_STREQ(count->what(), wrongCount);

    // com.b's listing has three of its four required fields, so storefront is the one reported.
    // The two outer keys are followed by the case, "_0" and the field.
    const auto missing = decodingError([&] { StoreStatus::fromJson(store.value("com.b"), {"store", "com.b"}); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind, Kind::keyNotFound);
    EXPECT_EQ(missing->codingPath, (QStringList{"store", "com.b", "available", "_0", "storefront"}));
}

} // namespace
