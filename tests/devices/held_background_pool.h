#pragma once

#include "background.h"

#include <QSemaphore>

#include <memory>

namespace brindlecap::test {

// Keeps every thread of the background pool busy until release(), so that a
// test can tell work queued there from work done on the caller's thread: the
// latter finishes at once, the former only after the release.
class HeldBackgroundPool
{
public:
    HeldBackgroundPool()
        : m_threads(backgroundPool().maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            backgroundPool().start([gate = m_gate] { gate->acquire(); });
    }

    ~HeldBackgroundPool() { release(); }

    HeldBackgroundPool(const HeldBackgroundPool &) = delete;
    HeldBackgroundPool &operator=(const HeldBackgroundPool &) = delete;

    void release()
    {
        if (m_threads > 0)
            m_gate->release(std::exchange(m_threads, 0));
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    int m_threads;
};

} // namespace brindlecap::test
