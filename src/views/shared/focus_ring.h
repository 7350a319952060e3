#pragma once

#include <QWidget>

namespace brindlecap {

// A ring in the highlight colour over the edge of the widget it is made for,
// shown while that widget has the focus the keyboard gave it: the mark for a
// view whose style draws none of its own, such as a scroll area without a
// frame. It takes no clicks and no focus.
class FocusRing : public QWidget
{
    Q_OBJECT

public:
    explicit FocusRing(QWidget *watched);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_watched;
};

} // namespace brindlecap
