#pragma once

#include <QLabel>
#include <QString>

namespace brindlecap {

// A label that never reads its text as HTML. Names, reasons and error texts
// come from devices and the store, and a QLabel's default AutoText would
// render "<b>" in them.
class PlainLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PlainLabel(QWidget *parent = nullptr);
    explicit PlainLabel(const QString &text, QWidget *parent = nullptr);
};

// A tooltip that shows the text as written: QToolTip renders anything that
// looks like HTML. An empty text stays empty, which means no tooltip.
QString escapeTooltip(const QString &text);

// An action or button text that shows every "&": a single one would mark a
// mnemonic and vanish.
QString escapeMnemonic(QString text);

} // namespace brindlecap
