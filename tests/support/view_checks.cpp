/*
 * Helpers that let view tests compare what a user would see rather than the raw strings handed to
 * Qt. Two are pure text conversions, for tooltips and for mnemonic texts, and one turns an enum
 * value into its name through the meta-object. The other two work on live widgets and report
 * through gtest, so they belong inside a running test.
 */
#include "view_checks.h"

#include "spin_until.h"

#include <QApplication>
#include <QLabel>
#include <QMetaEnum>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidget>

#include <gtest/gtest.h>

namespace brindlecap::test {

QString emptyStateName(const EmptyStateContent &content)
{
    return QString::fromLatin1(QMetaEnum::fromType<EmptyStateContent::Kind>().valueToKey(int(content.kind)));
}

void expectPlainLabels(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    const QList<QLabel *> labels = widget->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText)
            << "label " << label->objectName().toStdString() << " \"" << label->text().toStdString()
            << "\" may render its text as HTML";
    }
}

QString shownTooltip(const QString &tooltip)
{
    if (Qt::mightBeRichText(tooltip))
        return QTextDocumentFragment::fromHtml(tooltip).toPlainText();
    return tooltip;
}

QString shownText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Looks one character ahead: "A && B" gives "A & B", "&Open" gives "Open", and a lone "&"
        // at the very end is dropped.
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                shown += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

void showAndActivate(QWidget &widget)
{
    widget.show();
    widget.raise();
    widget.activateWindow();
    QApplication::setActiveWindow(&widget);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    spinUntil([&widget] { return widget.isActiveWindow(); });
}

} // namespace brindlecap::test
