#include "main_window_texts.h"

#include "plain_label.h"

#include <QCoreApplication>
#include <QStringList>

namespace brindlecap {

namespace {

QString translate(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

} // namespace

QString deleteFinishedMessage(const QList<DeleteOutcome> &outcomes)
{
    QStringList failures;
    for (const DeleteOutcome &outcome : outcomes) {
        if (outcome.error)
            failures.append(outcome.name + QStringLiteral(": ") + *outcome.error);
    }
    const qsizetype total = outcomes.size();
    if (failures.isEmpty())
        return translate("Deleted %1 app%2.").arg(QString::number(total), total == 1 ? QString() : QStringLiteral("s"));
    // Built from the errors' own texts, so not translated.
    return QStringLiteral("Deleted ") + QString::number(total - failures.size()) + QStringLiteral(", failed ")
           + QString::number(failures.size()) + QStringLiteral(":\n") + failures.join(u'\n');
}

QString deleteActionText(qsizetype selectedCount)
{
    return selectedCount < 2 ? translate("Delete app") : translate("Delete apps");
}

QString deleteActionTooltip(bool canDeleteSelection)
{
    return canDeleteSelection ? translate("Delete the selected apps from the device")
                              : translate("iOS does not allow removing one of the selected apps.");
}

QString refreshTooltip(const std::optional<QString> &statusLine)
{
    return statusLine ? escapeTooltip(*statusLine) : translate("Read the device again and ask the App Store again");
}

QString inspectorToggleTooltip(bool inspectorShown)
{
    return inspectorShown ? translate("Hide the inspector") : translate("Show the inspector");
}

} // namespace brindlecap
