// The framework's entry points as the fake answers them. Logged names are
// the binding's member names, so tests read the log in the program's terms.
#include "fake_state.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using namespace brindlecap::fakemd;

namespace {

// Without a usable device the answer is deadHandleStatus and the script is not advanced, so misuse
// does not use up a scripted status.
uint32_t scripted(const Call &call, const char *op)
{
    return call.device() ? nextStatus(call.device(), op) : deadHandleStatus;
}

bool contains(bc_ref strings, const std::string &text)
{
    for (size_t i = 0; i < bc_array_count(strings); ++i) {
        if (textOf(bc_array_at(strings, i)) == text)
            return true;
    }
    return false;
}

// Attributes that are absent or not an array leave the record whole. With a record of Name, Size
// and Version and the attributes Name and Path, the result holds Name alone: an attribute the
// record lacks is left out, not filled in. The caller releases the result.
bc_ref limitedRecord(bc_ref record, bc_ref attributes)
{
    if (bc_kind(attributes) != BC_ARRAY || bc_kind(record) != BC_DICT)
        return deepCopy(record);
    bc_ref limited = bc_dict_new();
    for (size_t i = 0; i < bc_dict_count(record); ++i) {
        bc_ref key = bc_dict_key_at(record, i);
        if (!contains(attributes, textOf(key)))
            continue;
        bc_ref value = deepCopy(bc_dict_value_at(record, i));
        bc_dict_set(limited, key, value);
        // The dict has its own hold on the entry by now, so this gives up only the reference that
        // deepCopy returned.
        bc_release(value);
    }
    return limited;
}

// Walks the stored apps, not the requested identifiers. With apps a, b and c and "BundleIDs" of b
// and x, the answer holds only b, and the unknown x is no error. An empty "BundleIDs" array gives
// an empty dict, unlike an absent one, which gives all.
bc_ref lookupAnswer(const md_device *device, bc_ref options)
{
    if (device->lookupRawSet)
        return deepCopy(device->lookupRaw);
    bc_ref bundleIDs = bc_dict_get_cstr(options, "BundleIDs");
    bc_ref attributes = bc_dict_get_cstr(options, "ReturnAttributes");
    bc_ref answer = bc_dict_new();
    for (size_t i = 0; i < bc_dict_count(device->apps); ++i) {
        bc_ref bundleID = bc_dict_key_at(device->apps, i);
        if (bundleIDs && !contains(bundleIDs, textOf(bundleID)))
            continue;
        bc_ref record = limitedRecord(bc_dict_value_at(device->apps, i), attributes);
        bc_dict_set(answer, bundleID, record);
        bc_release(record);
    }
    return answer;
}

// Builds a new dict without the app and swaps it in. An identifier that is not among the apps
// leaves the records untouched.
void removeApp(md_device *device, const std::string &bundleID)
{
    if (!bc_dict_get_cstr(device->apps, bundleID.c_str()))
        return;
    bc_ref remaining = bc_dict_new();
    for (size_t i = 0; i < bc_dict_count(device->apps); ++i) {
        if (textOf(bc_dict_key_at(device->apps, i)) != bundleID)
            bc_dict_set(remaining, bc_dict_key_at(device->apps, i), bc_dict_value_at(device->apps, i));
    }
    // The old dict goes only after the kept entries are in the new one, because the keys and
    // values read in the loop belong to it.
    bc_release(device->apps);
    device->apps = remaining;
}

// Runs when the last reference to the connection object is released. That can happen outside any
// entry point, so it takes the lock itself. The handle leaves liveConnections before the memory
// goes, so a later call on it is not matched to a deleted Connection.
void destroyConnection(void *payload)
{
    auto *connection = static_cast<Connection *>(payload);
    {
        Lock lock(state().mutex);
        state().liveConnections.erase(connection->self);
    }
    close(connection->socket);
    close(connection->peer);
    delete connection;
}

// Adds the two parts in milliseconds: 2 s and 500000 us give 2500. Anything below a millisecond is
// cut off, so 999 us reads as 0, the same as a socket with no timeout set.
int64_t receiveTimeoutMs(int socket)
{
    timeval timeout{};
    socklen_t length = sizeof timeout;
    if (getsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, &length) != 0)
        return -1;
    return int64_t(timeout.tv_sec) * 1000 + timeout.tv_usec / 1000;
}

} // namespace

