#include "disclosure_section.h"

#include <QSignalSpy>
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
    EXPECT_EQ(section.toggle()->text(), QStringLiteral("Notes && more"));

    section.toggle()->click();
    EXPECT_TRUE(section.isExpanded());
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(section.toggle()->arrowType(), Qt::DownArrow);

    section.setExpanded(false);
    EXPECT_FALSE(content->isVisible());
    section.setExpanded(false);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].toBool(), true);
    EXPECT_EQ(changes[1][0].toBool(), false);
}

} // namespace
} // namespace brindlecap::test
