#pragma once

#include "app_tab.h"
#include "view_environment.h"

#include <QList>
#include <QScrollArea>

class QAbstractButton;

namespace brindlecap {

class TabPill;

// The row of status filters above the table, one pill per tab with its
// count. Narrower than its pills, it scrolls sideways without a scroll bar;
// an arrow at each end then shows that there is more and scrolls to it.
// The current tab's pill is kept in view, except while the user looks
// elsewhere in the row.
class StatusTabs : public QScrollArea
{
    Q_OBJECT

public:
    explicit StatusTabs(const ViewEnvironment &env, QWidget *parent = nullptr);

    // The nine tabs in the row's order, which is not the order of Staleness.
    static QList<AppTab> pillOrder();

    const QList<TabPill *> &pills() const { return m_pills; }
    TabPill *pill(const AppTab &tab) const;
    // Shown only while the pills are wider than the row; each is enabled
    // while there is more on its side.
    QAbstractButton *backArrow() const { return m_back; }
    QAbstractButton *forwardArrow() const { return m_forward; }

    void sync();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void showCurrentPill();
    void keepPillInView();
    void showPill(TabPill *shown);
    void layOutArrows();
    void syncArrows();
    void scrollToNextHidden(int direction);
    void focusChanged(QWidget *old, QWidget *now);
    bool isPill(const QWidget *widget) const;

    ViewEnvironment m_env;
    QList<TabPill *> m_pills;
    QAbstractButton *m_back = nullptr;
    QAbstractButton *m_forward = nullptr;
};

} // namespace brindlecap
