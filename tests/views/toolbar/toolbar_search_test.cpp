#include "case_name.h"
#include "spin_until.h"
#include "toolbar_search.h"
#include "view_checks.h"
#include "view_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// A window with the search in a toolbar and one more field to move the
// focus to, as the table takes it in the real window.
class ToolbarSearchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        toolBar = new QToolBar;
        search.addTo(toolBar);
        layout->addWidget(toolBar);
        other = new QLineEdit;
        other->setObjectName(QStringLiteral("other"));
        layout->addWidget(other);
        QObject::connect(&fx.state(), &AppState::searchTextChanged, [this] { texts.append(fx.state().searchText()); });
        window.resize(500, 120);
        showAndActivate(window);
        other->setFocus(Qt::OtherFocusReason);
    }

    bool collapsed() const
    {
        return search.searchAction()->isVisible() && !search.fieldAction()->isVisible() && !search.isExpanded();
    }
    bool expanded() const
    {
        return !search.searchAction()->isVisible() && search.fieldAction()->isVisible() && search.isExpanded();
    }

    void pressCtrlF(QWidget *target) { QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier); }

    ViewFixture fx;
    QWidget window;
    ToolbarSearch search{fx.env(), QStringLiteral("Name or bundle ID")};
    QToolBar *toolBar = nullptr;
    QLineEdit *other = nullptr;
    QStringList texts;
};

TEST_F(ToolbarSearchTest, OpensTypesClosesAndKeepsATypedSearch)
{
    QLineEdit *field = search.field();
    ASSERT_TRUE(collapsed());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Name or bundle ID"));
    EXPECT_EQ(field->width(), 220);

    // Ctrl+F opens the field, which takes the focus one turn later.
    pressCtrlF(other);
    EXPECT_TRUE(expanded());
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));

    // Every keystroke filters.
    QTest::keyClicks(field, QStringLiteral("ma"));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("m"), QStringLiteral("ma")}));

    // The state echoes each keystroke back; an equal text must not move
    // the cursor to the end.
    field->setCursorPosition(1);
    QTest::keyClick(field, Qt::Key_X);
    EXPECT_EQ(fx.state().searchText(), QStringLiteral("mxa"));
    EXPECT_EQ(field->cursorPosition(), 2);

    // Escape clears and closes in one step.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(fx.state().searchText(), QString());
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(collapsed());

    // Opened and left empty: the field closes when the focus moves on.
    other->setFocus(Qt::OtherFocusReason);
    pressCtrlF(other);
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(collapsed());

    // Left with text: it stays open, and Ctrl+F does nothing more.
    pressCtrlF(other);
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, QStringLiteral("q"));
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(expanded());
    EXPECT_EQ(field->text(), QStringLiteral("q"));
    pressCtrlF(other);
    flushQueuedEvents();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_TRUE(expanded());
    EXPECT_EQ(fx.state().searchText(), QStringLiteral("q"));

    // Return with an empty field closes it too.
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(expanded());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(collapsed());
}

// The field closes from the keyboard while a button that acts follows it in
// the toolbar, as "Delete app" does in the window.
struct ClosingCase {
    std::string name;
    Qt::Key key;
    bool withTarget;
};

void PrintTo(const ClosingCase &c, std::ostream *os)
{
    *os << c.name;
}

class ToolbarSearchClosing : public ToolbarSearchTest, public testing::WithParamInterface<ClosingCase>
{
};

TEST_P(ToolbarSearchClosing, HandsTheFocusBackNeverToTheNextButton)
{
    const ClosingCase &c = GetParam();
    QAction *next = toolBar->addAction(QStringLiteral("Delete app"));
    toolBar->widgetForAction(next)->setFocusPolicy(Qt::TabFocus);
    if (c.withTarget)
        search.setFocusAfterClosing([this] { return other; });
    pressCtrlF(other);
    ASSERT_TRUE(spinUntil([&] { return search.field()->hasFocus(); }));
    if (c.key == Qt::Key_Escape)
        QTest::keyClicks(search.field(), QStringLiteral("ma"));

    QTest::keyClick(search.field(), c.key);

    EXPECT_TRUE(collapsed());
    QWidget *expected = c.withTarget ? static_cast<QWidget *>(other) : toolBar->widgetForAction(search.searchAction());
    EXPECT_EQ(QApplication::focusWidget(), expected)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    flushQueuedEvents();
    EXPECT_EQ(QApplication::focusWidget(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolbarSearchClosing,
                         testing::Values(ClosingCase{"Escape, to the target", Qt::Key_Escape, true},
                                         ClosingCase{"Escape, to the Search button", Qt::Key_Escape, false},
                                         ClosingCase{"Return when empty, to the target", Qt::Key_Return, true},
                                         ClosingCase{"Return when empty, to the Search button", Qt::Key_Return,
                                                     false}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(ToolbarSearchTest, ASearchSetElsewhereOpensTheField)
{
    fx.state().setSearchText(QStringLiteral("x"));
    EXPECT_TRUE(expanded());
    EXPECT_EQ(search.field()->text(), QStringLiteral("x"));
    ASSERT_TRUE(spinUntil([&] { return search.field()->hasFocus(); }));

    // A popup or another window taking the focus does not end the editing.
    fx.state().setSearchText(QString());
    EXPECT_EQ(search.field()->text(), QString());
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(search.field(), &popup);
    EXPECT_TRUE(expanded());
}

TEST_F(ToolbarSearchTest, ShortcutHelpUsesThePlatformsKeyNames)
{
    const QString help = search.searchAction()->toolTip();
    EXPECT_TRUE(help.contains(QStringLiteral("Ctrl+F"))) << help.toStdString();
    EXPECT_FALSE(help.contains(u'⌘'));
    EXPECT_EQ(help, QStringLiteral("Search by name or bundle ID (Ctrl+F)"));
    EXPECT_EQ(search.searchAction()->text(), QStringLiteral("Search"));
    EXPECT_EQ(search.searchAction()->property("symbol").toString(), QStringLiteral("magnifyingglass"));
    EXPECT_EQ(search.field()->toolTip(), QStringLiteral("Search by name or bundle ID; Escape clears and closes"));
}

} // namespace
