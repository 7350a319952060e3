#pragma once

namespace brindlecap {

// Runs once the main window has been asked to show. Each program links its
// own: the shipped one does nothing here (window_started.cpp); the test
// variant reports what its window shows when asked to.
void onWindowStarted();

} // namespace brindlecap
