#pragma once

namespace brindlecap {

// For the end-to-end runs of the test variant: once the main window has read
// its device, prints what it shows as one JSON line and closes the window.
void installWindowProbe();

} // namespace brindlecap
