/*
 * Drives the row of status pills with mouse, wheel and key events, and compares its pills, counts,
 * arrows and scroll position with the app state. Tests that depend on geometry give the row a
 * width, show it and wait for the window, because scroll ranges and visibility mean nothing before
 * layout. The helpers in the middle judge which pills show whole, and TabWalk places the row
 * between two buttons for the keyboard test. State changes go through the fixture, so the row has
 * to follow them by itself.
 */
#include "case_name.h"
#include "row_fixtures.h"
#include "spin_until.h"
#include "status_tabs.h"
#include "tab_pill.h"
#include "view_checks.h"
#include "view_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

struct PillCase {
    QString title;
    // Empty for a pill without a dot, which is the case for All.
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
    // Both lists are read with the same index below, so a difference in length has to end the test
    // here.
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
    // Proves that the search really hides all the rows; without this, equal counts would not show
    // that the search is ignored.
    ASSERT_TRUE(fx.state().visibleRows().isEmpty());

    StatusTabs tabs(fx.env());
    for (const TabPill *pill : tabs.pills()) {
        SCOPED_TRACE(pill->text().toStdString());
        EXPECT_EQ(pill->count(), fx.state().rowCount(pill->tab()));
    }
    // Comparing with rowCount() would also pass if both sides were 0, so two tabs must have
    // something to count.
    EXPECT_GT(tabs.pill(AppTab::all())->count(), 0);
    EXPECT_GT(tabs.pill(AppTab::system())->count(), 0);
}

