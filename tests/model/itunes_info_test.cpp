/*
 * These tests check how an ITunesInfo is read from device metadata, which keys are listed for the
 * same value, and how the record goes to JSON and back. One purchase is first written in four
 * forms, and each must give the same record and key list. A table then takes the reading rules one
 * at a time on small values, where std::nullopt means that no record comes out. The remaining
 * tests cover nesting depth, key order, unreadable input and JSON errors with their kind and path.
 * The parameterized suites share one pattern: a case struct, a PrintTo for it, and test names made
 * by test::caseName.
 */
#include "case_name.h"
#include "itunes_info.h"
#include "json_text.h"
#include "libplist_bytes.h"
#include "plist_builder.h"
#include "plist_readers.h"

#include <gtest/gtest.h>

using namespace brindlecap;
using namespace Qt::StringLiterals;
namespace pl = brindlecap::test::pl;
using Kind = DecodingError::Kind;

namespace {

// Pinned to UTC so that the expected instants don't depend on the time zone of the machine running
// the tests. Omitted time parts are zero, so utc(2000, 1, 1) is midnight.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// ---- one purchase record in every form a device may send

const QByteArray purchaseXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>itemId</key><integer>284882215</integer>
  <key>s</key><integer>143441</integer>
  <key>purchaseDate</key><date>2019-06-01T12:30:00Z</date>
  <key>releaseDate</key><string>2010-07-15T07:00:00Z</string>
  <key>softwareVersionExternalIdentifier</key><integer>850000001</integer>
  <key>storefrontCountryCode</key><string>US</string>
  <key>com.apple.iTunesStore.downloadInfo</key>
  <dict><key>purchaseDate</key><string>2000-01-01T00:00:00Z</string></dict>
  <key>artistName</key><string>Example &amp; Co</string>
</dict>
</plist>
)";

// The line starting with // belongs to the text, so the parser has to skip a comment before the
// root dictionary. OpenStep has no date type, so purchaseDate is quoted text here but a real date
// in the XML. Likewise s is quoted and US is a bare word, and both must still give the values that
// the XML gives.
const QByteArray purchaseOpenStep = R"(// as older devices write it
{
    itemId = 284882215;
    s = "143441";
    purchaseDate = "2019-06-01T12:30:00Z";
    releaseDate = "2010-07-15T07:00:00Z";
    softwareVersionExternalIdentifier = 850000001;
    storefrontCountryCode = US;
    "com.apple.iTunesStore.downloadInfo" = { purchaseDate = "2000-01-01T00:00:00Z"; };
    artistName = "Example & Co";
}
)";

// Made from purchaseXml, so an edit there reaches this form by itself. The OpenStep text has to be
// changed by hand to match.
QByteArray purchaseBinary()
{
    return test::xmlToBinary(purchaseXml);
}

// The purchase date is the top-level one, not the 2000-01-01 inside the download information,
// which only counts when the main date can't be read. The country is expected in lower case
// although every form sends US.
const ITunesInfo purchaseInfo{
    .purchaseDate = utc(2019, 6, 1, 12, 30),
    .releaseDate = utc(2010, 7, 15, 7),
    .itemID = 284882215,
    .externalVersionID = 850000001,
    .storefrontID = 143441,
    .storefrontCountry = u"us"_s,
};

// Sorted by code point. The download information appears as one key, without the purchaseDate
// inside it, and artistName is listed although no field of the record comes from it.
const QStringList purchaseKeys{
    "artistName", "com.apple.iTunesStore.downloadInfo", "itemId", "purchaseDate", "releaseDate", "s",
    "softwareVersionExternalIdentifier", "storefrontCountryCode",
};

