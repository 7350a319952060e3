/*
 * Prepares the fake's devices, values and scripted answers, and reads back what the program's
 * calls left behind. Setters and entry points share one State behind one mutex: a setter stores an
 * answer under the lock, and a later framework call picks it up or records its own arguments there
 * for a getter. A device handle goes through controlled before its fields are touched, under the
 * same lock hold. fakemd_notify runs the other way, from the test into the program, and lets go of
 * the lock for the callback. It needs an earlier successful subscription.
 */
#include "fake_state.h"

#include <cstdlib>
#include <set>

using namespace brindlecap::fakemd;

namespace {

// A control given a handle the fake does not know answers its "nothing"
// value instead of touching memory it does not own.
md_device *controlled(State &s, md_device_ref device)
{
    return knownDevice(s, device);
}

// Ends each line with a newline, the last one too: "a" and "b" become "a\nb\n", while an empty
// list gives "". That is why a test can compare the violations with an empty string.
std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const auto &line : lines)
        text += line + "\n";
    return text;
}

// The names fakemd_script accepts. They must match the names the entry points pass when they ask
// for their next status: a name missing here cannot be scripted, and one that no entry point asks
// for would be accepted without effect.
const std::set<std::string> &scriptedOps()
{
    static const std::set<std::string> ops{"connect", "pair", "validatePairing", "startSession",
                                           "lookup", "startService", "send", "receive"};
    return ops;
}

} // namespace

