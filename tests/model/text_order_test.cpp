/*
 * Pins down two string orderings: one by code point that treats canonically equivalent text as
 * equal, and one that ignores case and follows the default QLocale. The locale-aware tests expect
 * en_US rules on entry.
 */
#include "text_order.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace brindlecap;

namespace {

TEST(CodePointLess, ComparesCodePointsNotUtf16Units)
{
    // U+1F600 is stored as the surrogates D83D DE00, and D83D is below FFFD, so comparing UTF-16
    // units would put the emoji first.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString replacement = QString::fromUcs4(U"\uFFFD");
    EXPECT_TRUE(codePointLess(replacement, emoji));
    EXPECT_FALSE(codePointLess(emoji, replacement));
}

TEST(CodePointLess, EqualCanonicalFormsAreEqual)
{
    // Both strings show é, once as U+00E9 and once as e followed by the combining accent U+0301.
    const QString composed = QString::fromUtf8("\xC3\xA9");
    const QString decomposed = QString::fromUtf8("e\xCC\x81");
    EXPECT_FALSE(codePointLess(composed, decomposed));
    EXPECT_FALSE(codePointLess(decomposed, composed));
}

TEST(CodePointLess, IsCaseSensitive)
{
    EXPECT_TRUE(codePointLess(QStringLiteral("Zeta"), QStringLiteral("alpha")));
    EXPECT_TRUE(codePointLess(QStringLiteral("a"), QStringLiteral("ab")));
}

TEST(LocalizedCaseInsensitiveLess, FollowsTheDefaultLocale)
{
    EXPECT_TRUE(localizedCaseInsensitiveLess(QStringLiteral("apple"), QStringLiteral("Banana")));
    EXPECT_FALSE(localizedCaseInsensitiveLess(QStringLiteral("Banana"), QStringLiteral("apple")));
    EXPECT_TRUE(localizedCaseInsensitiveLess(QString::fromUtf8("\xC3\x89mile"), QStringLiteral("zeta")));
    EXPECT_FALSE(localizedCaseInsensitiveLess(QStringLiteral("Apple"), QStringLiteral("apple")));
}

TEST(LocalizedCaseInsensitiveLess, FollowsALocaleChange)
{
    // Swedish sorts "ö" after "z"; en_US puts it with "o".
    const QString oUmlaut = QString::fromUtf8("\xC3\xB6l");
    EXPECT_TRUE(localizedCaseInsensitiveLess(oUmlaut, QStringLiteral("zebra")));
    // The default locale is shared by the whole process, so the answer is saved and en_US restored
    // before the check.
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    const bool swedish = localizedCaseInsensitiveLess(oUmlaut, QStringLiteral("zebra"));
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_FALSE(swedish);
}

} // namespace
