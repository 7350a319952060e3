#include "focus_ring.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

namespace brindlecap {

namespace {

constexpr int ringWidth = 2;

} // namespace

FocusRing::FocusRing(QWidget *watched) : QWidget(watched), m_watched(watched)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(watched->rect());
    setVisible(watched->hasFocus());
    watched->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject *object, QEvent *event)
{
    if (object == m_watched) {
        switch (event->type()) {
        case QEvent::FocusIn:
            switch (static_cast<QFocusEvent *>(event)->reason()) {
            case Qt::MouseFocusReason:
                // A click shows where the focus went; the table marks none
                // for it either.
                hide();
                break;
            case Qt::PopupFocusReason:
                // Back from a context menu: as before it opened.
                break;
            default:
                // Over whatever the watched widget gained since: a scroll
                // area's new content, its scroll bars.
                raise();
                show();
                break;
            }
            break;
        case QEvent::FocusOut:
            hide();
            break;
        case QEvent::Resize:
            setGeometry(m_watched->rect());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(object, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF ring = QRectF(rect()).adjusted(ringWidth / 2.0, ringWidth / 2.0, -ringWidth / 2.0, -ringWidth / 2.0);
    painter.setPen(QPen(palette().color(QPalette::Highlight), ringWidth));
    painter.drawRect(ring);
}

} // namespace brindlecap
