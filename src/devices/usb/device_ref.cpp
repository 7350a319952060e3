/*
 * Takes one framework reference on construction and gives it back on destruction, through the same
 * binding.
 */
#include "device_ref.h"

#include "mobile_device.h"

namespace brindlecap {

RetainedDeviceRef::RetainedDeviceRef(DeviceRef ref, std::shared_ptr<const MobileDevice> md)
    : ref(ref)
    , md(std::move(md))
{
    // The parameter md was moved from above and is now null, so the member must be named.
    this->md->retain(ref.raw);
}

RetainedDeviceRef::~RetainedDeviceRef()
{
    md->release(ref.raw);
}

} // namespace brindlecap
