/* Controls of the fake device framework (libFakeMobileDevice.so).
 *
 * The library exports the 24 entry points of mobile_device_abi.h plus the
 * functions below. Tests link it directly for these controls and load it
 * through MobileDevice::load(FAKE_MD_PATH); the dynamic loader sees one file
 * and both reach the same instance. All state sits behind one mutex, so
 * controls and entry points may be called from any thread.
 *
 * Values handed in are copied (the caller keeps and releases its own);
 * values handed out are +1 copies released by the caller; texts handed out
 * are malloc'd and freed with fakemd_free. Entry points answer copies too, so
 * an over-release by the program never reaches the fake's own values.
 *
 * Whole-program runs, which cannot call these controls, describe their
 * devices in an XML property list named by FAKEMD_SCENARIO (format in
 * fake_scenario.cpp); a successful subscription adds them and attaches them
 * from a thread of the fake's own. */
#ifndef BRINDLECAP_FAKE_MOBILE_DEVICE_H
#define BRINDLECAP_FAKE_MOBILE_DEVICE_H

#include "mobile_device_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets devices, values, scripts, the call log, the violations, the
 * subscription and the hook, and makes the calling thread "main" in the
 * call log. Old handles stay allocated: using one is a violation. */
void fakemd_reset(void);

/* A new device whose handle starts at count 1, the framework's own
 * reference. NULL udid: AMDeviceCopyDeviceIdentifier answers NULL; "" gives
 * an empty string. Handles are never freed, only dead at count 0. */
md_device_ref fakemd_add_device(const char *udid, int32_t interface_type);

/* AMDeviceCopyValue(dev, NULL, key) answers a copy of value; NULL removes. */
void fakemd_set_value(md_device_ref device, const char *key, bc_ref value);

/* Calls the subscribed callback with {device, kind}, on the calling thread
 * or on a thread of the fake's own that is joined before returning. After a
 * kind 2 (detached) callback the fake drops its own reference, once per
 * device. Returns -1 (and does nothing) without a subscription. */
int fakemd_notify(md_device_ref device, uint32_t kind, int on_own_thread);

/* Status of every later AMDeviceNotificationSubscribeWithOptions; default 0. */
void fakemd_set_subscribe_status(uint32_t status);
/* Calls of the subscribe entry point, successful or not. */
int fakemd_subscribe_count(void);
int fakemd_log_level_calls(void);
/* The level of the last AMDSetLogLevel; -1 before any. */
int32_t fakemd_last_log_level(void);
/* +1 copy of the options of the last subscribe call, or NULL. */
bc_ref fakemd_last_subscribe_options(void);

/* Statuses that the op answers call after call; the last one repeats and an
 * empty script answers 0. op: "connect", "pair", "validatePairing",
 * "startSession", "lookup", "startService", "send", "receive". Returns -1
 * for an unknown op. */
int fakemd_script(md_device_ref device, const char *op, const uint32_t *statuses, size_t count);

/* What AMDeviceIsPaired answers; default 1. A pair that answers 0 sets 1. */
void fakemd_set_paired(md_device_ref device, int32_t paired);

/* The app records, a dict keyed by bundle identifier. A lookup answers a new
 * dict of the records named by the options' "BundleIDs" (all when absent),
 * each cut down to the keys in "ReturnAttributes" (all when absent). */
void fakemd_set_apps(md_device_ref device, bc_ref apps);
/* From now on a successful lookup answers a copy of exactly this value,
 * NULL included, whatever the apps and the options. */
void fakemd_set_lookup_raw(md_device_ref device, bc_ref value);
/* +1 copy of the last lookup's options, or NULL. */
bc_ref fakemd_last_lookup_options(md_device_ref device);

/* Service connections: a started service answers a BC_OPAQUE connection that
 * owns one end of a socket pair, unless null connections are on. The
 * connection's receive answers a copy of the icon reply (NULL by default). */
void fakemd_set_icon_reply(md_device_ref device, bc_ref reply);
void fakemd_set_null_connection(md_device_ref device, int on);
/* AMDServiceConnectionGetSocket answers -1. */
void fakemd_set_bad_socket(md_device_ref device, int on);
/* SO_RCVTIMEO of the connection's socket, in ms, when the last message was
 * sent; -1 when nothing was sent. */
int64_t fakemd_rcvtimeo_at_send_ms(md_device_ref device);
/* +1 copy of the last message sent, or NULL; and its format (0 if none). */
bc_ref fakemd_last_sent_message(md_device_ref device);
uint32_t fakemd_last_send_format(md_device_ref device);
/* The service name of the last secure start, or NULL. */
char *fakemd_last_service_name(md_device_ref device);

/* Status of uninstalling bundle_id (default 0). A successful uninstall
 * removes the app from the records. */
void fakemd_set_uninstall_status(md_device_ref device, const char *bundle_id, uint32_t status);
/* Every bundle identifier the uninstall entry point received, one a line. */
char *fakemd_uninstalled(md_device_ref device);

/* What AMDErrorString and AMDCopyErrorText answer for code; either may be
 * NULL. Codes never set answer NULL and NULL. */
void fakemd_set_error_info(uint32_t code, const char *name, const char *text);

/* One line per entry-point call: "op(UDID)@main" or "op(UDID)@other", op
 * being the binding's member name. Calls without a device, or on a device
 * without an identifier, show "op()". */
char *fakemd_call_log(void);

/* Called on entry of every entry point, before the fake's lock is taken, on
 * the caller's thread. device is NULL for calls without one. */
typedef void (*fakemd_hook_fn)(const char *op, md_device_ref device, void *context);
void fakemd_set_hook(fakemd_hook_fn hook, void *context);

/* The handle's reference count; -1 for a handle the fake does not know. */
int64_t fakemd_refcount(md_device_ref device);

/* "" when clean; otherwise one line per misuse: a call on a handle at count
 * 0, a release below 0, a call on an unknown or forgotten handle, or a call
 * on a released connection. */
char *fakemd_violations(void);
void fakemd_clear_violations(void);

void fakemd_free(char *text);

#ifdef __cplusplus
}
#endif

#endif
