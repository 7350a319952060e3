/*
 * Sizes and paints one filter pill: an optional coloured dot, a title and a count, over a filled
 * capsule when selected and inside an outline when focused. The tab's variant decides the dot's
 * colour and the tooltip. The setters store a changed value and schedule a repaint, and a new
 * count also makes the layout ask for the size again. sizeHint and paintEvent step through the
 * same paddings, dot and spacing, so a change to the arithmetic of one needs the same change in
 * the other.
 */
#include "tab_pill.h"

#include "overloaded.h"
#include "text_styles.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace brindlecap {

namespace {

constexpr int kPaddingX = 10;
constexpr int kPaddingY = 5;
constexpr int kDot = 7;
constexpr int kSpacing = 6;

QFont pillFont(bool selected)
{
    return textStyleFont(TextStyle::callout, selected ? QFont::DemiBold : QFont::Normal);
}

} // namespace

TabPill::TabPill(const AppTab &tab, QWidget *parent)
    : QAbstractButton(parent)
    , m_tab(tab)
{
    // A click filters the table without taking the keyboard from it.
    setFocusPolicy(Qt::TabFocus);
    // Fixed both ways, the pill gets the width of its hint and no more, which is why setCount has
    // to announce a new one.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(m_tab.title());
    setToolTip(helpText(m_tab));
}

// Each alternative of the variant needs a lambda that accepts it, or the visit does not compile.
// The return types are spelled out because the lambdas must agree on one, and nullopt and a
// NamedColor would deduce different ones.
std::optional<NamedColor> TabPill::dotColor(const AppTab &tab)
{
    return std::visit(Overloaded{
                          [](Staleness staleness) -> std::optional<NamedColor> {
                              switch (staleness) {
                              case Staleness::ok: return NamedColor::green;
                              case Staleness::updateAvailable: return NamedColor::blue;
                              case Staleness::offloaded: return NamedColor::purple;
                              case Staleness::stale: return NamedColor::yellow;
                              case Staleness::abandoned: return NamedColor::orange;
                              case Staleness::notOnStore: return NamedColor::red;
                              }
                              // Getting here is undefined behaviour, so each Staleness value needs
                              // a case above. Without a default, compilers can warn of a missed
                              // one.
                              Q_UNREACHABLE();
                          },
                          [](AppTab::All) -> std::optional<NamedColor> { return std::nullopt; },
                          [](AppTab::System) -> std::optional<NamedColor> { return NamedColor::gray; },
                          [](AppTab::NotOnHomeScreen) -> std::optional<NamedColor> { return NamedColor::teal; },
                      },
                      tab.value);
}

QString TabPill::helpText(const AppTab &tab)
{
    return std::visit(Overloaded{
                          [&tab](Staleness) { return tr("Apps whose status is \u201C%1\u201D").arg(tab.title()); },
                          [](AppTab::All) { return tr("Every app that is not part of iOS"); },
                          [](AppTab::System) { return tr("iOS's own apps; they cannot be deleted"); },
                          [](AppTab::NotOnHomeScreen) {
                              return tr("Installed apps removed from the Home Screen; they are in the App Library only");
                          },
                      },
                      tab.value);
}

void TabPill::setCount(qint64 count)
{
    if (count == m_count)
        return;
    m_count = count;
    // The width depends on the digits: going from 999 to 1,000 adds a digit and perhaps a
    // separator.
    updateGeometry();
    update();
}

void TabPill::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // A repaint is enough, since the size hint does not depend on the selection.
    update();
}

QString TabPill::countText() const
{
    return QLocale().toString(m_count);
}

// Measured in the semibold face whatever the state, so that selecting a
// pill never shifts its neighbours; in the painter's own fractional widths,
// rounded up, so that the last digit is never cut.
QSize TabPill::sizeHint() const
{
    const QFont font = pillFont(true);
    // With a title 40 wide and a count 20 wide this gives 10 + 40 + 6 + 20 + 10 = 86; a dot adds 7
    // + 6, making 99.
    int width = kPaddingX + textWidth(font, text(), this) + kSpacing + textWidth(font, countText(), this) + kPaddingX;
    if (dotColor(m_tab))
        width += kDot + kSpacing;
    return QSize(width, QFontMetrics(font, this).height() + 2 * kPaddingY);
}

void TabPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    // A pen 1 wide straddles its path, so the half-unit inset keeps the focus outline inside the
    // widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    if (m_selected || hasFocus()) {
        QPainterPath capsule;
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        if (m_selected)
            painter.fillPath(capsule, hierarchical(Hierarchy::quaternary, colors));
        if (hasFocus())
            painter.strokePath(capsule, QPen(colors.color(QPalette::Highlight), 1));
    }

    const QFont font = pillFont(m_selected);
    const QFontMetricsF metrics(font, this);
    painter.setFont(font);
    qreal x = kPaddingX;
    if (const std::optional<NamedColor> dot = dotColor(m_tab)) {
        const QRectF circle(x, (height() - kDot) / 2.0, kDot, kDot);
        // The dot has no outline; the text below needs a pen again, so one is set before each
        // drawText.
        painter.setPen(Qt::NoPen);
        painter.setBrush(namedColor(*dot, colors));
        painter.drawEllipse(circle);
        x += kDot + kSpacing;
    }

    const QRectF line(x, 0, width() - x - kPaddingX, height());
    painter.setPen(hierarchical(m_selected ? Hierarchy::primary : Hierarchy::secondary, colors));
    // No mnemonic flag: a title is drawn as it is.
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text());
    // The count follows the title as measured in the face actually drawn, so width reserved for
    // the semibold face is left over at the right end.
    const qreal countX = x + metrics.horizontalAdvance(text()) + kSpacing;
    painter.setPen(hierarchical(Hierarchy::secondary, colors));
    // The rectangle reaches 1 into the right padding, as slack for fractional widths.
    painter.drawText(QRectF(countX, 0, width() - countX - kPaddingX + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     countText());
}

} // namespace brindlecap