TEST(StatusTabs, LargeCountsAreGrouped)
{
    ViewFixture fx;
    fx.showCatalogue();
    // Built before the rows are replaced, so the 1234 can only arrive through an update, and it
    // must be there as soon as setRows() returns.
    StatusTabs tabs(fx.env());
    QList<AppRow> rows;
    for (int i = 0; i < 1234; ++i)
        rows.append(rowOf(storeApp(QStringLiteral("com.example.app%1").arg(i))));
    internals(fx.state()).setRows(rows);

    EXPECT_EQ(tabs.pill(AppTab::all())->count(), 1234);
    EXPECT_EQ(tabs.pill(AppTab::all())->countText(), QStringLiteral("1,234"));
    // The new rows are all store apps, so System drops to zero, and it shows "0" and not an empty
    // text.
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

    // Returns a list so that two marked pills, or none, fail as clearly as the wrong one.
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
    // A second click must not switch the tab off, as a plain checkable button would.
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
    // Without overflow there would be nothing to scroll. The bar has a range but stays hidden, so
    // the wheel, the arrows and the focus have to move it.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_FALSE(bar->isVisible());
    ASSERT_EQ(bar->value(), 0);

    const QPointF at(50, tabs.height() / 2.0);
    // One notch of an ordinary mouse wheel: an angle of -120 on the vertical axis and no pixel
    // delta. The row has to turn it into sideways movement.
    QWheelEvent down(at, tabs.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // Sent to the viewport, where a scroll area receives its wheel events. The call is
    // synchronous, so the value can be checked right after it.
    QCoreApplication::sendEvent(tabs.viewport(), &down);
    EXPECT_GT(bar->value(), 0);

    // Choosing a tab elsewhere brings its pill into view.
    fx.state().setTab(AppTab::notOnHomeScreen());
    // Exactly the maximum and not just a visible pill: the last one brings the end of the row with
    // it, as the first one brings the start.
    EXPECT_EQ(bar->value(), bar->maximum());
    fx.state().setTab(AppTab::all());
    EXPECT_EQ(bar->value(), 0);
}

// Whether the whole pill shows between the row's ends (and its arrows).
bool wholeInView(const StatusTabs &tabs, const TabPill *pill)
{
    // Mapped into the viewport's coordinates, which take in the scroll position and leave out the
    // arrows beside it. A pill cut off by a single pixel is not contained.
    const QRect place(pill->mapTo(tabs.viewport(), QPoint(0, 0)), pill->size());
    return tabs.viewport()->rect().contains(place);
}

QStringList pillsInView(const StatusTabs &tabs)
{
    QStringList shown;
    for (const TabPill *pill : tabs.pills()) {
        if (wholeInView(tabs, pill))
            shown.append(pill->text());
    }
    return shown;
}

// The width at which the pills just fit without arrows. It grows with the counts, so ask for it
// again after the rows change.
int naturalWidth(const StatusTabs &tabs)
{
    return tabs.widget()->minimumSizeHint().width();
}

TEST(StatusTabs, ArrowsShowOnlyWhenThePillsDoNotFit)
{
    ViewFixture fx;
    fx.showCatalogue();
    StatusTabs tabs(fx.env());
    tabs.resize(naturalWidth(tabs), tabs.height());
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    EXPECT_FALSE(tabs.backArrow()->isVisible());
    EXPECT_FALSE(tabs.forwardArrow()->isVisible());
    EXPECT_EQ(pillsInView(tabs).size(), tabs.pills().size());

    // One pixel short is the exact limit. Both arrows appear together, and the one with nothing on
    // its side is disabled instead of hidden.
    tabs.resize(naturalWidth(tabs) - 1, tabs.height());
    EXPECT_TRUE(tabs.backArrow()->isVisible());
    EXPECT_TRUE(tabs.forwardArrow()->isVisible());
    EXPECT_FALSE(tabs.backArrow()->isEnabled());
    EXPECT_TRUE(tabs.forwardArrow()->isEnabled());
    // The arrows sit at the ends, beside the pills, not over them.
    EXPECT_LE(tabs.backArrow()->geometry().right(), tabs.viewport()->geometry().left());
    EXPECT_GE(tabs.forwardArrow()->geometry().left(), tabs.viewport()->geometry().right());
    // The arrows take their room from the viewport, so being one pixel short costs at least one
    // whole pill.
    EXPECT_LT(pillsInView(tabs).size(), tabs.pills().size());

    // A larger count that no longer fits brings the arrows too.
    tabs.resize(naturalWidth(tabs), tabs.height());
    // The row must be back to fitting, or the arrows seen later would say nothing about the larger
    // count.
    ASSERT_FALSE(tabs.forwardArrow()->isVisible());
    QList<AppRow> rows;
    // The count becomes five digits long, which widens the All pill while the row keeps its size.
    for (int i = 0; i < 12345; ++i)
        rows.append(rowOf(storeApp(QStringLiteral("com.example.app%1").arg(i))));
    internals(fx.state()).setRows(rows);
    // A changed size hint reaches the layout through a posted event, so this has to wait, unlike
    // the resize above.
    EXPECT_TRUE(spinUntil([&] { return tabs.forwardArrow()->isVisible(); }));
}

// Each press of an arrow shows the next pill that was hidden on its side,
// until the end of the row.
TEST(StatusTabs, TheArrowsWalkThePillsToEachEnd)
{
    ViewFixture fx;
    fx.showCatalogue();
    StatusTabs tabs(fx.env());
    tabs.resize(360, tabs.height());
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    const QStringList first = pillsInView(tabs);
    // value(0) gives an empty string for an empty list, so a row without whole pills fails here
    // and does not crash.
    ASSERT_EQ(first.value(0), QStringLiteral("All"));

    QStringList seen = first;
    // The limit of 20 presses keeps a broken arrow from looping for ever. The checks after the
    // loop tell whether it ended because the arrow was disabled.
    for (int press = 0; press < 20 && tabs.forwardArrow()->isEnabled(); ++press) {
        // The first pill after those in view that does not show whole.
        const QStringList before = pillsInView(tabs);
        // Finds the last whole pill by its title. If the pills at 0 to 2 show whole, last is 2 and
        // the press must bring the pill at 3 fully into view.
        qsizetype last = 0;
        while (last < tabs.pills().size() && tabs.pills()[last]->text() != before.last())
            ++last;
        // An enabled arrow promises another pill on its side; this also keeps the next index
        // within the list.
        ASSERT_LT(last + 1, tabs.pills().size());
        const TabPill *next = tabs.pills()[last + 1];
        QTest::mouseClick(tabs.forwardArrow(), Qt::LeftButton);
        EXPECT_TRUE(wholeInView(tabs, next)) << next->text().toStdString();
        // Titles are added in the order in which they first appear, so the later comparison with
        // all pills catches both a skipped pill and a wrong order.
        for (const QString &title : pillsInView(tabs)) {
            if (!seen.contains(title))
                seen.append(title);
        }
    }
    EXPECT_FALSE(tabs.forwardArrow()->isEnabled());
    EXPECT_TRUE(tabs.backArrow()->isEnabled());
    EXPECT_EQ(pillsInView(tabs).last(), QStringLiteral("Not on Home Screen"));
    QStringList all;
    for (const TabPill *pill : tabs.pills())
        all.append(pill->text());
    EXPECT_EQ(seen, all) << "every pill showed whole on the way";

    for (int press = 0; press < 20 && tabs.backArrow()->isEnabled(); ++press)
        QTest::mouseClick(tabs.backArrow(), Qt::LeftButton);
    // Walking back must end on the same pills as at the start, with no offset left over from the
    // steps between.
    EXPECT_EQ(pillsInView(tabs), first);
    EXPECT_EQ(tabs.horizontalScrollBar()->value(), 0);
}

// The row between two other stops of a window, narrower than its pills.
struct TabWalk {
    // Declared before the window so that it is destroyed after it; the row inside the window uses
    // this fixture's environment.
    ViewFixture fx;
    QWidget window;
    // Its parent is the window, so the window has to stay declared above it. The window also
    // deletes the buttons and the row, and the pointers here own nothing.
    QPushButton *before = new QPushButton(QStringLiteral("before"), &window);
    StatusTabs *tabs = nullptr;
    QPushButton *after = nullptr;

    TabWalk()
    {
        fx.showCatalogue();
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(before);
        // Created after the first button and before the last one, because the Tab order follows
        // the order of creation.
        tabs = new StatusTabs(fx.env(), &window);
        // Fixed so that the layout cannot widen the row until all its pills fit.
        tabs->setFixedWidth(360);
        layout->addWidget(tabs);
        after = new QPushButton(QStringLiteral("after"), &window);
        layout->addWidget(after);
    }

    // Sends the key to whatever has the focus and returns where the focus went. The window must be
    // active first, since focusWidget() is null otherwise. Backtab goes with Shift, as a keyboard
    // would send it.
    QWidget *press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        return QApplication::focusWidget();
    }
};

