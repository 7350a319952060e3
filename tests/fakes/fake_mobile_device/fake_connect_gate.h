#pragma once

#include "fake_mobile_device.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace brindlecap::test {

// Holds the device thread inside the fake framework's connect, where every
// session and identification starts, until opened. Lets a test act while a
// device operation is under way.
class FakeConnectGate
{
public:
    FakeConnectGate() { fakemd_set_hook(&FakeConnectGate::hook, this); }
    ~FakeConnectGate()
    {
        open();
        fakemd_set_hook(nullptr, nullptr);
    }
    FakeConnectGate(const FakeConnectGate &) = delete;
    FakeConnectGate &operator=(const FakeConnectGate &) = delete;

    // Whether a connect has reached the gate.
    bool entered() const { return m_entered.load(); }

    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    static void hook(const char *op, md_device_ref, void *context)
    {
        if (std::strcmp(op, "connect") != 0)
            return;
        auto *gate = static_cast<FakeConnectGate *>(context);
        gate->m_entered = true;
        std::unique_lock lock(gate->m_mutex);
        gate->m_changed.wait(lock, [gate] { return gate->m_open; });
    }

    std::atomic<bool> m_entered = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

} // namespace brindlecap::test
