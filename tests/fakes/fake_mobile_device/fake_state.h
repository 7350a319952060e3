#pragma once

#include "corevalues.h"

// The entry points and controls are the library's whole export; everything
// else is built hidden.
#pragma GCC visibility push(default)
#include "fake_mobile_device.h"
#pragma GCC visibility pop

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// What the device-handle type points at inside the fake.
struct md_device {
    std::optional<std::string> udid;
    int32_t interfaceType = 1;
    int64_t refcount = 1;
    bool frameworkReferenceHeld = true;
    bool forgotten = false;
    int32_t paired = 1;

    std::map<std::string, bc_ref> values;
    std::map<std::string, std::deque<uint32_t>> scripts;

    bc_ref apps = nullptr;
    bool lookupRawSet = false;
    bc_ref lookupRaw = nullptr;
    bc_ref lastLookupOptions = nullptr;

    bc_ref iconReply = nullptr;
    bool nullConnection = false;
    bool badSocket = false;
    std::optional<std::string> lastServiceName;
    int64_t rcvtimeoAtSendMs = -1;
    bc_ref lastSentMessage = nullptr;
    uint32_t lastSendFormat = 0;

    std::map<std::string, uint32_t> uninstallStatuses;
    std::vector<std::string> uninstalled;
};

namespace brindlecap::fakemd {

// Gives back every value the fake holds for a device.
void releaseValues(md_device &device);

// A service connection's payload. Both socket ends stay open until the
// connection's last reference goes.
struct Connection {
    md_device *device = nullptr;
    bc_ref self = nullptr;
    int socket = -1;
    int peer = -1;
};

struct State {
    // Recursive, because releasing a value under the lock may run a
    // connection's destructor, which takes it again.
    std::recursive_mutex mutex;
    std::thread::id mainThread;

    std::vector<std::unique_ptr<md_device>> devices;
    std::vector<std::unique_ptr<md_device>> forgottenDevices;
    std::unordered_set<const md_device *> knownDevices;
    std::unordered_map<bc_ref, Connection *> liveConnections;

    md_notification_fn callback = nullptr;
    void *callbackContext = nullptr;
    uint32_t subscribeStatus = 0;
    int subscribeCount = 0;
    int logLevelCalls = 0;
    int32_t lastLogLevel = -1;
    bc_ref lastSubscribeOptions = nullptr;

    std::map<uint32_t, std::pair<const char *, std::optional<std::string>>> errorInfo;
    // Names handed out by AMDErrorString stay valid for the whole process.
    std::deque<std::string> errorNames;

    std::vector<std::string> callLog;
    std::vector<std::string> violations;

    fakemd_hook_fn hook = nullptr;
    void *hookContext = nullptr;
};

using Lock = std::unique_lock<std::recursive_mutex>;

State &state();

// The answer of a call on a handle that must not be used.
constexpr uint32_t deadHandleStatus = 0xe800000b;

// One entry-point call: runs the hook, then takes the lock and logs the
// call. device() is the handle when it may be used, else null (a violation
// has then been recorded).
class Call
{
public:
    // countZeroAllowed: only release may reach a handle at count 0, so that
    // going below 0 is reported once, as such.
    Call(const char *op, md_device_ref device, bool countZeroAllowed = false);
    Call(const char *op, md_service_ref connection);
    explicit Call(const char *op);

    md_device *device() const { return m_device; }
    Connection *connection() const { return m_connection; }
    State &state() const { return m_state; }

private:
    void begin(const char *op, md_device_ref device);

    State &m_state;
    Lock m_lock;
    md_device *m_device = nullptr;
    Connection *m_connection = nullptr;
};

// A handle the fake knows and has not forgotten, whatever its count.
md_device *knownDevice(State &s, md_device_ref device);

// Drops one reference; below zero is a violation.
void dropReference(State &s, md_device *device, const char *op);

// The next status of a scripted op; the last one repeats, none gives 0.
uint32_t nextStatus(md_device *device, const std::string &op);

// A copy that shares nothing mutable with the original: containers are
// rebuilt, immutable values are retained.
bc_ref deepCopy(bc_ref value);

// Releases old and stores a retained value.
void replaceValue(bc_ref &slot, bc_ref value);

// Adds the devices of the FAKEMD_SCENARIO file, if one is named, and
// attaches them from a thread of the fake's own. Called by a successful
// subscription, with the lock held.
void startScenario();

std::string textOf(bc_ref string);
std::string udidText(const md_device *device);
char *copyText(const std::string &text);

} // namespace brindlecap::fakemd
