#pragma once

#include "plain_label.h"

#include <QClipboard>
#include <QFont>
#include <QList>
#include <QString>

namespace brindlecap {

// Plain text wrapped at the current width, breaking inside a word that is
// wider than the line (paths, identifiers), and cut to maxLines lines with
// the last one elided with "…"; maxLines 0 cuts nothing. The breaks and the
// ellipsis are for the eye only: a copy of the selection gives the value's
// own characters, and a cut value shows its whole text as a tooltip unless
// the label has a tooltip of its own.
class LineLimitedLabel : public PlainLabel
{
    Q_OBJECT

public:
    // The text as shown at one width, and where each shown line starts in
    // the value.
    struct Layout {
        struct Line {
            qsizetype valueStart = 0;
            qsizetype shownStart = 0;
            // The value's characters shown on the line, from valueStart;
            // a cut line's ellipsis is not counted.
            qsizetype length = 0;
        };
        QString shown;
        QList<Line> lines;
        bool cut = false;

        // The value's characters between two positions of the shown text.
        QString valueBetween(const QString &value, qsizetype shownFrom, qsizetype shownTo) const;
    };

    explicit LineLimitedLabel(const QString &text = {}, int maxLines = 3, QWidget *parent = nullptr);

    const QString &fullText() const { return m_fullText; }
    void setFullText(const QString &text);
    int maxLines() const { return m_maxLines; }
    bool isCut() const { return m_layout.cut; }

    // The text as shown at this width: unchanged when it fits on one line,
    // else its lines joined with line feeds, the last elided when cut.
    static Layout layoutText(const QString &text, const QFont &font, int width, int maxLines);
    static QString limitedText(const QString &text, const QFont &font, int width, int maxLines)
    {
        return layoutText(text, font, width, maxLines).shown;
    }

    // The part of the value that the selection shows, without the breaks and
    // the ellipsis; empty without a selection.
    QString selectedValue() const;

    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Layout layoutAt(int width) const;
    void applyWidth();
    void copyValue(QClipboard::Mode mode) const;

    QString m_fullText;
    int m_maxLines;
    Layout m_layout;
};

} // namespace brindlecap