// The declarations in mobile_device_abi.h carry default visibility here, so
// these definitions are exported while everything else stays hidden.
extern "C" {

uint32_t AMDeviceNotificationSubscribeWithOptions(md_notification_fn callback, uint32_t, uint32_t, void *context,
                                                  md_subscription_ref *out_subscription, bc_ref options)
{
    // Each entry point starts with a Call and then uses the shared state without a Lock of its
    // own, so the Call has to live until the function returns.
    Call call("subscribeWithOptions");
    State &s = call.state();
    // The count and the options are recorded before the status is looked at, so a refused
    // subscription can be inspected too. A refusal leaves an earlier callback in place.
    ++s.subscribeCount;
    bc_ref copied = deepCopy(options);
    bc_release(s.lastSubscribeOptions);
    s.lastSubscribeOptions = copied;
    if (s.subscribeStatus != 0)
        return s.subscribeStatus;
    s.callback = callback;
    s.callbackContext = context;
    // Only the address matters: it gives the caller a non-null subscription. Every subscription
    // gets the same one, and unsubscribing ignores it and clears the single callback.
    static int token;
    if (out_subscription)
        *out_subscription = &token;
    // Comes after the callback is stored, since the attach notifications it starts would otherwise
    // find no subscription. With a scenario set, each successful subscription adds its devices
    // again.
    startScenario();
    return 0;
}

uint32_t AMDeviceNotificationUnsubscribe(md_subscription_ref)
{
    Call call("unsubscribe");
    call.state().callback = nullptr;
    call.state().callbackContext = nullptr;
    return 0;
}

#ifndef FAKEMD_OMIT_CONNECT
uint32_t AMDeviceConnect(md_device_ref device)
{
    Call call("connect", device);
    return scripted(call, "connect");
}
#endif

// Answers 0 for a usable device even if no connect came before, and so does AMDeviceStopSession
// for sessions. A test that cares about the pairing of such calls has to read the call log.
uint32_t AMDeviceDisconnect(md_device_ref device)
{
    Call call("disconnect", device);
    return call.device() ? 0 : deadHandleStatus;
}

int32_t AMDeviceIsPaired(md_device_ref device)
{
    Call call("isPaired", device);
    return call.device() ? call.device()->paired : 0;
}

uint32_t AMDevicePair(md_device_ref device)
{
    Call call("pair", device);
    const uint32_t status = scripted(call, "pair");
    // Using the device here relies on deadHandleStatus not being 0, as scripted returns it when
    // there is no device. A failed pair leaves the paired answer unchanged.
    if (status == 0)
        call.device()->paired = 1;
    return status;
}

uint32_t AMDeviceValidatePairing(md_device_ref device)
{
    Call call("validatePairing", device);
    return scripted(call, "validatePairing");
}

uint32_t AMDeviceStartSession(md_device_ref device)
{
    Call call("startSession", device);
    return scripted(call, "startSession");
}

uint32_t AMDeviceStopSession(md_device_ref device)
{
    Call call("stopSession", device);
    return call.device() ? 0 : deadHandleStatus;
}

md_device_ref AMDeviceRetain(md_device_ref device)
{
    Call call("retain", device);
    // A handle without a usable device is returned all the same but not counted, so a retain
    // cannot bring a dead handle back.
    if (call.device())
        ++call.device()->refcount;
    return device;
}

void AMDeviceRelease(md_device_ref device)
{
    Call call("release", device, true);
    if (call.device())
        dropReference(call.state(), call.device(), "release");
}

int32_t AMDeviceGetInterfaceType(md_device_ref device)
{
    Call call("interfaceType", device);
    return call.device() ? call.device()->interfaceType : 0;
}

bc_ref AMDeviceCopyDeviceIdentifier(md_device_ref device)
{
    Call call("copyIdentifier", device);
    if (!call.device() || !call.device()->udid)
        return nullptr;
    return bc_string_new(call.device()->udid->data(), call.device()->udid->size());
}

// The domain argument is ignored: a key answers the same value whichever domain is asked for. A
// key that is not a string answers null.
bc_ref AMDeviceCopyValue(md_device_ref device, bc_ref, bc_ref key)
{
    Call call("copyValue", device);
    if (!call.device() || bc_kind(key) != BC_STRING)
        return nullptr;
    const auto found = call.device()->values.find(textOf(key));
    return found == call.device()->values.end() ? nullptr : deepCopy(found->second);
}

uint32_t AMDeviceLookupApplications(md_device_ref device, bc_ref options, bc_ref *out_result)
{
    Call call("lookupApplications", device);
    if (!call.device())
        return deadHandleStatus;
    md_device *d = call.device();
    // Recorded before the status is drawn, so the options of a failing lookup can be read as well.
    // On failure the caller's result is not written.
    bc_ref copied = deepCopy(options);
    bc_release(d->lastLookupOptions);
    d->lastLookupOptions = copied;
    const uint32_t status = nextStatus(d, "lookup");
    if (status == 0 && out_result)
        *out_result = lookupAnswer(d, options);
    return status;
}

uint32_t AMDeviceSecureUninstallApplication(void *, md_device_ref device, bc_ref bundle_id, bc_ref, void *, void *)
{
    Call call("secureUninstall", device);
    if (!call.device())
        return deadHandleStatus;
    const std::string bundleID = textOf(bundle_id);
    // Each attempt is listed, failed ones included. If "com.x" is set to answer 7, the call
    // returns 7, lists "com.x" and keeps its record. Without a set status it returns 0 and the
    // record goes, and an app that was never there also answers 0.
    call.device()->uninstalled.push_back(bundleID);
    const auto found = call.device()->uninstallStatuses.find(bundleID);
    const uint32_t status = found == call.device()->uninstallStatuses.end() ? 0 : found->second;
    if (status == 0)
        removeApp(call.device(), bundleID);
    return status;
}

// The text still belongs to the fake and must not be freed, unlike the result of AMDCopyErrorText,
// which the caller releases.
const char *AMDErrorString(uint32_t code)
{
    Call call("errorStringFn");
    const auto found = call.state().errorInfo.find(code);
    return found == call.state().errorInfo.end() ? nullptr : found->second.first;
}

bc_ref AMDCopyErrorText(uint32_t code)
{
    Call call("copyErrorText");
    const auto found = call.state().errorInfo.find(code);
    if (found == call.state().errorInfo.end() || !found->second.second)
        return nullptr;
    const std::string &text = *found->second.second;
    return bc_string_new(text.data(), text.size());
}

void AMDSetLogLevel(int32_t level)
{
    Call call("setLogLevel");
    ++call.state().logLevelCalls;
    call.state().lastLogLevel = level;
}

uint32_t AMDeviceSecureStartService(md_device_ref device, bc_ref service, bc_ref, md_service_ref *out_connection)
{
    Call call("secureStartService", device);
    if (!call.device())
        return deadHandleStatus;
    md_device *d = call.device();
    d->lastServiceName = textOf(service);
    const uint32_t status = nextStatus(d, "startService");
    // A failed start leaves the caller's connection unwritten, whereas a successful one with null
    // connections on writes null and still answers 0.
    if (status != 0 || !out_connection)
        return status;
    *out_connection = nullptr;
    if (d->nullConnection)
        return 0;
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0)
        return deadHandleStatus;
    // The object and its handle point at each other, so self starts as null and is filled in once
    // the opaque value exists.
    auto *connection = new Connection{d, nullptr, sockets[0], sockets[1]};
    connection->self = bc_opaque_new(connection, destroyConnection);
    // This entry must not count as a reference: the caller holds the only one, and
    // destroyConnection, which removes the entry, runs when that one is released.
    call.state().liveConnections.emplace(connection->self, connection);
    *out_connection = connection->self;
    return 0;
}

