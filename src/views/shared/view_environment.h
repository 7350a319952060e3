#pragma once

namespace brindlecap {

class AppState;
class IconCache;
class Workspace;

// What every view of the window takes from its parent instead of reaching
// for globals, so that tests hand each view fakes. The state and the icon
// source are always present; the workspace may be null where nothing opens
// a link (benchmarks).
struct ViewEnvironment {
    AppState *state = nullptr;
    IconCache *icons = nullptr;
    Workspace *workspace = nullptr;

    // The shared icon cache and the desktop's workspace: for the application
    // only, never for tests.
    static ViewEnvironment standard(AppState *state);
};

} // namespace brindlecap
