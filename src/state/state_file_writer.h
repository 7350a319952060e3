#pragma once

#include <QDeadlineTimer>
#include <QFuture>

#include <functional>

namespace brindlecap {

// Encodes and writes the state's files (the version history, the measured
// sizes) on a thread of their own, so that a device with thousands of apps
// does not stall the window. Jobs run one at a time, in the order they were
// handed over, so a later save of a file always lands last. A job's failure
// stays inside it: every caller ignores a failed save. Main thread.
QFuture<void> writeStateFile(std::function<void()> job);

// The last job handed over; finished once every save asked for so far has
// landed, since the jobs keep their order. Main thread.
QFuture<void> stateFilesWritten();

// Waits until every save asked for so far has landed; answers whether they
// had by the deadline. For the end of the process. Main thread.
bool waitForStateFiles(QDeadlineTimer deadline);

} // namespace brindlecap
