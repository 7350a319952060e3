#include "line_limited_label.h"

#include "qt_print.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

const QChar ellipsis(0x2026);

QString manyWords(int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(QStringLiteral("word%1").arg(i));
    return words.join(u' ');
}

// Shown at a fixed width, so that the resize runs before the checks.
void showAt(LineLimitedLabel &label, int width)
{
    label.resize(width, 400);
    label.show();
}

TEST(LineLimitedLabel, CutsLongTextToItsLinesAtTheCurrentWidth)
{
    const QString text = manyWords(60);
    LineLimitedLabel label(text, 3);
    showAt(label, 200);

    const QStringList lines = label.text().split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.last().endsWith(ellipsis));
    EXPECT_TRUE(text.startsWith(lines.first()));
    EXPECT_EQ(label.fullText(), text);
    const QFontMetrics metrics(label.font());
    for (const QString &line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), label.contentsRect().width()) << line.toStdString();
    // The grid asks the label's height for its width: three lines, not ten.
    EXPECT_LE(label.heightForWidth(200), 3 * metrics.lineSpacing() + 4);
    EXPECT_TRUE(label.textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);

    // Wider, more of it fits; narrower again, it is cut again.
    label.resize(4000, 400);
    EXPECT_EQ(label.text(), text);
    label.resize(200, 400);
    EXPECT_EQ(label.text().split(u'\n').size(), 3);
}

TEST(LineLimitedLabel, LineFeedsBreakLines)
{
    LineLimitedLabel label(QStringLiteral("one\ntwo\nthree\nfour"), 3);
    showAt(label, 400);
    EXPECT_EQ(label.text(), QStringLiteral("one\ntwo\nthree") + ellipsis);

    label.setFullText(QStringLiteral("one\ntwo"));
    EXPECT_EQ(label.text(), QStringLiteral("one\ntwo"));
}

TEST(LineLimitedLabel, ShortTextIsUnchanged)
{
    LineLimitedLabel label(QStringLiteral("<b>short</b> & sweet"), 3);
    showAt(label, 400);
    EXPECT_EQ(label.text(), QStringLiteral("<b>short</b> & sweet"));
}

} // namespace
} // namespace brindlecap::test
