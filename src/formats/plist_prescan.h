#pragma once

#include <QByteArray>

#include <optional>

namespace brindlecap {

// libplist 2.2 recurses once per nesting level while it reads a binary list
// and again while it frees any tree, and it copies a shared object anew at
// every reference; so a small crafted file can exhaust the stack or expand
// without end before our own conversion sees a node. These checks run first:
// containers nest at most maxDepth deep, a binary list expands to no more
// nodes than it has bytes (a list that shares no container never does), and
// its strings and data, counted at every reference, to no more than
// maxExpandedBytes. A binary dictionary key holding a NUL, on which
// libplist's own assertion would abort the process, fails too.
//
// libplist also refuses a whole binary list for one dictionary key that is
// no text (a number, say), where only that entry is unusable. The bytes
// handed back are then a copy in which those dictionaries no longer hold
// such entries; otherwise they are the bytes given. A list whose objects
// share bytes cannot be trimmed so (one object's change would be another's
// too), and fails. Nothing when a limit is broken.
std::optional<QByteArray> plistWithinLimits(const QByteArray &bytes, int maxDepth);

// The bytes of strings (in their stored width) and data that a binary list of
// `fileSize` bytes may expand to, every reference counted. Writers share
// repeated strings, so a real list expands a few times over at most; one
// large string referenced a thousand times would take a thousand copies.
quint64 maxExpandedBytes(quint64 fileSize);

} // namespace brindlecap
