/* The C interface of the device framework as this program uses it: the 24
 * entry points it looks up by name, in look-up order. These signatures are
 * our own contract, written from what the program passes and relies on; any
 * stand-in framework implements the same declarations.
 *
 * Status results are unsigned 32-bit codes, 0 meaning success. "Owned"
 * results are released by the caller with bc_release. */
#ifndef BRINDLECAP_MOBILE_DEVICE_ABI_H
#define BRINDLECAP_MOBILE_DEVICE_ABI_H

#include "corevalues.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct md_device *md_device_ref;      /* opaque device handle */
typedef bc_ref md_service_ref;                /* service connection: a BC_OPAQUE value */
typedef void *md_subscription_ref;

/* Handed to the notification callback: the device (may be NULL) and the
 * message kind, 1 = attached, 2 = detached. */
typedef struct {
    md_device_ref device;
    uint32_t message;
} md_notification;

#ifdef __cplusplus
static_assert(offsetof(md_notification, device) == 0, "device at offset 0");
static_assert(offsetof(md_notification, message) == 8, "message at offset 8");
#else
_Static_assert(offsetof(md_notification, device) == 0, "device at offset 0");
_Static_assert(offsetof(md_notification, message) == 8, "message at offset 8");
#endif

typedef void (*md_notification_fn)(const md_notification *info, void *context);

uint32_t AMDeviceNotificationSubscribeWithOptions(md_notification_fn callback, uint32_t zero1, uint32_t zero2,
                                                  void *context, md_subscription_ref *out_subscription,
                                                  bc_ref options);
uint32_t AMDeviceNotificationUnsubscribe(md_subscription_ref subscription);
uint32_t AMDeviceConnect(md_device_ref device);
uint32_t AMDeviceDisconnect(md_device_ref device);
int32_t AMDeviceIsPaired(md_device_ref device);                 /* 0 = not paired */
uint32_t AMDevicePair(md_device_ref device);
uint32_t AMDeviceValidatePairing(md_device_ref device);
uint32_t AMDeviceStartSession(md_device_ref device);
uint32_t AMDeviceStopSession(md_device_ref device);
md_device_ref AMDeviceRetain(md_device_ref device);
void AMDeviceRelease(md_device_ref device);
int32_t AMDeviceGetInterfaceType(md_device_ref device);         /* 1 = USB */
bc_ref AMDeviceCopyDeviceIdentifier(md_device_ref device);      /* owned or NULL */
bc_ref AMDeviceCopyValue(md_device_ref device, bc_ref domain, bc_ref key); /* owned or NULL */
/* On 0, *out_result is an owned dictionary of app records, or NULL. */
uint32_t AMDeviceLookupApplications(md_device_ref device, bc_ref options, bc_ref *out_result);
uint32_t AMDeviceSecureUninstallApplication(void *zero, md_device_ref device, bc_ref bundle_id, bc_ref options,
                                            void *progress, void *context);
const char *AMDErrorString(uint32_t code);                      /* not owned; may be NULL */
bc_ref AMDCopyErrorText(uint32_t code);                         /* owned or NULL */
void AMDSetLogLevel(int32_t level);
/* On 0, *out_connection is an owned connection, which may still be NULL. */
uint32_t AMDeviceSecureStartService(md_device_ref device, bc_ref service, bc_ref options,
                                    md_service_ref *out_connection);
uint32_t AMDServiceConnectionSendMessage(md_service_ref connection, bc_ref message, uint32_t format);
/* On 0, *out_reply is an owned value, which may be NULL. */
uint32_t AMDServiceConnectionReceiveMessage(md_service_ref connection, bc_ref *out_reply,
                                            uint32_t *inout_format);
uint32_t AMDServiceConnectionInvalidate(md_service_ref connection);
int AMDServiceConnectionGetSocket(md_service_ref connection);

#ifdef __cplusplus
}
#endif

#endif
