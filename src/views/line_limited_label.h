#pragma once

#include "plain_label.h"

#include <QFont>
#include <QString>

namespace brindlecap {

// Plain text wrapped at the current width, breaking inside a word that is
// wider than the line (paths, identifiers), and cut to maxLines lines with
// the last one elided with "…"; maxLines 0 cuts nothing. The lines are shown
// as computed, so what is selected and copied is what shows.
class LineLimitedLabel : public PlainLabel
{
    Q_OBJECT

public:
    explicit LineLimitedLabel(const QString &text = {}, int maxLines = 3, QWidget *parent = nullptr);

    const QString &fullText() const { return m_fullText; }
    void setFullText(const QString &text);
    int maxLines() const { return m_maxLines; }

    // The text as shown at this width: unchanged when it fits on one line,
    // else its lines joined with line feeds, the last elided when cut.
    static QString limitedText(const QString &text, const QFont &font, int width, int maxLines);

    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString shownAt(int width) const;
    void applyWidth();

    QString m_fullText;
    int m_maxLines;
};

} // namespace brindlecap
