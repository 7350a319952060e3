/*
 * Turns values from the state into the strings the main window shows for delete results, the
 * delete action and tooltips. The functions keep no state: the text follows from the arguments and
 * the installed translation. Counts pass through numerusCount before tr, which fills %n and picks
 * the plural form from them.
 */
#include "main_window_texts.h"

#include "plain_label.h"
#include "translations.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace brindlecap {

namespace {

// Gives these free functions a tr() with the context "MainWindow". Translations are looked up by
// that name, so changing it would leave the texts untranslated.
struct MainWindowText {
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

} // namespace

QString deleteFinishedMessage(const QList<DeleteOutcome> &outcomes)
{
    QStringList failures;
    // Three outcomes of which one, Maps, fails with "busy" give "Deleted 2, failed 1:" and then
    // the line "Maps: busy". An empty list counts as no failures.
    for (const DeleteOutcome &outcome : outcomes) {
        if (outcome.error)
            failures.append(outcome.name + QStringLiteral(": ") + *outcome.error);
    }
    const qsizetype total = outcomes.size();
    if (failures.isEmpty())
        return MainWindowText::tr("Deleted %n app(s).", nullptr, numerusCount(total));
    // Built from the errors' own texts, so not translated.
    return QStringLiteral("Deleted ") + QString::number(total - failures.size()) + QStringLiteral(", failed ")
           + QString::number(failures.size()) + QStringLiteral(":\n") + failures.join(u'\n');
}

QString deleteRefusedMessage(const QString &deviceName, bool stillListed)
{
    return stillListed
        ? MainWindowText::tr("\u201C%1\u201D is no longer the selected device. Select it and try again.").arg(deviceName)
        : MainWindowText::tr("\u201C%1\u201D was disconnected before the delete started. Reconnect it and try again.")
              .arg(deviceName);
}

QString deleteActionText(qsizetype selectedCount)
{
    // With nothing selected the action still reads as for one app.
    return MainWindowText::tr("Delete app(s)", nullptr, numerusCount(std::max<qsizetype>(selectedCount, 1)));
}

QString deleteActionTooltip(bool canDeleteSelection)
{
    return canDeleteSelection ? MainWindowText::tr("Delete the selected apps from the device")
                              : MainWindowText::tr("iOS does not allow removing one of the selected apps.");
}

QString refreshTooltip(const std::optional<QString> &statusLine)
{
    // Qt shows a tooltip that looks like HTML as rich text, so the variable status line is escaped
    // first.
    return statusLine ? escapeTooltip(*statusLine)
                      : MainWindowText::tr("Read the device again and ask the App Store again");
}

QString inspectorToggleTooltip(bool inspectorShown)
{
    return inspectorShown ? MainWindowText::tr("Hide the inspector") : MainWindowText::tr("Show the inspector");
}

} // namespace brindlecap
