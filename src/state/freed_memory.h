#pragma once

#include <QTimer>

#include <chrono>

namespace brindlecap {

// Hands the memory that the allocator keeps after frees back to the system.
// glibc keeps freed blocks in the arena of the thread that used them, and a
// refresh of thousands of apps leaves tens of MiB resident there long after
// its rows are gone. Does nothing with another allocator. Takes a few
// milliseconds, so it belongs after work, not inside it.
void returnFreedMemory();

// Returns freed memory once the program has been quiet for a while. Each
// burst of work that allocates and frees much (a refresh run, a wave of icon
// downloads) holds the trim off while it runs: a trim inside a burst gives
// back little, and the next allocations fault the pages in again. Main
// thread only.
class IdleMemoryTrim
{
public:
    // Pages handed back are faulted in again by the next burst, a few tens
    // of milliseconds at thousands of apps, so bursts that follow each other
    // closely keep them.
    static constexpr std::chrono::milliseconds defaultDelay{2000};

    explicit IdleMemoryTrim(std::chrono::milliseconds delay = defaultDelay);

    // The process's trim. Made on first use and never deleted, so its timer
    // never outlives the application object.
    static IdleMemoryTrim &shared();

    // A burst begins; nothing is trimmed until every hold is released.
    void hold();
    // The last release starts the quiet period; a hold within it stops it.
    void release();

    int holds() const { return m_holds; }
    // Whether a trim comes once the quiet period has passed.
    bool isPending() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
    int m_holds = 0;
};

// Holds the trim off for its lifetime.
class IdleMemoryTrimHold
{
public:
    explicit IdleMemoryTrimHold(IdleMemoryTrim &trim = IdleMemoryTrim::shared())
        : m_trim(&trim)
    {
        m_trim->hold();
    }
    ~IdleMemoryTrimHold() { m_trim->release(); }
    IdleMemoryTrimHold(const IdleMemoryTrimHold &) = delete;
    IdleMemoryTrimHold &operator=(const IdleMemoryTrimHold &) = delete;

private:
    IdleMemoryTrim *m_trim;
};

} // namespace brindlecap
