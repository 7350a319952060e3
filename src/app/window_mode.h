#pragma once

#include <functional>

namespace brindlecap {

// Runs the window application until the user quits, ends what it shares in
// order (AppServices) and returns the event loop's status. `onStarted` runs
// once the main window has been asked to show.
int runWindowApplication(int argc, char **argv, std::function<void()> onStarted = {});

} // namespace brindlecap
