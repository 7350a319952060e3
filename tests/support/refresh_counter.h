#pragma once

#include "app_state.h"
#include "app_state_test_access.h"
#include "spin_until.h"

namespace brindlecap::test {

// Follows the refreshes of one state, so that settle() knows when every
// posted run has started and ended: a posted run sets isLoading only once it
// starts, so waiting on isLoading alone returns too early.
class RefreshCounter
{
public:
    void watch(AppState &watched) { m_watched = &watched; }

    int refreshesAsked() const { return int(internals(*m_watched).refreshesAsked()); }
    int runsStarted() const { return int(internals(*m_watched).runsStarted()); }

    // Every refresh asked for so far has run to its end.
    void settle()
    {
        spinUntil([this] {
            const AppStateTestAccess inside = internals(*m_watched);
            return inside.runsStarted() == inside.refreshesAsked() && inside.inFlightRefreshes() == 0;
        });
    }

private:
    AppState *m_watched = nullptr;
};

} // namespace brindlecap::test
