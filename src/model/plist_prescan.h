#pragma once

#include <QByteArray>

#include <optional>

namespace brindlecap {

// libplist 2.2 recurses once per nesting level while it reads a binary list
// and again while it frees any tree, and it copies a shared container anew at
// every reference; so a small crafted file can exhaust the stack or expand
// without end before our own conversion sees a node. These checks run first:
// containers nest at most maxDepth deep, and a binary list expands to no more
// nodes than it has bytes (a list that shares no container never does). A
// binary dictionary key holding a NUL, on which libplist's own assertion
// would abort the process, fails too.
//
// libplist also refuses a whole binary list for one dictionary key that is
// no text (a number, say), where only that entry is unusable. The bytes
// handed back are then a copy in which those dictionaries no longer hold
// such entries; otherwise they are the bytes given. Nothing when a limit is
// broken.
std::optional<QByteArray> plistWithinLimits(const QByteArray &bytes, int maxDepth);

} // namespace brindlecap
