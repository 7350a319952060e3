#pragma once

namespace brindlecap {

// Hands the memory that the allocator keeps after frees back to the system.
// glibc keeps freed blocks in the arena of the thread that used them, and a
// refresh of thousands of apps leaves tens of MiB resident there long after
// its rows are gone. Does nothing with another allocator. Takes a few
// milliseconds, so it belongs after work, not inside it.
void returnFreedMemory();

} // namespace brindlecap
