/*
 * Checks a label that breaks and cuts a long text to fit its width, yet still hands back the
 * original value. The tests size and show a label, then look at text(), which holds the displayed
 * lines joined by line feeds. The copy tests read the result from the clipboard, which outlives a
 * single test, and the tooltip test reads it from QToolTip. Breaks and the ellipsis belong to the
 * display and must not reach a copy or the tooltip.
 */
#include "line_limited_label.h"

#include "case_name.h"
#include "qt_print.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

const QChar ellipsis(0x2026);

// Joins word0, word1 and so on with single spaces. 60 words make 409 characters, too many for
// three lines at the 200 pixels used below.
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
    // Equality with the unbroken value means that neither a break nor an ellipsis may stay behind
    // from the narrower layout.
    EXPECT_EQ(label.text(), text);
    label.resize(200, 400);
    EXPECT_EQ(label.text().split(u'\n').size(), 3);
}

TEST(LineLimitedLabel, LineFeedsBreakLines)
{
    LineLimitedLabel label(QStringLiteral("one\ntwo\nthree\nfour"), 3);
    showAt(label, 400);
    EXPECT_EQ(label.text(), QStringLiteral("one\ntwo\nthree") + ellipsis);

    // No resize follows, so setFullText itself has to lay the text out again and drop the
    // ellipsis.
    label.setFullText(QStringLiteral("one\ntwo"));
    EXPECT_EQ(label.text(), QStringLiteral("one\ntwo"));
}

TEST(LineLimitedLabel, ShortTextIsUnchanged)
{
    // Tags and the ampersand have to come out as typed, neither interpreted as markup nor
    // swallowed.
    LineLimitedLabel label(QStringLiteral("<b>short</b> & sweet"), 3);
    showAt(label, 400);
    EXPECT_EQ(label.text(), QStringLiteral("<b>short</b> & sweet"));
}

// The ways a user copies what they selected.
enum class CopyBy { keys, menu };

void PrintTo(CopyBy by, std::ostream *os)
{
    *os << (by == CopyBy::keys ? "Ctrl+C" : "menu");
}

void copySelection(LineLimitedLabel &label, CopyBy by)
{
    if (by == CopyBy::keys) {
        QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
        return;
    }
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
    // sendEvent has to return with the menu still there as a child of the label. A menu run with
    // exec() would block here.
    QCoreApplication::sendEvent(&label, &event);
    auto *menu = label.findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    // value(0) gives null for a menu without actions, which the next check reports. Copy is
    // expected to be the first action.
    QAction *copy = menu->actions().value(0);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    menu->close();
}

struct CopyCase {
    std::string name;
    QString value;
    // 0 sets no limit: the text is broken into lines but not cut.
    int maxLines;
    int width;
};

void PrintTo(const CopyCase &c, std::ostream *os)
{
    *os << c.name;
}

class LineLimitedLabelCopy : public testing::TestWithParam<std::tuple<CopyCase, CopyBy>>
{
};

TEST_P(LineLimitedLabelCopy, SelectAllCopiesTheValueItself)
{
    const auto &[c, by] = GetParam();
    LineLimitedLabel label(c.value, c.maxLines);
    showAt(label, c.width);
    ASSERT_NE(label.text(), c.value) << "shown with breaks";
    // Both ways of copying run on the same values, so a value left from an earlier case could pass
    // for a fresh copy.
    QGuiApplication::clipboard()->clear();

    QTest::keyClick(&label, Qt::Key_A, Qt::ControlModifier);
    // The selection spans what is displayed, breaks and ellipsis included. The copy must
    // nevertheless be the whole value, with the part that was cut off.
    ASSERT_EQ(label.selectedText().size(), label.text().size());
    copySelection(label, by);

    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.value);
}

// Four values and two ways of copying make eight tests. The third value has leading, trailing and
// repeated spaces beside a real line feed, and each of them has to survive the copy.
INSTANTIATE_TEST_SUITE_P(
    Values, LineLimitedLabelCopy,
    testing::Combine(
        testing::Values(
            CopyCase{"identifier", QStringLiteral("com.example.averyveryverylongcompanyname.weather"), 0, 120},
            CopyCase{"path cut to three lines",
                     QStringLiteral("/private/var/mobile/Containers/Data/Application/"
                                    "1F2E3D4C-5B6A-4789-8A9B-0C1D2E3F4A5B/Library/Caches/"
                                    "com.example.averyveryverylongcompanyname.weather/fsCachedData/"
                                    "0A1B2C3D-4E5F-4678-9ABC-DEF012345678"),
                     3, 160},
            CopyCase{"words, line feeds and spaces", QStringLiteral("  one  two three\nfour   five six seven  "), 0, 60},
            CopyCase{"words cut", manyWords(40), 2, 150}),
        testing::Values(CopyBy::keys, CopyBy::menu)),
    [](const auto &info) {
        // The names hold spaces, which gtest does not accept in a test name, so they pass through
        // caseName. The suffix tells the two copies of one value apart.
        return caseName(std::get<0>(info.param).name + (std::get<1>(info.param) == CopyBy::keys ? " keys" : " menu"),
                        info.index);
    });

TEST(LineLimitedLabel, APartCopiesThatPartOfTheValue)
{
    const QString value = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
    LineLimitedLabel label(value, 0);
    showAt(label, 90);
    const QStringList lines = label.text().split(u'\n');
    ASSERT_GE(lines.size(), 3);

    // From the second character of the first line to the second character of
    // the second: the break is the space it took the place of.
    label.setSelection(1, int(lines[0].size()) + 2);
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), value.mid(1, lines[0].size() + 1 + 1));

    // The whole second line, without the breaks around it.
    label.setSelection(int(lines[0].size()) + 1, int(lines[1].size()));
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines[1]);
}

TEST(LineLimitedLabel, ACutValueShowsItsWholeTextAsTooltip)
{
    const QString value = manyWords(60);
    const auto tooltipOf = [](LineLimitedLabel &label) {
        // An ignored event shows no tooltip.
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(&label, &event);
        // QToolTip::text() is read only for an accepted event, so a tip left from an earlier call
        // does not count as this label's.
        const QString shown = event.isAccepted() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return shown;
    };

    LineLimitedLabel cut(value, 3);
    showAt(cut, 200);
    ASSERT_TRUE(cut.text().endsWith(ellipsis));
    EXPECT_EQ(tooltipOf(cut), escapeTooltip(value));

    LineLimitedLabel whole(value, 0);
    showAt(whole, 200);
    EXPECT_EQ(tooltipOf(whole), QString()) << "nothing hidden, nothing to show";

    // A tooltip of the label's own (a row's help) is the one shown.
    cut.setToolTip(escapeTooltip(QStringLiteral("Where its icon is on the Home Screen")));
    EXPECT_EQ(tooltipOf(cut), cut.toolTip());
}

} // namespace
} // namespace brindlecap::test
