#pragma once

#include <chrono>
#include <functional>

namespace brindlecap::test {

// Processes events until the predicate holds. On time-out it records a
// GoogleTest failure and returns false, so callers can stop early.
bool spinUntil(const std::function<bool()> &predicate,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Processes the events that are already queued (and those they post) for a
// short while, for tests that check that something does not happen.
void spinFor(std::chrono::milliseconds duration);

} // namespace brindlecap::test
