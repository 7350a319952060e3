#include "status_tabs.h"

#include "app_state.h"
#include "tab_pill.h"
#include "text_styles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace brindlecap {

namespace {

constexpr int kInsetX = 12;
constexpr int kArrowWidth = 22;
constexpr qreal kChevron = 4.0;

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

// One end of a row too narrow for its pills: a chevron pointing to what is
// hidden, faint once there is nothing more that way. The mouse's way there;
// the keyboard's is Tab, which brings each pill into view.
class ScrollArrow : public QAbstractButton
{
public:
    ScrollArrow(Qt::ArrowType direction, const QString &name, QWidget *parent)
        : QAbstractButton(parent), m_direction(direction)
    {
        setObjectName(name);
        setFocusPolicy(Qt::NoFocus);
        setAutoRepeat(true);
        setToolTip(direction == Qt::LeftArrow ? StatusTabs::tr("Show the tabs before these")
                                              : StatusTabs::tr("Show the tabs after these"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPalette &colors = palette();
        painter.fillRect(rect(), colors.color(QPalette::Window));
        painter.fillRect(QRect(0, height() - 1, width(), 1), hierarchical(Hierarchy::quaternary, colors));
        painter.setRenderHint(QPainter::Antialiasing);
        const Hierarchy level = !isEnabled() ? Hierarchy::quaternary
                                : isDown()   ? Hierarchy::primary
                                             : Hierarchy::secondary;
        painter.setPen(QPen(hierarchical(level, colors), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF centre = QRectF(rect()).center();
        const qreal toward = m_direction == Qt::LeftArrow ? -kChevron / 2 : kChevron / 2;
        const QPointF points[] = {centre + QPointF(-toward, -kChevron), centre + QPointF(toward, 0),
                                  centre + QPointF(-toward, kChevron)};
        painter.drawPolyline(points, 3);
    }

private:
    Qt::ArrowType m_direction;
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
    layout->setContentsMargins(kInsetX, 7, kInsetX, 7);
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

    m_back = new ScrollArrow(Qt::LeftArrow, QStringLiteral("statusTabsBack"), this);
    m_forward = new ScrollArrow(Qt::RightArrow, QStringLiteral("statusTabsForward"), this);
    connect(m_back, &QAbstractButton::clicked, this, [this] { scrollToNextHidden(-1); });
    connect(m_forward, &QAbstractButton::clicked, this, [this] { scrollToNextHidden(1); });
    QScrollBar *bar = horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &StatusTabs::syncArrows);
    // The range moves whenever the pills' width does, which may give or take
    // the need for arrows and move the current pill.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        layOutArrows();
        keepPillInView();
    });

    connect(m_env.state, &AppState::rowsChanged, this, &StatusTabs::sync);
    connect(m_env.state, &AppState::tabChanged, this, &StatusTabs::sync);
    connect(m_env.state, &AppState::tabChanged, this, &StatusTabs::showCurrentPill);
    // Another device, or new counts, move the pills; the current one shows.
    connect(m_env.state, &AppState::selectedDeviceIDChanged, this, &StatusTabs::showCurrentPill);
    connect(m_env.state, &AppState::rowsChanged, this, &StatusTabs::keepPillInView);
    connect(qApp, &QApplication::focusChanged, this, &StatusTabs::focusChanged);
    sync();
    layOutArrows();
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

bool StatusTabs::isPill(const QWidget *widget) const
{
    return widget && m_pills.contains(widget);
}

void StatusTabs::showCurrentPill()
{
    showPill(pill(m_env.state->tab()));
}

// When the pills move, the one to keep in view is the one the keyboard is
// on, if any.
void StatusTabs::keepPillInView()
{
    QWidget *focused = QApplication::focusWidget();
    showPill(isPill(focused) ? static_cast<TabPill *>(focused) : pill(m_env.state->tab()));
}

void StatusTabs::showPill(TabPill *shown)
{
    if (!shown)
        return;
    // Counts set just now may have changed the pills' widths; place them
    // before asking where this one is.
    widget()->layout()->activate();
    ensureWidgetVisible(shown, kInsetX, 0);
}

// Narrower than its pills, the row gives an arrow's width at each end to
// the arrows, and the pills scroll between them.
void StatusTabs::layOutArrows()
{
    const bool overflows = widget()->minimumSizeHint().width() > width();
    setViewportMargins(overflows ? kArrowWidth : 0, 0, overflows ? kArrowWidth : 0, 0);
    m_back->setGeometry(0, 0, kArrowWidth, height());
    m_forward->setGeometry(width() - kArrowWidth, 0, kArrowWidth, height());
    m_back->setVisible(overflows);
    m_forward->setVisible(overflows);
    syncArrows();
}

void StatusTabs::syncArrows()
{
    const QScrollBar *bar = horizontalScrollBar();
    m_back->setEnabled(bar->value() > bar->minimum());
    m_forward->setEnabled(bar->value() < bar->maximum());
}

// Brings the first pill wholly or partly hidden on that side into full view.
void StatusTabs::scrollToNextHidden(int direction)
{
    QScrollBar *bar = horizontalScrollBar();
    const int left = bar->value();
    const int right = left + viewport()->width();
    if (direction > 0) {
        for (const TabPill *pill : std::as_const(m_pills)) {
            const int end = pill->geometry().right() + 1 + kInsetX;
            if (end > right) {
                bar->setValue(end - viewport()->width());
                return;
            }
        }
        bar->setValue(bar->maximum());
    } else {
        for (auto it = m_pills.crbegin(); it != m_pills.crend(); ++it) {
            const int start = (*it)->geometry().left() - kInsetX;
            if (start < left) {
                bar->setValue(start);
                return;
            }
        }
        bar->setValue(bar->minimum());
    }
}

// Tab brings each pill it reaches into view, also one reached from outside
// the row; leaving the row shows the current tab's pill again.
void StatusTabs::focusChanged(QWidget *old, QWidget *now)
{
    if (isPill(now))
        showPill(static_cast<TabPill *>(now));
    else if (isPill(old))
        showCurrentPill();
}

// QScrollArea brings its last focused child into view after every Tab, also
// when the focus has just left the row for good; the focus handler above
// has already placed the right pill.
bool StatusTabs::focusNextPrevChild(bool next)
{
    if (!QWidget::focusNextPrevChild(next))
        return false;
    keepPillInView();
    return true;
}

void StatusTabs::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layOutArrows();
    keepPillInView();
}

void StatusTabs::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    layOutArrows();
    showCurrentPill();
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
