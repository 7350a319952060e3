/*
 * Checks the helpers that show outside text literally: tooltips, texts with mnemonics, and labels.
 * The escape functions are tested as round trips, comparing what Qt would display with the
 * original text, and raw text is passed as well to show that escaping makes a difference.
 */
#include "plain_label.h"

#include "qt_print.h"
#include "view_checks.h"

#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

TEST(EscapeTooltip, AnEmptyTextMeansNoTooltip)
{
    EXPECT_EQ(escapeTooltip(QString()), QString());
    EXPECT_EQ(escapeTooltip(QStringLiteral("")), QString());
}

TEST(EscapeTooltip, ShowsMarkupAndLineBreaksAsWritten)
{
    for (const QString &text : {QStringLiteral("<b>X</b> & Co"), QStringLiteral("a\nb"), QStringLiteral("plain")}) {
        EXPECT_EQ(shownTooltip(escapeTooltip(text)), text);
    }
    // Without escaping, the markup would be rendered away.
    EXPECT_EQ(shownTooltip(QStringLiteral("<b>X</b> & Co")), QStringLiteral("X & Co"));
}

TEST(EscapeMnemonic, KeepsEveryAmpersandVisible)
{
    // A doubled ampersand is displayed as a single one, so escaping has to double each of them,
    // including those in a row.
    EXPECT_EQ(shownText(escapeMnemonic(QStringLiteral("A & B"))), QStringLiteral("A & B"));
    EXPECT_EQ(shownText(escapeMnemonic(QStringLiteral("&&&"))), QStringLiteral("&&&"));
    EXPECT_EQ(shownText(QStringLiteral("A & B")), QStringLiteral("A  B")) << "a bare & marks a mnemonic";
}

TEST(PlainLabel, NeverRendersMarkup)
{
    QWidget parent;
    auto *layout = new QVBoxLayout(&parent);
    layout->addWidget(new PlainLabel(QStringLiteral("<b>MobileDevice</b>")));
    // Text set after construction must stay plain as well, not only text given to the constructor.
    auto *later = new PlainLabel;
    later->setText(QStringLiteral("<i>x</i>"));
    layout->addWidget(later);
    expectPlainLabels(&parent);
}

// Tests the check itself: a QLabel defaults to automatic format detection, so expectPlainLabels
// must report it. The macro passes only if exactly one nonfatal failure with this text occurs.
TEST(PlainLabel, TheCheckFindsAnAutoTextLabel)
{
    QWidget parent;
    new QLabel(QStringLiteral("<b>rich</b>"), &parent);
    EXPECT_NONFATAL_FAILURE(expectPlainLabels(&parent), "may render its text as HTML");
}

} // namespace
} // namespace brindlecap::test