TEST(StatusTabs, TabBringsEachPillIntoViewAndLeavingShowsTheCurrentOne)
{
    TabWalk walk;
    // Set before the window is shown, so the check on the Stale pill below also covers the first
    // scroll position.
    walk.fx.state().setTab(AppTab::status(Staleness::stale));
    showAndActivate(walk.window);
    StatusTabs &tabs = *walk.tabs;
    const TabPill *stale = tabs.pill(AppTab::status(Staleness::stale));
    ASSERT_TRUE(wholeInView(tabs, stale));

    walk.before->setFocus(Qt::TabFocusReason);
    // Focus can arrive after setFocus() returns, and the first Tab press has to start from this
    // button.
    ASSERT_TRUE(spinUntil([&] { return walk.before->hasFocus(); }));
    for (const TabPill *pill : tabs.pills()) {
        // Every pill is a stop of its own. A wrong stop ends the test, since all later presses
        // would start from the wrong place.
        ASSERT_EQ(walk.press(Qt::Key_Tab), pill);
        EXPECT_TRUE(wholeInView(tabs, pill)) << pill->text().toStdString();
    }
    // Moving the focus has scrolled to the last pill and left Stale out of view, so the next check
    // shows a real scroll back. The focus alone has not changed the tab, as Stale is still the one
    // that returns.
    ASSERT_FALSE(wholeInView(tabs, stale));
    EXPECT_EQ(walk.press(Qt::Key_Tab), walk.after);
    EXPECT_TRUE(wholeInView(tabs, stale)) << pillsInView(tabs).join(u'|').toStdString();

    // Back in from the far side: the last pill, then out again before it.
    EXPECT_EQ(walk.press(Qt::Key_Backtab), tabs.pills().last());
    EXPECT_TRUE(wholeInView(tabs, tabs.pills().last()));
    // The last pill has just been checked, so this starts one before it: with nine pills, from
    // index 7 down to 0.
    for (qsizetype i = tabs.pills().size() - 2; i >= 0; --i)
        ASSERT_EQ(walk.press(Qt::Key_Backtab), tabs.pills()[i]);
    EXPECT_EQ(walk.press(Qt::Key_Backtab), walk.before);
    EXPECT_TRUE(wholeInView(tabs, stale));
}

TEST(StatusTabs, AnotherDeviceShowsTheCurrentPill)
{
    ViewFixture fx;
    fx.setExtras(true);
    fx.showCatalogue();
    StatusTabs tabs(fx.env());
    tabs.resize(360, tabs.height());
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    // Scrolls to the far end first, so that All, the current tab from the start, is out of view
    // before the device changes.
    for (int press = 0; press < 20 && tabs.forwardArrow()->isEnabled(); ++press)
        QTest::mouseClick(tabs.forwardArrow(), Qt::LeftButton);
    ASSERT_FALSE(wholeInView(tabs, tabs.pill(AppTab::all())));

    fx.state().setSelectedDeviceID(devices::adasIPad);
    // Switching devices takes a while to finish; after it the row must show the current pill and
    // not keep the old scroll position.
    fx.settle();
    EXPECT_TRUE(wholeInView(tabs, tabs.pill(AppTab::all()))) << pillsInView(tabs).join(u'|').toStdString();
}

} // namespace
