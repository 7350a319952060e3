#pragma once

#include "state_types.h"

#include <QList>
#include <QString>

#include <optional>

// The main window's texts that depend on the state, apart from any widget.
namespace brindlecap {

// The "Delete finished" alert's message: a count when everything went, else
// the failures one per line with their errors.
QString deleteFinishedMessage(const QList<DeleteOutcome> &outcomes);

// Why a confirmed delete sent nothing, naming the device it was confirmed
// on: gone from the list, or listed but no longer the one shown.
QString deleteRefusedMessage(const QString &deviceName, bool stillListed);

QString deleteActionText(qsizetype selectedCount);
QString deleteActionTooltip(bool canDeleteSelection);
// The state's status line shown as it is, else the fixed help.
QString refreshTooltip(const std::optional<QString> &statusLine);
QString inspectorToggleTooltip(bool inspectorShown);

} // namespace brindlecap
