#pragma once

#include "freed_memory.h"
#include "state_types.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace brindlecap {

class AppState;
class LocalHistoryStore;
struct RefreshRun;

// The refresh runs of one AppState: which run is current, how many are in
// flight, and the run itself, from the device read to the device-connected
// event. Owned by the state, which it changes only through its own setters.
//
// Several runs can be suspended at once; only the one whose generation is
// still current may change the state after a wait. Each wait is followed by
// the same two checks: the state, and this controller with it, may have been
// destroyed (its owner may go while a run waits), and a newer refresh, a
// disconnect or a delete may have superseded the run.
class RefreshController
{
public:
    explicit RefreshController(AppState &state);

    ~RefreshController();
    RefreshController(const RefreshController &) = delete;
    RefreshController &operator=(const RefreshController &) = delete;

    // How long the program stays quiet, no run and no other burst, before
    // the memory freed on the way goes back to the system.
    static constexpr std::chrono::milliseconds idleTrimDelay = IdleMemoryTrim::defaultDelay;

    // Supersedes the running refresh and posts a new one; returns at once.
    void refresh(RefreshMode mode);
    // Cancels the running refresh's token and moves the generation on, so
    // that no run started before changes the state after its next wait.
    void supersede();

    qint64 generation() const { return m_generation; }
    // The most recently asked refresh; null before the first.
    std::shared_ptr<RefreshTicket> ticket() const { return m_ticket; }
    // Runs that have begun and not yet ended, superseded ones included.
    qint64 inFlight() const { return m_inFlight; }
    // Runs asked for and runs begun: a posted run turns loading on only once
    // it begins, so the two tell a quiet state from one about to load.
    qint64 runsAsked() const { return m_runsAsked; }
    qint64 runsBegun() const { return m_runsBegun; }
    // Devices whose device-connected event this run of the program has sent.
    QSet<QString> reportedDevices() const { return m_reportedDevices; }

private:
    // Whether a run of this generation may still change the state.
    bool isCurrent(qint64 generation) const { return generation == m_generation; }

    QCoro::Task<void> run(qint64 generation, RefreshMode mode, CancellationToken token);
    // The body of run(), which alone ends the run with endRun(): called on
    // its own it would leave loading on.
    QCoro::Task<void> perform(qint64 generation, RefreshMode mode, CancellationToken token);
    // One run has ended; the last one to end clears the loading state.
    void endRun();

    // The steps of a run. Each returns false once the run must stop: the
    // state is gone, the run was superseded, or there is nothing to show.
    QCoro::Task<bool> read(std::shared_ptr<RefreshRun> run);
    QCoro::Task<bool> lookUp(std::shared_ptr<RefreshRun> run);
    QCoro::Task<bool> measure(std::shared_ptr<RefreshRun> run);
    void report(const RefreshRun &run);
    // The one way a run shows its rows: built on another thread, set here
    // if the run is still current, which it answers.
    QCoro::Task<bool> publishRows(std::shared_ptr<RefreshRun> run);

    // A new store over the device's history file, read by its first record.
    std::shared_ptr<LocalHistoryStore> historyStore(const QString &deviceID) const;
    void reportReadFailure(const std::exception_ptr &error);
    // Writes the measured sizes with their date; nothing without a date. A
    // failure leaves only the values in memory.
    void saveMeasuredSizes(const QString &deviceID);

    AppState &m_state;
    qint64 m_generation = 0;
    std::shared_ptr<RefreshTicket> m_ticket;
    qint64 m_inFlight = 0;
    qint64 m_runsAsked = 0;
    qint64 m_runsBegun = 0;
    QSet<QString> m_reportedDevices;
    // Held while any run is in flight.
    std::optional<IdleMemoryTrimHold> m_trimHold;
};

} // namespace brindlecap
