/*
 * Drives a DisclosureSection through its toggle button and through setExpanded, and checks that
 * the state, the content's visibility, the arrow and the signal agree. A second test compares one
 * pixel at the left edge of the drawn button without and with keyboard focus. Both show the
 * section first, because isVisible and focus depend on a shown window.
 */
#include "disclosure_section.h"

#include "spin_until.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

TEST(DisclosureSection, StartsCollapsedAndTogglesItsContent)
{
    auto *content = new QWidget;
    DisclosureSection section(QStringLiteral("Notes & more"), content);
    section.show();
    QSignalSpy changes(&section, &DisclosureSection::expandedChanged);

    EXPECT_FALSE(section.isExpanded());
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(section.toggle()->arrowType(), Qt::RightArrow);
    // A button reads a single & as a mnemonic marker, so the title's ampersand is doubled to be
    // drawn as one.
    EXPECT_EQ(section.toggle()->text(), QStringLiteral("Notes && more"));

    section.toggle()->click();
    EXPECT_TRUE(section.isExpanded());
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(section.toggle()->arrowType(), Qt::DownArrow);

    section.setExpanded(false);
    EXPECT_FALSE(content->isVisible());
    section.setExpanded(false);
    // The repeated setExpanded(false) changes nothing and must not signal: two entries remain,
    // true from the click and false from the first collapse.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].toBool(), true);
    EXPECT_EQ(changes[1][0].toBool(), false);
}

// Drawn without a button's frame, the title still shows the keyboard where
// it is.
TEST(DisclosureSection, MarksTheKeyboardFocus)
{
    DisclosureSection section(QStringLiteral("Notes"), new QWidget);
    section.show();
    section.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&section));
    QToolButton *toggle = section.toggle();
    const QColor highlight = toggle->palette().color(QPalette::Highlight);
    const auto leftEdge = [toggle] {
        const QImage image = toggle->grab().toImage();
        return image.pixelColor(0, image.height() / 2);
    };
    // The window gave its only stop the focus.
    toggle->clearFocus();
    ASSERT_TRUE(spinUntil([toggle] { return !toggle->hasFocus(); }));
    EXPECT_NE(leftEdge(), highlight);

    toggle->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([toggle] { return toggle->hasFocus(); }));
    EXPECT_EQ(leftEdge(), highlight);
}

} // namespace
} // namespace brindlecap::test
