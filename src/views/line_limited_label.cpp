#include "line_limited_label.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <cmath>

namespace brindlecap {

namespace {

const QChar lineSeparator(QChar::LineSeparator);
const QChar ellipsis(0x2026);

// The label draws through a text document whose line breaks can differ from
// ours by rounding; a line that fits one pixel less fits for certain.
constexpr int roundingSlack = 1;

} // namespace

LineLimitedLabel::LineLimitedLabel(const QString &text, int maxLines, QWidget *parent)
    : PlainLabel(parent), m_fullText(text), m_maxLines(qMax(0, maxLines))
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

QString LineLimitedLabel::limitedText(const QString &text, const QFont &font, int width, int maxLines)
{
    if (width <= 0 || text.isEmpty())
        return text;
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
        return text;

    const auto lineText = [&prepared](const QTextLine &line) {
        QString part = prepared.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back() == lineSeparator || part.back() == u' '))
            part.chop(1);
        return part;
    };
    const bool cut = maxLines > 0 && lines.size() > maxLines;
    const qsizetype whole = cut ? maxLines - 1 : lines.size();
    QStringList shown;
    for (qsizetype i = 0; i < whole; ++i)
        shown.append(lineText(lines[i]));
    if (cut) {
        // The last line takes whatever is left, elided; when the rest would
        // fit only because its line breaks were dropped, the ellipsis still
        // marks the cut.
        const QFontMetrics metrics(font);
        const QString rest = prepared.mid(lines[maxLines - 1].textStart()).simplified();
        QString last = metrics.elidedText(rest, Qt::ElideRight, width);
        if (last == rest)
            last = metrics.elidedText(lineText(lines[maxLines - 1]) + ellipsis, Qt::ElideRight, width);
        if (!last.endsWith(ellipsis))
            last += ellipsis;
        shown.append(last);
    }
    return shown.join(u'\n');
}

QString LineLimitedLabel::shownAt(int width) const
{
    const QMargins margins = contentsMargins();
    return limitedText(m_fullText, font(), width - margins.left() - margins.right() - roundingSlack, m_maxLines);
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const qsizetype lines = shownAt(width).count(u'\n') + 1;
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

void LineLimitedLabel::resizeEvent(QResizeEvent *event)
{
    PlainLabel::resizeEvent(event);
    applyWidth();
}

void LineLimitedLabel::applyWidth()
{
    const QString shown = shownAt(width());
    // Setting the same text again would ask the layout for another pass.
    if (shown != text())
        setText(shown);
}

} // namespace brindlecap
