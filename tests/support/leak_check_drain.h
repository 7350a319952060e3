#pragma once

namespace brindlecap::test {

// In sanitized builds only: runs the event loop a moment longer at the end of
// a test program. Qt 6.4's network manager ends its internal HTTP thread when
// it is destroyed with the application object and drops what is still queued
// to that thread, such as the delete of a failed request's connection. About
// one run in ten of a test whose request failed then ended with indirect
// leaks in frames that carry no symbol names, so no suppression could name
// them. Elsewhere it does nothing.
void drainNetworkThreadsForLeakCheck();

} // namespace brindlecap::test
