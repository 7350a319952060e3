#include "line_limited_label.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace brindlecap {

namespace {

const QChar lineSeparator(QChar::LineSeparator);
const QChar ellipsis(0x2026);

// The label draws through a text document whose line breaks can differ from
// ours by rounding; a line that fits one pixel less fits for certain.
constexpr int roundingSlack = 1;

LineLimitedLabel::Layout wholeLine(const QString &text)
{
    return LineLimitedLabel::Layout{text, {{0, 0, text.size()}}, false};
}

// Where a position of the shown text falls in the value. The end of what
// shows is the end of the value: the ellipsis stands for the rest, and the
// spaces a break swallowed belong to the value.
qsizetype valuePosition(const LineLimitedLabel::Layout &layout, qsizetype valueLength, qsizetype shown)
{
    if (shown >= layout.shown.size())
        return valueLength;
    for (const LineLimitedLabel::Layout::Line &line : layout.lines) {
        if (shown <= line.shownStart + line.length)
            return line.valueStart + std::max<qsizetype>(0, shown - line.shownStart);
    }
    return valueLength;
}

// A menu entry in Qt's own words, so that its translations apply.
QString menuText(const char *text, QKeySequence::StandardKey key)
{
    return QCoreApplication::translate("QWidgetTextControl", text) + u'\t' +
           QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

QString LineLimitedLabel::Layout::valueBetween(const QString &value, qsizetype shownFrom, qsizetype shownTo) const
{
    const qsizetype from = valuePosition(*this, value.size(), shownFrom);
    const qsizetype to = valuePosition(*this, value.size(), shownTo);
    return value.mid(from, std::max<qsizetype>(0, to - from));
}

LineLimitedLabel::LineLimitedLabel(const QString &text, int maxLines, QWidget *parent)
    : PlainLabel(parent), m_fullText(text), m_maxLines(qMax(0, maxLines)), m_layout(wholeLine(text))
{
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setText(text);
}

void LineLimitedLabel::setFullText(const QString &text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    applyWidth();
    updateGeometry();
}

LineLimitedLabel::Layout LineLimitedLabel::layoutText(const QString &text, const QFont &font, int width, int maxLines)
{
    if (width <= 0 || text.isEmpty())
        return wholeLine(text);
    // QTextLayout breaks only at a line separator, not at a line feed.
    QString prepared = text;
    prepared.replace(u'\n', lineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(line);
        if (maxLines > 0 && lines.size() > maxLines)
            break;
    }
    layout.endLayout();
    if (lines.size() <= 1)
        return wholeLine(text);

    // A line shows its characters without the break and the spaces before it.
    const auto shownLength = [&prepared](const QTextLine &line) {
        qsizetype length = line.textLength();
        while (length > 0 && (prepared[line.textStart() + length - 1] == lineSeparator ||
                              prepared[line.textStart() + length - 1] == u' '))
            --length;
        return length;
    };
    Layout result;
    result.cut = maxLines > 0 && lines.size() > maxLines;
    const qsizetype whole = result.cut ? maxLines - 1 : lines.size();
    for (qsizetype i = 0; i < whole; ++i) {
        if (i > 0)
            result.shown += u'\n';
        const qsizetype length = shownLength(lines[i]);
        result.lines.append({lines[i].textStart(), result.shown.size(), length});
        result.shown += QStringView(prepared).mid(lines[i].textStart(), length);
    }
    if (result.cut) {
        // The last line takes whatever is left, elided; when the rest would
        // fit only because its line breaks were dropped, the ellipsis still
        // marks the cut. Spaces stand in for the breaks one for one, so the
        // line stays the value's own characters up to the ellipsis.
        const QTextLine &line = lines[maxLines - 1];
        const QFontMetrics metrics(font);
        QString rest = prepared.mid(line.textStart());
        rest.replace(lineSeparator, u' ');
        QString last = metrics.elidedText(rest, Qt::ElideRight, width);
        if (last == rest)
            last = metrics.elidedText(prepared.mid(line.textStart(), shownLength(line)) + ellipsis, Qt::ElideRight,
                                      width);
        if (!last.endsWith(ellipsis))
            last += ellipsis;
        // A font without "…" elides with dots: only what matches the value
        // is the value's.
        const QStringView kept = QStringView(last).chopped(1);
        const qsizetype same =
            std::mismatch(kept.cbegin(), kept.cend(), rest.cbegin(), rest.cend()).first - kept.cbegin();
        if (whole > 0)
            result.shown += u'\n';
        result.lines.append({line.textStart(), result.shown.size(), same});
        result.shown += last;
    }
    return result;
}

LineLimitedLabel::Layout LineLimitedLabel::layoutAt(int width) const
{
    const QMargins margins = contentsMargins();
    return layoutText(m_fullText, font(), width - margins.left() - margins.right() - roundingSlack, m_maxLines);
}

QString LineLimitedLabel::selectedValue() const
{
    if (!hasSelectedText())
        return {};
    QString selected = selectedText();
    selected.replace(QChar::ParagraphSeparator, u'\n');
    const qsizetype from = selectionStart();
    // Set through QLabel::setText, or read back otherwise than it was
    // written: the label shows its own text, which is then the value.
    if (text() != m_layout.shown || QStringView(m_layout.shown).mid(from, selected.size()) != selected)
        return selected;
    return m_layout.valueBetween(m_fullText, from, from + selected.size());
}

void LineLimitedLabel::copyValue(QClipboard::Mode mode) const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedValue(), mode);
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const qsizetype lines = layoutAt(width).shown.count(u'\n') + 1;
    const QMargins margins = contentsMargins();
    return int(std::ceil(lines * QFontMetricsF(font()).lineSpacing())) + margins.top() + margins.bottom();
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    // Any width will do: the text breaks wherever it must. A few characters
    // keep the column readable.
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return QSize(metrics.averageCharWidth() * 4 + margins.left() + margins.right(),
                 metrics.height() + margins.top() + margins.bottom());
}

