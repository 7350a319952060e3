#pragma once

namespace brindlecap {

class AppState;
class IconCache;
class Workspace;

// What every view of the window takes from its parent instead of reaching
// for globals, so that each view works over whatever its parent hands it.
// The state and the icon
// source are always present; the workspace may be null where nothing opens
// a link (benchmarks).
struct ViewEnvironment {
    AppState *state = nullptr;
    IconCache *icons = nullptr;
    Workspace *workspace = nullptr;

    // The shared icon cache and the desktop's workspace: what the application
    // itself uses.
    static ViewEnvironment standard(AppState *state);
};

} // namespace brindlecap
