#pragma once

#include "mobile_device_abi.h"

#include <QHashFunctions>

#include <cstddef>
#include <functional>
#include <memory>

namespace brindlecap {

class MobileDevice;

// A framework device handle. It owns no reference by itself: whoever keeps
// one beyond a framework callback holds a RetainedDeviceRef.
struct DeviceRef {
    md_device_ref raw = nullptr;

    bool operator==(const DeviceRef &) const = default;
};

inline size_t qHash(DeviceRef ref, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<const void *>(ref.raw), seed);
}

// One framework reference on a device handle, from construction to the end
// of the last shared_ptr holding it, which may go on any thread. It keeps
// the binding alive for that final release.
class RetainedDeviceRef
{
public:
    RetainedDeviceRef(DeviceRef ref, std::shared_ptr<const MobileDevice> md);
    ~RetainedDeviceRef();

    RetainedDeviceRef(const RetainedDeviceRef &) = delete;
    RetainedDeviceRef &operator=(const RetainedDeviceRef &) = delete;

    const DeviceRef ref;
    const std::shared_ptr<const MobileDevice> md;
};

} // namespace brindlecap

template <>
struct std::hash<brindlecap::DeviceRef> {
    size_t operator()(brindlecap::DeviceRef ref) const noexcept { return std::hash<const void *>()(ref.raw); }
};