uint32_t AMDServiceConnectionSendMessage(md_service_ref connection, bc_ref message, uint32_t format)
{
    Call call("sendMessage", connection);
    if (!call.connection())
        return deadHandleStatus;
    md_device *d = call.device();
    // The timeout is read at this moment because the program sets it on the socket beforehand. The
    // message is only stored, never written to the socket.
    d->rcvtimeoAtSendMs = receiveTimeoutMs(call.connection()->socket);
    bc_ref copied = deepCopy(message);
    bc_release(d->lastSentMessage);
    d->lastSentMessage = copied;
    d->lastSendFormat = format;
    return nextStatus(d, "send");
}

uint32_t AMDServiceConnectionReceiveMessage(md_service_ref connection, bc_ref *out_reply, uint32_t *)
{
    Call call("receiveMessage", connection);
    if (!call.connection())
        return deadHandleStatus;
    // The reply comes from the device's stored icon reply and not through the socket, so it needs
    // no earlier send and the receive timeout plays no part.
    const uint32_t status = nextStatus(call.device(), "receive");
    if (status == 0 && out_reply)
        *out_reply = deepCopy(call.device()->iconReply);
    return status;
}

// Changes nothing: the sockets stay open and the handle stays valid until the connection is
// released.
uint32_t AMDServiceConnectionInvalidate(md_service_ref connection)
{
    Call call("invalidateConnection", connection);
    return call.connection() ? 0 : deadHandleStatus;
}

#ifndef FAKEMD_OMIT_GET_SOCKET
int AMDServiceConnectionGetSocket(md_service_ref connection)
{
    Call call("connectionSocket", connection);
    if (!call.connection() || call.device()->badSocket)
        return -1;
    // The descriptor stays the connection's own. destroyConnection closes it, so a caller that
    // closed it too would cause a second close.
    return call.connection()->socket;
}
#endif

} // extern "C"
