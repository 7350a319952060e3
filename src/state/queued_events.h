#pragma once

#include <QCoro/QCoroTask>

namespace brindlecap {

// Resumes once the event loop has handled what was queued before the call:
// the zero-delay timers first (item views lay out on one), then every
// posted event, the low-priority ones that repaint widgets included. Main
// thread.
QCoro::Task<void> afterQueuedEvents();

} // namespace brindlecap
