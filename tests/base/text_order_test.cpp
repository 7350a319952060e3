/*
 * Pins three ways of ordering text: codePointLess() by code point, and
 * localizedCaseInsensitiveLess() and naturalCompare() by the rules of the default QLocale. The
 * last two have sort keys as well, which are held to the same order as the direct comparison. The
 * default locale is shared by the whole process, so a test that changes it has to put en_US back
 * before it ends, or later tests would compare under the wrong rules.
 */
#include "text_order.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

using namespace brindlecap;

namespace {

TEST(CodePointLess, ComparesCodePointsNotUtf16Units)
{
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString replacement = QString::fromUcs4(U"\uFFFD");
    // In UTF-16 the emoji starts with the unit 0xD83D, which is below 0xFFFD, so comparing units
    // would put it first. As code points, 0x1F600 is above 0xFFFD.
    EXPECT_TRUE(codePointLess(replacement, emoji));
    EXPECT_FALSE(codePointLess(emoji, replacement));
}

TEST(CodePointLess, EqualCanonicalFormsAreEqual)
{
    const QString composed = QString::fromUtf8("\xC3\xA9");
    const QString decomposed = QString::fromUtf8("e\xCC\x81");
    // One text is U+00E9, the other "e" followed by U+0301. Neither may be less than the other,
    // which is how a sort or an ordered set recognises equal texts; raw code points would put the
    // "e" first.
    EXPECT_FALSE(codePointLess(composed, decomposed));
    EXPECT_FALSE(codePointLess(decomposed, composed));
}

TEST(CodePointLess, IsCaseSensitive)
{
    // "Z" is 0x5A and "a" is 0x61, so capitals come before small letters here.
    EXPECT_TRUE(codePointLess(QStringLiteral("Zeta"), QStringLiteral("alpha")));
    EXPECT_TRUE(codePointLess(QStringLiteral("a"), QStringLiteral("ab")));
}

// An unpaired surrogate counts as U+FFFD, wherever it stands.
TEST(CodePointLess, ReadsUnpairedSurrogatesAsTheReplacementCharacter)
{
    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDE00));
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString replacement = QString::fromUcs4(U"\uFFFD");
    const QString privateUse = QString::fromUcs4(U"\uE000");
    // U+E000 lies above the surrogates and below U+FFFD, so it tells the two readings apart: by
    // its raw value 0xD83D a lone high surrogate would sort before it, read as U+FFFD it sorts
    // after. emoji.left(1) cuts the pair in half and leaves such a lone surrogate, which is less
    // than the whole emoji because 0xFFFD is below 0x1F600.
    const struct {
        QString a;
        QString b;
        bool less;
    } cases[] = {
        {high, replacement, false},
        {replacement, high, false},
        {low, emoji, true},
        {privateUse, high, true},
        {high, privateUse, false},
        {high + "a", replacement + "b", true},
        {"x" + high, "x" + emoji, true},
        {emoji, emoji.left(1), false},
        {emoji.left(1), emoji, true},
    };
    for (size_t row = 0; row < std::size(cases); ++row)
        EXPECT_EQ(codePointLess(cases[row].a, cases[row].b), cases[row].less) << "row " << row;
}

TEST(LocalizedCaseInsensitiveLess, FollowsTheDefaultLocale)
{
    EXPECT_TRUE(localizedCaseInsensitiveLess(QStringLiteral("apple"), QStringLiteral("Banana")));
    EXPECT_FALSE(localizedCaseInsensitiveLess(QStringLiteral("Banana"), QStringLiteral("apple")));
    // U+00C9 is above "z" by code point; the locale sorts it with "e".
    EXPECT_TRUE(localizedCaseInsensitiveLess(QString::fromUtf8("\xC3\x89mile"), QStringLiteral("zeta")));
    EXPECT_FALSE(localizedCaseInsensitiveLess(QStringLiteral("Apple"), QStringLiteral("apple")));
}

// The row builder sorts by keys: they must order every pair as the
// comparison does, equal texts included.
TEST(LocalizedCaseInsensitiveLess, SortKeysOrderTheSame)
{
    const QStringList names = {QStringLiteral("apple"), QStringLiteral("Banana"), QString::fromUtf8("\xC3\x89mile"),
                               QStringLiteral("zeta"), QStringLiteral("Apple"), QString(), QStringLiteral("app 10"),
                               QStringLiteral("app 9"), QString::fromUtf8("\xC3\xB6l"), QStringLiteral("Zebra")};
    for (const QString &a : names) {
        for (const QString &b : names) {
            const int byKey = localizedCaseInsensitiveSortKey(a).compare(localizedCaseInsensitiveSortKey(b));
            // Both signs are checked, so equal keys are covered too: with byKey at 0, neither text
            // may be less than the other. The loops also pair each name with itself.
            EXPECT_EQ(byKey < 0, localizedCaseInsensitiveLess(a, b)) << a.toStdString() << " / " << b.toStdString();
            EXPECT_EQ(byKey > 0, localizedCaseInsensitiveLess(b, a)) << a.toStdString() << " / " << b.toStdString();
        }
    }
}

