#pragma once

#include "app_tab.h"
#include "view_environment.h"

#include <QList>
#include <QScrollArea>

namespace brindlecap {

class TabPill;

// The row of status filters above the table, one pill per tab with its
// count. Narrower than its pills, it scrolls sideways without a scroll bar.
class StatusTabs : public QScrollArea
{
    Q_OBJECT

public:
    explicit StatusTabs(const ViewEnvironment &env, QWidget *parent = nullptr);

    // The nine tabs in the row's order, which is not the order of Staleness.
    static QList<AppTab> pillOrder();

    const QList<TabPill *> &pills() const { return m_pills; }
    TabPill *pill(const AppTab &tab) const;

    void sync();

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void showCurrentPill();

    ViewEnvironment m_env;
    QList<TabPill *> m_pills;
};

} // namespace brindlecap
