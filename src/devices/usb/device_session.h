#pragma once

#include "device_descriptor.h"
#include "device_ref.h"
#include "device_status_handler.h"
#include "home_screen_layout.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brindlecap {

class MobileDevice;

// "iPad" or "iPhone", for the texts of the Trust prompt and its time-out.
QString deviceNoun(const DeviceDescriptor &descriptor);

// Blocks the device thread while the user answers the Trust prompt. Passed
// in, so that a minute of waiting need not take a minute.
using PairingSleep = std::function<void(double seconds)>;
void realPairingSleep(double seconds);

namespace detail {

// Connects, pairs when the device does not trust this computer yet,
// validates the pairing and starts a session. Every failure after the
// connect leaves the device disconnected before it is thrown.
void openDeviceSession(const MobileDevice &md, DeviceRef device, const QString &noun,
                       const DeviceStatusHandler &handler, const PairingSleep &sleep);

// Stops the session and disconnects on every way out of the body.
class DeviceSessionCloser
{
public:
    DeviceSessionCloser(const MobileDevice &md, DeviceRef device)
        : m_md(md)
        , m_device(device)
    {
    }
    ~DeviceSessionCloser();

    DeviceSessionCloser(const DeviceSessionCloser &) = delete;
    DeviceSessionCloser &operator=(const DeviceSessionCloser &) = delete;

private:
    const MobileDevice &m_md;
    DeviceRef m_device;
};

} // namespace detail

// Runs body(device) inside one device session and returns its value; the
// body's own exception reaches the caller unchanged, after the session was
// stopped and the device disconnected. Blocks: call it on the device queue.
template <class Body>
auto withDeviceSession(std::shared_ptr<const MobileDevice> md, DeviceRef device, QString noun,
                       DeviceStatusHandler handler, Body body, PairingSleep sleep = realPairingSleep)
{
    detail::openDeviceSession(*md, device, noun, handler, sleep);
    const detail::DeviceSessionCloser closer(*md, device);
    return body(device);
}

// The Home Screen icon state from the springboard service, inside a
// session. No layout when the device answers with nothing usable; a failed
// service start, send or receive throws MobileDeviceError.
std::optional<HomeScreenLayout> fetchIconState(DeviceRef device, const MobileDevice &md);

} // namespace brindlecap