struct FormCase {
    std::string name;
    PlistValue metadata;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// FormCase. Without it, a failure would print the raw bytes of the struct.
void PrintTo(const FormCase &c, std::ostream *os)
{
    *os << c.name;
}

class PurchaseFormTest : public testing::TestWithParam<FormCase> {};

TEST_P(PurchaseFormTest, EveryFormReadsAlike)
{
    // The call returns an optional, and an empty one never equals a record, so a form that can't
    // be read fails here as well.
    EXPECT_EQ(ITunesInfo::fromITunesMetadata(GetParam().metadata), purchaseInfo);
    EXPECT_EQ(iTunesMetadataKeys(GetParam().metadata), purchaseKeys);
}

// The first three cases hand over raw bytes, and the last hands over a root that is already
// parsed, so both kinds of input are held to the same result.
INSTANTIATE_TEST_SUITE_P(Forms, PurchaseFormTest,
                         testing::Values(FormCase{"XML", pl::data(purchaseXml)},
                                         FormCase{"binary", pl::data(purchaseBinary())},
                                         FormCase{"OpenStep", pl::data(purchaseOpenStep)},
                                         FormCase{"dictionary", *iTunesMetadataDictionary(pl::data(purchaseXml))}),
                         [](const auto &info) { return test::caseName(info.param.name, info.index); });

// ---- the field rules, over dictionaries given directly

struct InfoCase {
    std::string name;
    PlistValue metadata;
    // std::nullopt is expected when no field could be read, as with {} or a country of USA alone,
    // rather than a record whose fields are all empty.
    std::optional<ITunesInfo> expected;
};

void PrintTo(const InfoCase &c, std::ostream *os)
{
    *os << c.name;
}

// The instantiated cases are registered under Rules/ITunesInfoTest. That keeps them apart from the
// plain TEST cases named ITunesInfoTest further down, which don't use this fixture.
class ITunesInfoTest : public testing::TestWithParam<InfoCase> {};

TEST_P(ITunesInfoTest, Reads)
{
    EXPECT_EQ(ITunesInfo::fromITunesMetadata(GetParam().metadata), GetParam().expected);
}

// A storeMetadata dictionary replaces the top level even when empty, so an itemId beside it is
// lost; a storeMetadata of another type is ignored. The storefront is looked for under s,
// storeFront and storefrontId in that order, and an unusable value passes the turn on: storeFront
// "x" gives way to storefrontId 143444.0, read as 143444. A country is trimmed and lowered, " DE"
// to "de", but a date with a leading space is rejected, which lets the download date step in.
// Property list source counts only as data, not as a text value.
INSTANTIATE_TEST_SUITE_P(
    Rules, ITunesInfoTest,
    testing::Values(
        InfoCase{"store metadata replaces the top level",
                 pl::dict({{"itemId", pl::integer(1)},
                           {"storeMetadata", pl::dict({{"releaseDate", pl::text("2010-07-15T07:00:00Z")}})}}),
                 ITunesInfo{.releaseDate = utc(2010, 7, 15, 7)}},
        InfoCase{"empty store metadata still replaces it",
                 pl::dict({{"itemId", pl::integer(1)}, {"storeMetadata", pl::dict({})}}), std::nullopt},
        InfoCase{"store metadata that is not a dictionary",
                 pl::dict({{"itemId", pl::integer(1)}, {"storeMetadata", pl::text("x")}}), ITunesInfo{.itemID = 1}},
        InfoCase{"three-letter country only", pl::dict({{"storefrontCountryCode", pl::text("USA")}}), std::nullopt},
        InfoCase{"country only", pl::dict({{"storefrontCountryCode", pl::text(" DE")}}),
                 ITunesInfo{.storefrontCountry = u"de"_s}},
        InfoCase{"storefront under s", pl::dict({{"s", pl::integer(143441)}}), ITunesInfo{.storefrontID = 143441}},
        InfoCase{"s holding a dictionary falls through",
                 pl::dict({{"s", pl::dict({{"id", pl::integer(1)}})}, {"storeFront", pl::integer(143455)}}),
                 ITunesInfo{.storefrontID = 143455}},
        InfoCase{"s wins over storeFront", pl::dict({{"s", pl::text("143441")}, {"storeFront", pl::integer(2)}}),
                 ITunesInfo{.storefrontID = 143441}},
        InfoCase{"storefrontId last", pl::dict({{"storeFront", pl::text("x")}, {"storefrontId", pl::real(143444.0)}}),
                 ITunesInfo{.storefrontID = 143444}},
        InfoCase{"item identifier fallback",
                 pl::dict({{"itemId", pl::text("abc")}, {"storeItemIdentifier", pl::integer(5)}}),
                 ITunesInfo{.itemID = 5}},
        InfoCase{"version identifier fallback", pl::dict({{"versionIdentifier", pl::integer(7)}}),
                 ITunesInfo{.externalVersionID = 7}},
        InfoCase{"keys are case-sensitive",
                 pl::dict({{"itemID", pl::integer(1)},
                           {"storefrontID", pl::integer(2)},
                           {"storefront", pl::integer(3)},
                           {"S", pl::integer(4)},
                           {"PurchaseDate", pl::text("2019-06-01T12:30:00Z")}}),
                 std::nullopt},
        InfoCase{"download purchase date when the main one is unreadable",
                 pl::dict({{"purchaseDate", pl::text(" 2019-06-01T12:30:00Z")},
                           {"com.apple.iTunesStore.downloadInfo",
                            pl::dict({{"purchaseDate", pl::date(utc(2000, 1, 1))}})}}),
                 ITunesInfo{.purchaseDate = utc(2000, 1, 1)}},
        InfoCase{"download information that is not a dictionary",
                 pl::dict({{"com.apple.iTunesStore.downloadInfo", pl::array({pl::date(utc(2000, 1, 1))})}}),
                 std::nullopt},
        InfoCase{"download information inside store metadata",
                 pl::dict({{"storeMetadata", pl::dict({{"com.apple.iTunesStore.downloadInfo",
                                                         pl::dict({{"purchaseDate", pl::date(utc(2000, 1, 1))}})}})}}),
                 ITunesInfo{.purchaseDate = utc(2000, 1, 1)}},
        InfoCase{"empty dictionary", pl::dict({}), std::nullopt},
        InfoCase{"text", pl::text("{ itemId = 1; }"), std::nullopt},
        InfoCase{"list", pl::array({pl::dict({{"itemId", pl::integer(1)}})}), std::nullopt},
        InfoCase{"absent", PlistValue(), std::nullopt},
        InfoCase{"garbage bytes", pl::data(QByteArray("\x00\xFF\x13garbage{", 11)), std::nullopt},
        InfoCase{"property list whose root is a list", pl::data("( { itemId = 1; } )"), std::nullopt}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// The root counts as one level, so a depth of 64 writes 63 pairs of parentheses. The depth must be
// at least 2, because with 1 nothing would stand after "deep =".
QByteArray nestedMetadata(int depth)
{
    // The root dictionary and depth - 1 lists inside it.
    return "{ itemId = 5; deep = " + QByteArray("(").repeated(depth - 1) + QByteArray(")").repeated(depth - 1)
           + "; }";
}

TEST(ITunesInfoTest, OpenStepNestingIsCappedAt64)
{
    // 64 is the last depth accepted. One level more loses the whole text, including the itemId
    // that stands before the nested lists, so there is no partial record.
    EXPECT_EQ(ITunesInfo::fromITunesMetadata(pl::data(nestedMetadata(64))), ITunesInfo{.itemID = 5});
    EXPECT_EQ(ITunesInfo::fromITunesMetadata(pl::data(nestedMetadata(65))), std::nullopt);
    EXPECT_TRUE(iTunesMetadataKeys(pl::data(nestedMetadata(65))).isEmpty());
}

// ---- keys

TEST(ITunesMetadataKeysTest, ListsNestedKeysInCodePointOrder)
{
    // Listing differs from reading here: storeMetadata doesn't hide the top-level keys, and its
    // own keys are added with their parent's name and a dot in front. "A" (65) sorts before "b"
    // (98).
    const PlistValue metadata =
        pl::dict({{"b", pl::integer(1)}, {"storeMetadata", pl::dict({{"x", pl::integer(2)}})}, {"A", pl::integer(3)}});
    EXPECT_EQ(iTunesMetadataKeys(metadata), (QStringList{"A", "b", "storeMetadata", "storeMetadata.x"}));
}

TEST(ITunesMetadataKeysTest, InterleavesNestedKeysWithTopLevelOnes)
{
    // One top-level key is literally named "storeMetadata.b". It must land between the nested a
    // and c, so the order has to be that of the finished names, not of each level in turn.
    const PlistValue metadata = pl::dict({{"storeMetadata.b", pl::integer(1)},
                                          {"storeMetadata", pl::dict({{"c", pl::integer(2)}, {"a", pl::integer(3)}})},
                                          {"zz", pl::integer(4)}});
    EXPECT_EQ(iTunesMetadataKeys(metadata), (QStringList{"storeMetadata", "storeMetadata.a", "storeMetadata.b",
                                                         "storeMetadata.c", "zz"}));
}

// UTF-16 order would put U+1F600 (a surrogate pair) before U+FFFD.
TEST(ITunesMetadataKeysTest, OrdersKeysBeyondASCIIByCodePoint)
{
    // The first UTF-16 unit of this character is 0xD83D, which is below 0xFFFD, while its code
    // point 0x1F600 is above it. The two orders therefore disagree on exactly this pair.
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString replacement(QChar(0xFFFD));
    const PlistValue metadata = pl::dict({{grin, pl::integer(1)},
                                          {replacement, pl::integer(2)},
                                          {"storeMetadata", pl::dict({{grin, pl::integer(3)}})},
                                          {"a", pl::integer(4)}});
    EXPECT_EQ(iTunesMetadataKeys(metadata),
              (QStringList{"a", "storeMetadata", "storeMetadata." + grin, replacement, grin}));
}

TEST(ITunesMetadataKeysTest, NestedKeysOnlyFromADictionary)
{
    const PlistValue metadata = pl::dict({{"storeMetadata", pl::array({pl::text("x")})}, {"a", pl::integer(1)}});
    EXPECT_EQ(iTunesMetadataKeys(metadata), (QStringList{"a", "storeMetadata"}));
}

// XML and OpenStep keys are text by their syntax, so a number as a key has to be built from raw
// binary objects. Only that entry is left out; it doesn't make the rest of the dictionary
// unreadable.
TEST(ITunesInfoTest, ABinaryRecordWithANumberKeyKeepsItsTextKeyedEntries)
{
    // {1: "x", "s": 143441}
    const PlistValue metadata = pl::data(test::binaryPlist({QByteArray("\xD2\x01\x02\x03\x04", 5),
                                                            QByteArray("\x10\x01", 2), QByteArray("\x51s", 2),
                                                            QByteArray("\x51x", 2),
                                                            QByteArray("\x12\x00\x02\x30\x51", 5)}));
    EXPECT_EQ(ITunesInfo::fromITunesMetadata(metadata), ITunesInfo{.storefrontID = 143441});
    EXPECT_EQ(iTunesMetadataKeys(metadata), QStringList{"s"});
}

// Bytes that don't parse, an empty dictionary, a text value and an absent value all give the same
// empty list, so a caller can't tell them apart by it.
TEST(ITunesMetadataKeysTest, EmptyWhenUnreadable)
{
    EXPECT_TRUE(iTunesMetadataKeys(pl::data("not a { property list")).isEmpty());
    EXPECT_TRUE(iTunesMetadataKeys(pl::dict({})).isEmpty());
    EXPECT_TRUE(iTunesMetadataKeys(pl::text("itemId")).isEmpty());
    EXPECT_TRUE(iTunesMetadataKeys(PlistValue()).isEmpty());
}

// ---- JSON

TEST(ITunesInfoJsonTest, WritesPresentFieldsOnly)
{
    EXPECT_EQ(toJson(purchaseInfo), test::jsonValue(R"({
        "purchaseDate": "2019-06-01T12:30:00Z", "releaseDate": "2010-07-15T07:00:00Z",
        "itemID": 284882215, "externalVersionID": 850000001, "storefrontID": 143441,
        "storefrontCountry": "us"})").toObject());
    // An absent field must leave no key at all. A null written in its place would make the objects
    // unequal.
    EXPECT_EQ(toJson(ITunesInfo{.storefrontCountry = u"de"_s}), test::jsonValue(R"({"storefrontCountry": "de"})"));
}

TEST(ITunesInfoJsonTest, RoundTrips)
{
    EXPECT_EQ(ITunesInfo::fromJson(toJson(purchaseInfo)), purchaseInfo);
    // With one field set, this shows that the fields toJson leaves out come back as absent, not as
    // zero or empty text.
    const ITunesInfo partial{.storefrontID = 143441};
    EXPECT_EQ(ITunesInfo::fromJson(toJson(partial)), partial);
}

TEST(ITunesInfoJsonTest, NullAndUnknownKeysReadAsAbsent)
{
    EXPECT_EQ(ITunesInfo::fromJson(test::jsonValue(R"({"itemID": null, "storefrontID": 1, "extra": [1]})")),
              ITunesInfo{.storefrontID = 1});
}

struct JsonFailure {
    std::string name;
    const char *json;
    Kind kind;
    // The whole path: the prefix given by the caller, followed by the key that failed. A wrong
    // root has no key to add, so its path is the prefix alone.
    QStringList path;
};

void PrintTo(const JsonFailure &c, std::ostream *os)
{
    *os << c.name;
}

class ITunesInfoJsonFailureTest : public testing::TestWithParam<JsonFailure> {};

TEST_P(ITunesInfoJsonFailureTest, Fails)
{
    // The prefix imitates a caller that decodes this record under "iTunes" in element 0 of a list.
    // The lambda needs no capture because GetParam is static.
    const auto error = test::decodingError(
        [] { ITunesInfo::fromJson(test::jsonValue(GetParam().json), {u"0"_s, u"iTunes"_s}); });
    // Stops the test when there is no error, since the lines below dereference it.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, GetParam().kind);
    EXPECT_EQ(error->codingPath, GetParam().path);
}

// A value of the wrong JSON type is a typeMismatch, such as "5" for a number. A value of the right
// type with unusable content is dataCorrupted: 1.5 is a number but not a whole one, and
// "2019-06-01" is text but has no time.
INSTANTIATE_TEST_SUITE_P(
    Table, ITunesInfoJsonFailureTest,
    testing::Values(JsonFailure{"not an object", "[]", Kind::typeMismatch, {"0", "iTunes"}},
                    JsonFailure{"item as text", R"({"itemID": "5"})", Kind::typeMismatch, {"0", "iTunes", "itemID"}},
                    JsonFailure{"fractional storefront", R"({"storefrontID": 1.5})", Kind::dataCorrupted,
                                {"0", "iTunes", "storefrontID"}},
                    JsonFailure{"date without time", R"({"purchaseDate": "2019-06-01"})", Kind::dataCorrupted,
                                {"0", "iTunes", "purchaseDate"}},
                    JsonFailure{"country as number", R"({"storefrontCountry": 1})", Kind::typeMismatch,
                                {"0", "iTunes", "storefrontCountry"}}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

} // namespace