extern "C" {

// Devices are moved aside rather than destroyed, so a handle kept from an earlier test still
// points at memory that exists and can be reported as forgotten. The entries of knownDevices,
// errorNames and liveConnections are left in place.
void fakemd_reset(void)
{
    State &s = state();
    Lock lock(s.mutex);
    for (auto &device : s.devices) {
        // The stored values go back now although the device object stays, so that a count of live
        // values taken after a reset does not include them.
        releaseValues(*device);
        device->forgotten = true;
        s.forgottenDevices.push_back(std::move(device));
    }
    s.devices.clear();
    s.callback = nullptr;
    s.callbackContext = nullptr;
    s.subscribeStatus = 0;
    s.subscribeCount = 0;
    s.logLevelCalls = 0;
    s.lastLogLevel = -1;
    bc_release(s.lastSubscribeOptions);
    s.lastSubscribeOptions = nullptr;
    s.errorInfo.clear();
    s.callLog.clear();
    s.violations.clear();
    s.hook = nullptr;
    s.hookContext = nullptr;
    s.mainThread = std::this_thread::get_id();
}

md_device_ref fakemd_add_device(const char *udid, int32_t interface_type)
{
    State &s = state();
    Lock lock(s.mutex);
    auto device = std::make_unique<md_device>();
    if (udid)
        device->udid = udid;
    device->interfaceType = interface_type;
    md_device *raw = device.get();
    // The raw pointer is the handle. It stays valid when the unique_ptr moves into s.devices and,
    // on a reset, into forgottenDevices, because only the owner moves and not the device.
    s.knownDevices.insert(raw);
    s.devices.push_back(std::move(device));
    return raw;
}

void fakemd_set_value(md_device_ref device, const char *key, bc_ref value)
{
    State &s = state();
    Lock lock(s.mutex);
    md_device *d = controlled(s, device);
    if (!d || !key)
        return;
    // An old value is released and erased first, as emplace does not overwrite an existing key.
    // With a null value the function ends there, which makes it a removal.
    auto found = d->values.find(key);
    if (found != d->values.end()) {
        bc_release(found->second);
        d->values.erase(found);
    }
    if (value)
        d->values.emplace(key, deepCopy(value));
}

// An unknown device handle is not filtered out here: the callback still receives it, and only the
// reference drop afterwards looks it up.
int fakemd_notify(md_device_ref device, uint32_t kind, int on_own_thread)
{
    State &s = state();
    md_notification_fn callback;
    void *context;
    {
        // The callback and its context are copied together under the lock, then used without it. A
        // callback that calls entry points from the fake's own thread would otherwise wait for a
        // lock held by the thread that is joining it.
        Lock lock(s.mutex);
        callback = s.callback;
        context = s.callbackContext;
    }
    if (!callback)
        return -1;
    const md_notification info{device, kind};
    if (on_own_thread) {
        // Capturing by reference is sound only because the join follows at once, while info,
        // callback and context are still in scope.
        std::thread thread([&] { callback(&info, context); });
        thread.join();
    } else {
        callback(&info, context);
    }
    // The reference goes after the callback has returned, so the program can still retain the
    // handle while handling the detach. Clearing the flag first makes a second kind 2 notification
    // leave the count alone.
    if (kind == 2) {
        Lock lock(s.mutex);
        md_device *d = controlled(s, device);
        if (d && d->frameworkReferenceHeld) {
            d->frameworkReferenceHeld = false;
            dropReference(s, d, "detach");
        }
    }
    return 0;
}

void fakemd_set_subscribe_status(uint32_t status)
{
    Lock lock(state().mutex);
    state().subscribeStatus = status;
}

int fakemd_subscribe_count(void)
{
    Lock lock(state().mutex);
    return state().subscribeCount;
}

int fakemd_log_level_calls(void)
{
    Lock lock(state().mutex);
    return state().logLevelCalls;
}

int32_t fakemd_last_log_level(void)
{
    Lock lock(state().mutex);
    return state().lastLogLevel;
}

bc_ref fakemd_last_subscribe_options(void)
{
    Lock lock(state().mutex);
    return deepCopy(state().lastSubscribeOptions);
}

int fakemd_script(md_device_ref device, const char *op, const uint32_t *statuses, size_t count)
{
    State &s = state();
    Lock lock(s.mutex);
    md_device *d = controlled(s, device);
    // A misspelt op is refused here, so a test that checks the result learns of it.
    if (!d || !op || !scriptedOps().count(op))
        return -1;
    // Replaces whatever is left of an earlier script for this op instead of appending to it.
    d->scripts[op] = std::deque<uint32_t>(statuses, statuses + count);
    return 0;
}

void fakemd_set_paired(md_device_ref device, int32_t paired)
{
    State &s = state();
    Lock lock(s.mutex);
    if (md_device *d = controlled(s, device))
        d->paired = paired;
}

void fakemd_set_apps(md_device_ref device, bc_ref apps)
{
    State &s = state();
    Lock lock(s.mutex);
    if (md_device *d = controlled(s, device)) {
        bc_ref copied = deepCopy(apps);
        bc_release(d->apps);
        d->apps = copied;
    }
}

void fakemd_set_lookup_raw(md_device_ref device, bc_ref value)
{
    State &s = state();
    Lock lock(s.mutex);
    if (md_device *d = controlled(s, device)) {
        bc_ref copied = deepCopy(value);
        bc_release(d->lookupRaw);
        d->lookupRaw = copied;
        // The flag, not the value, switches the override on, since null is itself a possible raw
        // answer. It stays on for this device, and later fakemd_set_apps calls no longer change
        // what a lookup answers.
        d->lookupRawSet = true;
    }
}

bc_ref fakemd_last_lookup_options(md_device_ref device)
{
    State &s = state();
    Lock lock(s.mutex);
    md_device *d = controlled(s, device);
    return d ? deepCopy(d->lastLookupOptions) : nullptr;
}

void fakemd_set_icon_reply(md_device_ref device, bc_ref reply)
{
    State &s = state();
    Lock lock(s.mutex);
    if (md_device *d = controlled(s, device)) {
        bc_ref copied = deepCopy(reply);
        bc_release(d->iconReply);
        d->iconReply = copied;
    }
}

void fakemd_set_null_connection(md_device_ref device, int on)
{
    State &s = state();
    Lock lock(s.mutex);
    if (md_device *d = controlled(s, device))
        d->nullConnection = on != 0;
}

void fakemd_set_bad_socket(md_device_ref device, int on)
{
    State &s = state();
    Lock lock(s.mutex);
    if (md_device *d = controlled(s, device))
        d->badSocket = on != 0;
}

int64_t fakemd_rcvtimeo_at_send_ms(md_device_ref device)
{
    State &s = state();
    Lock lock(s.mutex);
    md_device *d = controlled(s, device);
    return d ? d->rcvtimeoAtSendMs : -1;
}

bc_ref fakemd_last_sent_message(md_device_ref device)
{
    State &s = state();
    Lock lock(s.mutex);
    md_device *d = controlled(s, device);
    return d ? deepCopy(d->lastSentMessage) : nullptr;
}

uint32_t fakemd_last_send_format(md_device_ref device)
{
    State &s = state();
    Lock lock(s.mutex);
    md_device *d = controlled(s, device);
    return d ? d->lastSendFormat : 0;
}

char *fakemd_last_service_name(md_device_ref device)
{
    State &s = state();
    Lock lock(s.mutex);
    md_device *d = controlled(s, device);
    return d && d->lastServiceName ? copyText(*d->lastServiceName) : nullptr;
}

void fakemd_set_uninstall_status(md_device_ref device, const char *bundle_id, uint32_t status)
{
    State &s = state();
    Lock lock(s.mutex);
    if (md_device *d = controlled(s, device); d && bundle_id)
        d->uninstallStatuses[bundle_id] = status;
}

char *fakemd_uninstalled(md_device_ref device)
{
    State &s = state();
    Lock lock(s.mutex);
    md_device *d = controlled(s, device);
    // An unknown handle gives empty text, the same as a device on which nothing was uninstalled,
    // whereas fakemd_last_service_name answers null for one.
    return copyText(d ? joined(d->uninstalled) : std::string());
}

void fakemd_set_error_info(uint32_t code, const char *name, const char *text)
{
    State &s = state();
    Lock lock(s.mutex);
    // AMDErrorString hands this pointer out without a copy, so it must point into errorNames and
    // not at the caller's buffer. That container has to keep its strings in place as it grows.
    // Setting a code again adds another name and leaves the earlier one stored.
    const char *kept = nullptr;
    if (name) {
        s.errorNames.emplace_back(name);
        kept = s.errorNames.back().c_str();
    }
    s.errorInfo[code] = {kept, text ? std::optional<std::string>(text) : std::nullopt};
}

char *fakemd_call_log(void)
{
    Lock lock(state().mutex);
    return copyText(joined(state().callLog));
}

void fakemd_set_hook(fakemd_hook_fn hook, void *context)
{
    Lock lock(state().mutex);
    // Hook and context change under one hold of the lock, so a reader that takes it too cannot
    // pair a new hook with an old context.
    state().hook = hook;
    state().hookContext = context;
}

int64_t fakemd_refcount(md_device_ref device)
{
    State &s = state();
    Lock lock(s.mutex);
    md_device *d = controlled(s, device);
    return d ? d->refcount : -1;
}

char *fakemd_violations(void)
{
    Lock lock(state().mutex);
    return copyText(joined(state().violations));
}

void fakemd_clear_violations(void)
{
    Lock lock(state().mutex);
    // Empties only the report. Reference counts and dead handles stay as they are, so using the
    // same dead handle again is reported anew.
    state().violations.clear();
}

void fakemd_free(char *text)
{
    std::free(text);
}

} // extern "C"