bool LineLimitedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_layout.cut && toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), escapeTooltip(m_fullText), this, rect());
        return true;
    }
    return PlainLabel::event(event);
}

void LineLimitedLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
        copyValue(QClipboard::Clipboard);
        event->accept();
        return;
    }
    const int startBefore = selectionStart();
    const QString selectedBefore = selectedText();
    PlainLabel::keyPressEvent(event);
    if (QGuiApplication::clipboard()->supportsSelection() &&
        (selectionStart() != startBefore || selectedText() != selectedBefore))
        copyValue(QClipboard::Selection);
}

// QLabel puts what the mouse selected on the X11 selection, as shown.
void LineLimitedLabel::mouseReleaseEvent(QMouseEvent *event)
{
    PlainLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && QGuiApplication::clipboard()->supportsSelection())
        copyValue(QClipboard::Selection);
}

void LineLimitedLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    PlainLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && QGuiApplication::clipboard()->supportsSelection())
        copyValue(QClipboard::Selection);
}

// QLabel's own menu would copy the shown text; this one has the same entries.
void LineLimitedLabel::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")),
                                    menuText("&Copy", QKeySequence::Copy), this,
                                    [this] { copyValue(QClipboard::Clipboard); });
    copy->setEnabled(hasSelectedText());
    menu->addSeparator();
    QAction *all = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-select-all")),
                                   menuText("Select All", QKeySequence::SelectAll), this, [this] {
                                       setSelection(0, int(text().size()));
                                       if (QGuiApplication::clipboard()->supportsSelection())
                                           copyValue(QClipboard::Selection);
                                   });
    all->setEnabled(!text().isEmpty());
    menu->popup(event->globalPos());
    event->accept();
}

void LineLimitedLabel::resizeEvent(QResizeEvent *event)
{
    PlainLabel::resizeEvent(event);
    applyWidth();
}

void LineLimitedLabel::applyWidth()
{
    m_layout = layoutAt(width());
    // Setting the same text again would ask the layout for another pass.
    if (m_layout.shown != text())
        setText(m_layout.shown);
}

} // namespace brindlecap
