#pragma once

#include "app_state.h"
#include "spin_until.h"

#include <QObject>

namespace brindlecap::test {

// Counts refreshes asked for and runs started, so that settle() knows when
// every posted run has started and ended: a posted run sets isLoading only
// once it starts, so waiting on isLoading alone returns too early.
class RefreshCounter
{
public:
    void watch(AppState &watched)
    {
        m_watched = &watched;
        QObject::connect(&watched, &AppState::refreshTaskChanged, &watched, [this] { ++refreshesAsked; });
        QObject::connect(&watched, &AppState::inFlightRefreshesChanged, &watched, [this, &watched] {
            if (watched.inFlightRefreshes() > lastInFlight)
                ++runsStarted;
            lastInFlight = watched.inFlightRefreshes();
        });
    }

    // Every refresh asked for so far has run to its end.
    void settle()
    {
        spinUntil([this] { return runsStarted == refreshesAsked && m_watched->inFlightRefreshes() == 0; });
    }

    int refreshesAsked = 0;
    int runsStarted = 0;
    qint64 lastInFlight = 0;

private:
    AppState *m_watched = nullptr;
};

} // namespace brindlecap::test
