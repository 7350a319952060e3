#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>

namespace brindlecap {

// Emits cancelled() once, when the token it belongs to is cancelled.
class CancellationNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void cancelled();
};

// A cheap, copyable handle to one shared cancellation flag. QCoro tasks cannot
// be cancelled, so long waits and requests watch one of these instead.
// Created and cancelled on the main thread; isCancelled() may be read anywhere.
class CancellationToken
{
public:
    CancellationToken();

    // Idempotent; cancelling any copy cancels them all.
    void cancel() const;
    bool isCancelled() const;
    CancellationNotifier *notifier() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Ends when the duration has passed or the token is cancelled, whichever
// comes first, and never throws. A cancellation resumes the sleeper from the
// event loop, not from inside cancel(), so the canceller's own code is never
// interleaved with the sleeper's.
QCoro::Task<void> cancellableSleep(CancellationToken token, std::chrono::milliseconds duration);

} // namespace brindlecap
