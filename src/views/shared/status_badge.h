#pragma once

#include "named_color.h"
#include "staleness.h"

#include <QWidget>

class QPainter;

namespace brindlecap {

// The badge's words, shown as written in every language.
QString statusBadgeText(Staleness status);
NamedColor statusBadgeColor(Staleness status);

// A row's status as a small tinted capsule. The table's delegate paints the
// same picture through paint(). In a narrower space it is clipped, never
// wrapped: a two-line badge would break the row height.
class StatusBadge : public QWidget
{
    Q_OBJECT

public:
    explicit StatusBadge(Staleness status = Staleness::ok, QWidget *parent = nullptr);

    Staleness status() const { return m_status; }
    void setStatus(Staleness status);

    static QSize sizeFor(Staleness status);
    static void paint(QPainter &painter, const QRect &rect, Staleness status, const QPalette &palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Staleness m_status;
};

} // namespace brindlecap
