#pragma once

#include "state_types.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlecap {

class AppState;

// The delete run of one AppState: uninstalls the confirmed apps one by one
// from the device the user confirmed them on, publishing its progress, the
// rows that remain and the follow-up refresh through the state. Owned by the
// state, so a run checks that the state still exists after every wait.
class DeleteController
{
public:
    explicit DeleteController(AppState &state);

    // One outcome per identifier, or none when the device is no longer the
    // one shown. Never throws.
    QCoro::Task<QList<DeleteOutcome>> run(QStringList bundleIDs, std::optional<QString> deviceID);

private:
    AppState &m_state;
};

} // namespace brindlecap
