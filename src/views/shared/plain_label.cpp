/*
 * Keeps text literal in labels, tooltips and button texts.
 */
#include "plain_label.h"

#include <QTextDocument>

namespace brindlecap {

PlainLabel::PlainLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

PlainLabel::PlainLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

QString escapeTooltip(const QString &text)
{
    // Converting an empty text would give an empty paragraph, which is no longer an empty string.
    if (text.isEmpty())
        return text;
    return Qt::convertFromPlainText(text);
}

QString escapeMnemonic(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace brindlecap
