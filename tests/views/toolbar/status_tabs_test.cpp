#include "case_name.h"
#include "row_fixtures.h"
#include "spin_until.h"
#include "status_tabs.h"
#include "tab_pill.h"
#include "view_checks.h"
#include "view_fixture.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

struct PillCase {
    QString title;
    std::optional<NamedColor> dot;
    QString help;
};

TEST(StatusTabs, PillsInTheirOrderWithDotAndHelp)
{
    const QList<PillCase> expected{
        {QStringLiteral("All"), std::nullopt, QStringLiteral("Every app that is not part of iOS")},
        {QStringLiteral("Up to date"), NamedColor::green, QStringLiteral("Apps whose status is “Up to date”")},
        {QStringLiteral("Update available"), NamedColor::blue,
         QStringLiteral("Apps whose status is \u201CUpdate available\u201D")},
        {QStringLiteral("System"), NamedColor::gray, QStringLiteral("iOS's own apps; they cannot be deleted")},
        {QStringLiteral("Offloaded"), NamedColor::purple, QStringLiteral("Apps whose status is \u201COffloaded\u201D")},
        {QStringLiteral("Stale"), NamedColor::yellow, QStringLiteral("Apps whose status is \u201CStale\u201D")},
        {QStringLiteral("Abandoned"), NamedColor::orange, QStringLiteral("Apps whose status is \u201CAbandoned\u201D")},
        {QStringLiteral("Not on App Store"), NamedColor::red,
         QStringLiteral("Apps whose status is \u201CNot on App Store\u201D")},
        {QStringLiteral("Not on Home Screen"), NamedColor::teal,
         QStringLiteral("Installed apps removed from the Home Screen; they are in the App Library only")},
    };
    const QList<AppTab> order = StatusTabs::pillOrder();
    ASSERT_EQ(order.size(), expected.size());
    for (qsizetype i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(expected[i].title.toStdString());
        EXPECT_EQ(order[i].title(), expected[i].title);
        EXPECT_EQ(TabPill::dotColor(order[i]), expected[i].dot);
        EXPECT_EQ(TabPill::helpText(order[i]), expected[i].help);
    }

    ViewFixture fx;
    StatusTabs tabs(fx.env());
    ASSERT_EQ(tabs.pills().size(), order.size());
    for (qsizetype i = 0; i < order.size(); ++i) {
        EXPECT_EQ(tabs.pills()[i]->tab(), order[i]);
        EXPECT_EQ(tabs.pills()[i]->text(), expected[i].title);
        EXPECT_EQ(tabs.pills()[i]->toolTip(), expected[i].help);
    }
}

TEST(StatusTabs, CountsIgnoreTheSearch)
{
    ViewFixture fx;
    fx.showCatalogue();
    fx.state().setSearchText(QStringLiteral("no app is called this"));
    ASSERT_TRUE(fx.state().visibleRows().isEmpty());

    StatusTabs tabs(fx.env());
    for (const TabPill *pill : tabs.pills()) {
        SCOPED_TRACE(pill->text().toStdString());
        EXPECT_EQ(pill->count(), fx.state().rowCount(pill->tab()));
    }
    EXPECT_GT(tabs.pill(AppTab::all())->count(), 0);
    EXPECT_GT(tabs.pill(AppTab::system())->count(), 0);
}

TEST(StatusTabs, LargeCountsAreGrouped)
{
    ViewFixture fx;
    fx.showCatalogue();
    StatusTabs tabs(fx.env());
    QList<AppRow> rows;
    for (int i = 0; i < 1234; ++i)
        rows.append(rowOf(storeApp(QStringLiteral("com.example.app%1").arg(i))));
    internals(fx.state()).setRows(rows);

    EXPECT_EQ(tabs.pill(AppTab::all())->count(), 1234);
    EXPECT_EQ(tabs.pill(AppTab::all())->countText(), QStringLiteral("1,234"));
    EXPECT_EQ(tabs.pill(AppTab::system())->countText(), QStringLiteral("0"));
}

TEST(StatusTabs, MarksTheCurrentTabAndSelectsOnClick)
{
    ViewFixture fx;
    fx.showCatalogue();
    StatusTabs tabs(fx.env());
    tabs.resize(1400, tabs.height());
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));

    const auto selected = [&tabs] {
        QStringList names;
        for (const TabPill *pill : tabs.pills()) {
            if (pill->property("selected").toBool())
                names.append(pill->text());
        }
        return names;
    };
    EXPECT_EQ(selected(), QStringList{QStringLiteral("All")});

    TabPill *stale = tabs.pill(AppTab::status(Staleness::stale));
    QTest::mouseClick(stale, Qt::LeftButton, {}, stale->rect().center());
    EXPECT_EQ(fx.state().tab(), AppTab::status(Staleness::stale));
    EXPECT_EQ(selected(), QStringList{QStringLiteral("Stale")});

    // Anywhere inside the capsule, also on the current tab.
    QTest::mouseClick(stale, Qt::LeftButton, {}, QPoint(2, stale->height() / 2));
    EXPECT_EQ(fx.state().tab(), AppTab::status(Staleness::stale));
    EXPECT_EQ(selected(), QStringList{QStringLiteral("Stale")});
}

TEST(StatusTabs, ScrollsSidewaysWhenNarrow)
{
    ViewFixture fx;
    fx.showCatalogue();
    StatusTabs tabs(fx.env());
    tabs.resize(300, tabs.height());
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    QScrollBar *bar = tabs.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_FALSE(bar->isVisible());
    ASSERT_EQ(bar->value(), 0);

    const QPointF at(50, tabs.height() / 2.0);
    QWheelEvent down(at, tabs.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(tabs.viewport(), &down);
    EXPECT_GT(bar->value(), 0);

    // Choosing a tab elsewhere brings its pill into view.
    fx.state().setTab(AppTab::notOnHomeScreen());
    EXPECT_EQ(bar->value(), bar->maximum());
    fx.state().setTab(AppTab::all());
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
