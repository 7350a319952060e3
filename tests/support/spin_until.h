#pragma once

#include <chrono>
#include <functional>

namespace brindlecap::test {

// Processes events until the predicate holds. On time-out it records a
// GoogleTest failure and returns false, so callers can stop early.
bool spinUntil(const std::function<bool()> &predicate,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Processes the events that are already queued (and those they post) for a
// short while, for tests that check that something does not happen and
// have nothing to wait for instead: a timer, another thread, the network.
void spinFor(std::chrono::milliseconds duration);

// Processes queued calls, due timers and deferred deletes, and whatever
// those queue in turn, until a turn of the loop brings none. For tests that
// check that a chain of posted work did nothing more; it cannot wait for a
// timer that is not yet due or for another thread.
void flushQueuedEvents();

} // namespace brindlecap::test
