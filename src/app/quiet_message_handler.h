#pragma once

namespace brindlecap {

// The command-line mode's standard error carries one line per failure and
// nothing else, so debug, info and warning messages from Qt or our own
// layers are dropped. Critical and fatal messages still reach the handler
// that was installed before.
void installQuietMessageHandler();

} // namespace brindlecap
