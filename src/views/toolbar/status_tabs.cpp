#include "status_tabs.h"

#include "app_state.h"
#include "tab_pill.h"
#include "text_styles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace brindlecap {

namespace {

// The pills' background, with the divider that separates the row from the
// table below. It is at least as wide as the view, so the divider always
// spans it.
class PillRow : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.fillRect(QRect(0, height() - 1, width(), 1), hierarchical(Hierarchy::quaternary, palette()));
    }
};

} // namespace

StatusTabs::StatusTabs(const ViewEnvironment &env, QWidget *parent)
    : QScrollArea(parent)
    , m_env(env)
{
    setObjectName(QStringLiteral("statusTabs"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // The pills take the focus; the row around them has nothing to do with it.
    setFocusPolicy(Qt::NoFocus);

    auto *row = new PillRow;
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(4);
    layout->setContentsMargins(12, 7, 12, 7);
    for (const AppTab &tab : pillOrder()) {
        auto *pill = new TabPill(tab, row);
        // Also for the current tab: selecting it again is the state's call.
        connect(pill, &TabPill::clicked, m_env.state, [state = m_env.state, tab] { state->setTab(tab); });
        layout->addWidget(pill, 0, Qt::AlignVCenter);
        m_pills.append(pill);
    }
    layout->addStretch(1);
    setWidget(row);
    setFixedHeight(row->sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_env.state, &AppState::rowsChanged, this, &StatusTabs::sync);
    connect(m_env.state, &AppState::tabChanged, this, &StatusTabs::sync);
    connect(m_env.state, &AppState::tabChanged, this, &StatusTabs::showCurrentPill);
    sync();
}

QList<AppTab> StatusTabs::pillOrder()
{
    return {AppTab::all(),
            AppTab::status(Staleness::ok),
            AppTab::status(Staleness::updateAvailable),
            AppTab::system(),
            AppTab::status(Staleness::offloaded),
            AppTab::status(Staleness::stale),
            AppTab::status(Staleness::abandoned),
            AppTab::status(Staleness::notOnStore),
            AppTab::notOnHomeScreen()};
}

TabPill *StatusTabs::pill(const AppTab &tab) const
{
    for (TabPill *pill : m_pills) {
        if (pill->tab() == tab)
            return pill;
    }
    return nullptr;
}

void StatusTabs::sync()
{
    const AppTab current = m_env.state->tab();
    for (TabPill *pill : std::as_const(m_pills)) {
        pill->setCount(m_env.state->rowCount(pill->tab()));
        pill->setSelected(pill->tab() == current);
    }
}

void StatusTabs::showCurrentPill()
{
    if (TabPill *current = pill(m_env.state->tab()))
        ensureWidgetVisible(current, 12, 0);
}

// Without a scroll bar a mouse wheel would do nothing here: its vertical
// turns scroll the row sideways.
void StatusTabs::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const int along = angle.x() != 0 ? angle.x() : angle.y();
    int step = pixels.x() != 0 ? pixels.x() : pixels.y();
    if (step == 0 && along != 0)
        step = along * QApplication::wheelScrollLines() * horizontalScrollBar()->singleStep() / 120;
    if (step == 0) {
        event->ignore();
        return;
    }
    QScrollBar *bar = horizontalScrollBar();
    bar->setValue(bar->value() - step);
    event->accept();
}

} // namespace brindlecap
