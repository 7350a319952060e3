// Which refresh run is current, and the start and end of every run. The run
// itself is in refresh_pipeline.cpp.

#include "refresh_controller.h"

#include "app_state.h"
#include "freed_memory.h"
#include "state_file_writer.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QTimer>

namespace brindlecap {

RefreshController::RefreshController(AppState &state)
    : m_state(state)
{
}

RefreshController::~RefreshController() = default;

void RefreshController::supersede()
{
    if (m_ticket)
        m_ticket->token.cancel();
    ++m_generation;
}

void RefreshController::refresh(RefreshMode mode)
{
    supersede();
    const qint64 generation = m_generation;
    m_ticket = std::make_shared<RefreshTicket>(RefreshTicket{generation, CancellationToken{}});
    ++m_runsAsked;
    // Posted, not called: the run is an eager coroutine, and its first steps
    // must not run inside the caller (a change handler, or a delete run that
    // has not yet returned its outcomes). Qt drops the post if the state,
    // and this controller with it, is gone by then.
    QMetaObject::invokeMethod(
        &m_state, [this, generation, mode, token = m_ticket->token] { run(generation, mode, token); },
        Qt::QueuedConnection);
}

QCoro::Task<void> RefreshController::run(qint64 generation, RefreshMode mode, CancellationToken token)
{
    const QPointer<AppState> self(&m_state);
    ++m_runsBegun;
    // Nobody awaits this task: an exception left in it would be lost, and
    // the loading state would never end.
    // Named before the co_await (docs/named-tasks-before-co_await.md).
    QCoro::Task<void> body = perform(generation, mode, token);
    try {
        co_await std::move(body);
    } catch (...) {
    }
    // A run ends once the files it saved are written, so that whoever waits
    // for the end finds them on disk. The writer keeps its order, so the
    // last save handed to it covers every earlier one.
    if (self) {
        const QFuture<void> written = stateFilesWritten();
        co_await written;
    }
    if (self)
        endRun();
}

void RefreshController::endRun()
{
    --m_inFlight;
    if (m_inFlight == 0) {
        m_state.setIsLoading(false);
        m_state.setProgressMessage(std::nullopt);
        // The rows built and dropped on the way are freed by now; the trim
        // comes once this and every other burst have been quiet a while.
        m_trimHold.reset();
    }
}

} // namespace brindlecap
