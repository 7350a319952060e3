/*
 * Runs the same inserts through RawAttributes and a QMap, so the map decides what order, which
 * text and which null flag are right. One table of cases drives both the direct reads and the trip
 * through InstalledApp's JSON. Separate tests cover backward walks, subscripting and equality. The
 * last two hand two similar sets to one RawAttributePool, then check that strings share storage
 * while values stay as they were, even after one set changes.
 */
#include "installed_app.h"
#include "raw_attributes.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace brindlecap;

namespace {

using Entries = std::vector<std::pair<QString, QString>>;

struct InsertCase {
    const char *name;
    // Kept as a list and not a map, so that repeated names and the order of inserting reach both
    // containers.
    Entries inserts;

    // GoogleTest finds this by argument lookup and prints the case name in failure messages in
    // place of raw bytes.
    friend void PrintTo(const InsertCase &c, std::ostream *os) { *os << c.name; }
};

// Each case is inserted into the attributes and into a map; the map is what
// the attributes must read as.
const InsertCase insertCases[] = {
    {"none", {}},
    {"in order", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
    {"reversed", {{"c", "3"}, {"b", "2"}, {"a", "1"}}},
    {"a name given twice keeps the last text", {{"b", "2"}, {"a", "1"}, {"b", "two"}}},
    {"upper case before lower case", {{"b", "1"}, {"B", "2"}, {"a", "3"}, {"A", "4"}}},
    {"UTF-16 order, not code points",
     {{QStringLiteral("\uFFFD"), "1"}, {QStringLiteral("\U0001F600"), "2"}, {QStringLiteral("\u00E9"), "3"}}},
    {"empty and null texts", {{"e", ""}, {"n", QString()}, {"", "empty name"}}},
};

class RawAttributesInserts : public testing::TestWithParam<InsertCase>
{
};

TEST_P(RawAttributesInserts, ReadAsTheMapOfTheSameInserts)
{
    RawAttributes attributes;
    QMap<QString, QString> map;
    for (const auto &[key, value] : GetParam().inserts) {
        attributes.insert(key, value);
        map.insert(key, value);
    }
    EXPECT_EQ(attributes.toMap(), map);
    // The right side is built from names already sorted and unique, so equality and hash must not
    // depend on how the entries got there.
    EXPECT_EQ(attributes, RawAttributes(map));
    EXPECT_EQ(qHash(attributes, 7), qHash(RawAttributes(map), 7));
    // Fatal on purpose: the loop steps two iterators but tests one, and a longer list would run
    // past the map's end. For the repeated name both sizes are 2, not 3.
    ASSERT_EQ(attributes.size(), map.size());
    EXPECT_EQ(attributes.isEmpty(), map.isEmpty());
    // QMap orders QString keys by UTF-16 units. U+1F600 is stored as D83D DE00, so it comes before
    // U+FFFD although its code point is higher; U+00E9 comes first.
    auto expected = map.cbegin();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it, ++expected) {
        EXPECT_EQ(it.key(), expected.key());
        EXPECT_EQ(it.value(), expected.value());
        // QString compares null and empty as equal, so the check above can't tell them apart and
        // nullness needs its own.
        EXPECT_EQ(it.value().isNull(), expected.value().isNull()) << it.key().toStdString();
        EXPECT_TRUE(attributes.contains(it.key()));
        // The fallback differs from each stored text, so getting it back would show that the
        // lookup missed.
        EXPECT_EQ(attributes.value(it.key(), QStringLiteral("absent")), expected.value());
        EXPECT_EQ(attributes.constFind(it.key()), it);
    }
    EXPECT_FALSE(attributes.contains(QStringLiteral("missing")));
    EXPECT_EQ(attributes.value(QStringLiteral("missing"), QStringLiteral("absent")), QStringLiteral("absent"));
    EXPECT_EQ(attributes.constFind(QStringLiteral("missing")), attributes.cend());
}

// The JSON written is the one the map gave, byte for byte, and reads back
// as the same attributes.
TEST_P(RawAttributesInserts, RoundTripThroughTheAppJson)
{
    InstalledApp app;
    app.bundleID = QStringLiteral("com.example.notes");
    app.displayName = QStringLiteral("Notes");
    QJsonObject expected;
    for (const auto &[key, value] : GetParam().inserts) {
        app.rawAttributes.insert(key, value);
        expected.insert(key, value);
    }
    const QJsonObject object = toJson(app);
    // Comparing the compact text also catches differences in key order and escaping.
    EXPECT_EQ(QJsonDocument(object.value("rawAttributes").toObject()).toJson(QJsonDocument::Compact),
              QJsonDocument(expected).toJson(QJsonDocument::Compact));
    EXPECT_EQ(InstalledApp::fromJson(object), app);
}

INSTANTIATE_TEST_SUITE_P(Cases, RawAttributesInserts, testing::ValuesIn(insertCases),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores here, and
                             // names must be unique. "UTF-16 order, not code points" becomes
                             // "UTF_16_order__not_code_points". The cast matters because
                             // std::isalnum is undefined for negative char values.
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Standard algorithms pick their steps by the category an iterator claims.
static_assert(std::bidirectional_iterator<RawAttributes::const_iterator>);

TEST(RawAttributes, WalksBackwardsInNameOrder)
{
    const RawAttributes attributes{{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}};
    QStringList texts;
    // A reverse iterator reads the element before its base, so the first text comes from stepping
    // back from end() to "b".
    for (auto it = std::make_reverse_iterator(attributes.end()); it != std::make_reverse_iterator(attributes.begin()); ++it)
        texts.append(*it);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
}

TEST(RawAttributes, SubscriptAddsAnEmptyTextOrChangesTheOneThere)
{
    RawAttributes attributes{{"b", "2"}};
    // The bare subscript is the whole step: naming an absent key must already add it with an empty
    // text.
    attributes[QStringLiteral("a")];
    attributes[QStringLiteral("b")] = QStringLiteral("two");
    EXPECT_EQ(attributes.toMap(), (QMap<QString, QString>{{"a", ""}, {"b", "two"}}));
    attributes.clear();
    EXPECT_TRUE(attributes.isEmpty());
    EXPECT_EQ(attributes, RawAttributes());
}

TEST(RawAttributes, EqualityNeedsTheSameNamesAndTexts)
{
    const RawAttributes base{{"a", "1"}, {"b", "2"}};
    EXPECT_EQ(base, (RawAttributes{{"b", "2"}, {"a", "1"}}));
    // Same names with the texts swapped, then same size with another name, then fewer entries:
    // each differs from the base in one way.
    EXPECT_NE(base, (RawAttributes{{"a", "2"}, {"b", "1"}}));
    EXPECT_NE(base, (RawAttributes{{"a", "1"}, {"c", "2"}}));
    EXPECT_NE(base, (RawAttributes{{"a", "1"}}));
}

// The char literals are converted to new strings on each call, so two results share no buffers for
// these texts until a pool joins them.
RawAttributes deviceLike(const QString &path)
{
    return {{"ApplicationType", "User"},
            {"IsAppClip", "0"},
            {"Path", path},
            {"SignerIdentity", "Apple iPhone OS Application Signing"},
            {"Empty", ""},
            {"Null", QString()}};
}

TEST(RawAttributePool, SharesNamesAndRepeatedTextsAndChangesNoValue)
{
    RawAttributes first = deviceLike(QStringLiteral("/a"));
    RawAttributes second = deviceLike(QStringLiteral("/b"));
    // Taken before share(), which works on its argument in place, so there is something to compare
    // with afterwards.
    const RawAttributes firstBefore = first;
    const RawAttributes secondBefore = second;
    RawAttributePool pool;
    pool.share(first);
    pool.share(second);

    EXPECT_EQ(first, firstBefore);
    EXPECT_EQ(second, secondBefore);
    EXPECT_EQ(qHash(first), qHash(firstBefore));
    // Equality would not notice null and empty being merged, so both are checked by hand.
    EXPECT_TRUE(first.value("Null").isNull());
    EXPECT_FALSE(first.value("Empty").isNull());
    // isSharedWith tells whether two strings use the same buffer; equal text alone is not enough.
    const auto shared = [&](const char *key) {
        return first.constFind(key).value().isSharedWith(second.constFind(key).value());
    };
    EXPECT_TRUE(first.constFind("Path").key().isSharedWith(second.constFind("Path").key()));
    EXPECT_TRUE(shared("SignerIdentity"));
    EXPECT_TRUE(shared("ApplicationType"));
    EXPECT_FALSE(shared("Path"));
}

TEST(RawAttributePool, AChangeAfterSharingStaysWithItsOwnApp)
{
    RawAttributes first = deviceLike(QStringLiteral("/a"));
    RawAttributes second = deviceLike(QStringLiteral("/b"));
    RawAttributePool pool;
    pool.share(first);
    pool.share(second);
    first.insert(QStringLiteral("Added"), QStringLiteral("x"));
    first[QStringLiteral("SignerIdentity")] = QStringLiteral("changed");
    // Compared with a newly built set, since a write through a shared buffer would show up in
    // second.
    EXPECT_EQ(second, deviceLike(QStringLiteral("/b")));
    EXPECT_EQ(first.value("SignerIdentity"), QStringLiteral("changed"));
    // Only "Added" is a new name; the subscript rewrote an entry that was there.
    EXPECT_EQ(first.size(), second.size() + 1);
}

} // namespace
