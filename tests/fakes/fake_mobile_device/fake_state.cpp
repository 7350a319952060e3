/*
 * Holds the process-wide state of a fake device library and checks how callers use its handles. A
 * Call runs the test's hook first, then takes the lock, logs the call and tests the handle or
 * connection. Misuse is added to a list of violations and leaves the Call without a device, so the
 * entry point can still answer. The helpers after it count references, play back scripted
 * statuses, and copy or swap counted values.
 */
#include "fake_state.h"

#include <cstdlib>
#include <cstring>

namespace brindlecap::fakemd {

void releaseValues(md_device &device)
{
    for (auto &[key, value] : device.values)
        bc_release(value);
    device.values.clear();
    for (bc_ref *slot : {&device.apps, &device.lookupRaw, &device.lastLookupOptions, &device.iconReply,
                         &device.lastSentMessage}) {
        // Nulling the slots and clearing the map keeps a later call from giving the same reference
        // back twice.
        bc_release(*slot);
        *slot = nullptr;
    }
}

State &state()
{
    // Never destroyed: a connection released by a static destructor of the
    // test program may still reach it at exit.
    static State *const instance = new State;
    return *instance;
}

md_device *knownDevice(State &s, md_device_ref device)
{
    // Membership is tested by address before forgotten is read, so an unknown pointer is not
    // dereferenced.
    if (!device || !s.knownDevices.count(device) || device->forgotten)
        return nullptr;
    return device;
}

std::string udidText(const md_device *device)
{
    return device && device->udid ? *device->udid : std::string();
}

namespace {

std::string threadTag(const State &s)
{
    return std::this_thread::get_id() == s.mainThread ? "@main" : "@other";
}

void violation(State &s, const std::string &text)
{
    s.violations.push_back(text);
}

} // namespace

Call::Call(const char *op, md_device_ref device, bool countZeroAllowed)
    : m_state(fakemd::state())
{
    begin(op, device);
    // An unknown or forgotten handle is named with empty parentheses, because knownDevice gives
    // null for it.
    const std::string call = std::string(op) + "(" + udidText(knownDevice(m_state, device)) + ")";
    if (!device)
        violation(m_state, call + " on a NULL handle");
    else if (!m_state.knownDevices.count(device))
        violation(m_state, call + " on an unknown handle");
    else if (device->forgotten)
        violation(m_state, call + " on a handle from before the last reset");
    else if (device->refcount <= 0 && !countZeroAllowed)
        violation(m_state, call + " on a handle at count 0");
    else
        m_device = device;
}

Call::Call(const char *op, md_service_ref connection)
    : m_state(fakemd::state())
{
    md_device_ref owner = nullptr;
    {
        // Held for the lookup alone, so that the hook in begin() runs without it.
        Lock lock(m_state.mutex);
        const auto found = m_state.liveConnections.find(connection);
        if (found != m_state.liveConnections.end())
            owner = found->second->device;
    }
    begin(op, owner);
    // The connection may have gone while the hook ran; look again.
    const auto found = m_state.liveConnections.find(connection);
    if (found == m_state.liveConnections.end()) {
        violation(m_state, std::string(op) + "() on a released or unknown connection");
        return;
    }
    m_connection = found->second;
    m_device = m_connection->device;
}

Call::Call(const char *op)
    : m_state(fakemd::state())
{
    begin(op, nullptr);
}

void Call::begin(const char *op, md_device_ref device)
{
    fakemd_hook_fn hook;
    void *context;
    {
        // Hook and context are copied together, so they match. The hook then runs unlocked and may
        // wait for another thread that calls the fake.
        Lock lock(m_state.mutex);
        hook = m_state.hook;
        context = m_state.hookContext;
    }
    if (hook)
        hook(op, device, context);
    // Kept until the Call is destroyed, so the checks and the entry point's own work form one
    // locked step. A log entry reads like "op(udid)@main".
    m_lock = Lock(m_state.mutex);
    m_state.callLog.push_back(std::string(op) + "(" + udidText(knownDevice(m_state, device)) + ")"
                              + threadTag(m_state));
}

void dropReference(State &s, md_device *device, const char *op)
{
    if (device->refcount <= 0) {
        violation(s, std::string(op) + "(" + udidText(device) + ") below count 0");
        return;
    }
    // Reached only from 1 upwards, so the count stops at 0.
    --device->refcount;
}

uint32_t nextStatus(md_device *device, const std::string &op)
{
    auto &queue = device->scripts[op];
    if (queue.empty())
        return 0;
    const uint32_t status = queue.front();
    // A script of 5, 7 answers 5, 7, 7 and so on.
    if (queue.size() > 1)
        queue.pop_front();
    return status;
}

bc_ref deepCopy(bc_ref value)
{
    switch (bc_kind(value)) {
    case BC_ARRAY: {
        bc_ref copy = bc_array_new();
        for (size_t i = 0; i < bc_array_count(value); ++i) {
            bc_ref item = deepCopy(bc_array_at(value, i));
            bc_array_append(copy, item);
            bc_release(item);
        }
        return copy;
    }
    case BC_DICT: {
        bc_ref copy = bc_dict_new();
        for (size_t i = 0; i < bc_dict_count(value); ++i) {
            bc_ref item = deepCopy(bc_dict_value_at(value, i));
            bc_dict_set(copy, bc_dict_key_at(value, i), item);
            bc_release(item);
        }
        return copy;
    }
    default:
        // Retained so that the caller owns one reference whichever branch ran.
        return bc_retain(value);
    }
}

void replaceValue(bc_ref &slot, bc_ref value)
{
    // Retaining comes first: if value is already in the slot, releasing first could drop its last
    // reference.
    bc_retain(value);
    bc_release(slot);
    slot = value;
}

std::string textOf(bc_ref string)
{
    size_t length = 0;
    // The explicit length keeps any NUL inside the text.
    const char *utf8 = bc_string_utf8(string, &length);
    return utf8 ? std::string(utf8, length) : std::string();
}

char *copyText(const std::string &text)
{
    // One byte more for the terminator; the memory is given back with free.
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace brindlecap::fakemd
