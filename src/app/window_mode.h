#pragma once

#include <functional>

namespace brindlecap {

// Runs the window application until the user quits, then ends the process
// with the event loop's status; it never returns. `onStarted` runs once the
// main window has been asked to show.
int runWindowApplication(int argc, char **argv, std::function<void()> onStarted = {});

// Ends the window's process with `status` once what it still had to save is
// on disk: the settings, and the state files queued for writing.
[[noreturn]] void endWindowProcess(int status);

} // namespace brindlecap
