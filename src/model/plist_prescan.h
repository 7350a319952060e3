#pragma once

#include <QByteArray>

namespace brindlecap {

// libplist 2.2 recurses once per nesting level while it reads a binary list
// and again while it frees any tree, and it copies a shared container anew at
// every reference; so a small crafted file can exhaust the stack or expand
// without end before our own conversion sees a node. These checks run first:
// containers nest at most maxDepth deep, and a binary list expands to no more
// nodes than it has bytes (a list that shares no container never does). A
// binary dictionary key holding a NUL, on which libplist's own assertion
// would abort the process, fails too.
bool plistFitsLimits(const QByteArray &bytes, int maxDepth);

} // namespace brindlecap