TEST(LocalizedCaseInsensitiveLess, FollowsALocaleChange)
{
    // Swedish sorts "ö" after "z"; en_US puts it with "o".
    const QString oUmlaut = QString::fromUtf8("\xC3\xB6l");
    EXPECT_TRUE(localizedCaseInsensitiveLess(oUmlaut, QStringLiteral("zebra")));
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    // The answer is stored and checked only after en_US is back, so a failed check cannot leave
    // Swedish set.
    const bool swedish = localizedCaseInsensitiveLess(oUmlaut, QStringLiteral("zebra"));
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_FALSE(swedish);
}

// Puts the default locale back to the pinned one when the test ends, also
// when an assertion has failed.
struct DefaultLocaleGuard {
    // Sets en_US outright instead of restoring a saved value, so it has to change together with
    // the locale the tests pin.
    ~DefaultLocaleGuard() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
};

// In the given locale, lower must sort strictly before higher; both texts are read as UTF-8.
struct NaturalCase {
    const char *locale;
    const char *lower;
    const char *higher;
};

void PrintTo(const NaturalCase &c, std::ostream *os)
{
    *os << c.locale << ": " << c.lower << " < " << c.higher;
}

class NaturalCompareOrder : public testing::TestWithParam<NaturalCase> {};

TEST_P(NaturalCompareOrder, PutsTheFirstBeforeTheSecond)
{
    DefaultLocaleGuard guard;
    QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale)));
    const QString lower = QString::fromUtf8(GetParam().lower);
    const QString higher = QString::fromUtf8(GetParam().higher);
    EXPECT_LT(naturalCompare(lower, higher), 0);
    // The swapped call must give the opposite sign, so a result that ignores the order of its
    // arguments fails.
    EXPECT_GT(naturalCompare(higher, lower), 0);
}

// Sorting compares keys made once per text; they must order as the
// comparison does, in every locale of the table.
TEST_P(NaturalCompareOrder, SortKeysOrderTheSame)
{
    DefaultLocaleGuard guard;
    // The locale has to be set before either key is made: QCollatorSortKey values are only
    // comparable when they come from the same collation rules.
    QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale)));
    const QCollatorSortKey lower = naturalSortKey(QString::fromUtf8(GetParam().lower));
    const QCollatorSortKey higher = naturalSortKey(QString::fromUtf8(GetParam().higher));
    EXPECT_LT(lower.compare(higher), 0);
    EXPECT_GT(higher.compare(lower), 0);
}

// Digit runs count as numbers: "1.9" comes before "1.10" because 9 is less than 10, though the
// character "9" is above "1". "app 2" and "App 10" add a difference in case that must not outweigh
// the number. An empty text comes first, even before "0". The C and POSIX rows demand the same
// order from locales that bring no language rules of their own.
INSTANTIATE_TEST_SUITE_P(Orders, NaturalCompareOrder,
                         testing::Values(NaturalCase{"en_US", "1.9", "1.10"}, NaturalCase{"en_US", "app 2", "App 10"},
                                         NaturalCase{"en_US", "2.0", "2.0.0"}, NaturalCase{"en_US", "", "a"},
                                         NaturalCase{"en_US", "", "0"}, NaturalCase{"C", "1.9", "1.10"},
                                         NaturalCase{"C", "app 2", "App 10"}, NaturalCase{"C", "2.9", "2.10"},
                                         NaturalCase{"POSIX", "1.9", "1.10"}));

TEST(NaturalCompare, IgnoresLetterCase)
{
    EXPECT_EQ(naturalCompare(QStringLiteral("a"), QStringLiteral("A")), 0);
    EXPECT_EQ(naturalCompare(QStringLiteral("Photos 2"), QStringLiteral("photos 2")), 0);
    // Null strings are valid input and equal to each other, in the comparison and as keys.
    EXPECT_EQ(naturalCompare(QString(), QString()), 0);
    EXPECT_EQ(naturalSortKey(QStringLiteral("Photos 2")).compare(naturalSortKey(QStringLiteral("photos 2"))), 0);
    EXPECT_EQ(naturalSortKey(QString()).compare(naturalSortKey(QString())), 0);
}

TEST(NaturalCompare, FollowsALocaleChange)
{
    DefaultLocaleGuard guard;
    // Swedish sorts "ö" after "z"; en_US puts it with "o".
    const QString oUmlaut = QString::fromUtf8("\xC3\xB6l");
    EXPECT_LT(naturalCompare(oUmlaut, QStringLiteral("zebra")), 0);
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    EXPECT_GT(naturalCompare(oUmlaut, QStringLiteral("zebra")), 0);
    // Going back shows that the order follows each change of locale and not just the first one.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_LT(naturalCompare(oUmlaut, QStringLiteral("zebra")), 0);
}

} // namespace
