/* Reference-counted values that cross the device-framework boundary.
 *
 * Ownership is one rule for everything: every *_new returns a reference the
 * caller owns (+1); bc_retain and bc_release adjust the count, atomically, so
 * a value may be released on any thread; containers retain what they store;
 * readers (bc_array_at, bc_dict_get, bc_dict_key_at, bc_dict_value_at,
 * bc_string_utf8, bc_data_bytes, bc_opaque_payload) return borrowed pointers
 * that live as long as the value they came from.
 *
 * NULL means "absent". Readers given NULL or a value of another kind answer
 * 0, NULL or an empty result; mutators given the wrong kind answer -1 and
 * change nothing. Strings, data and scalars are immutable; arrays and
 * dictionaries grow. */
#ifndef BRINDLECAP_COREVALUES_H
#define BRINDLECAP_COREVALUES_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define BC_API __attribute__((visibility("default")))
#else
#define BC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct bc_object *bc_ref;

typedef enum bc_kind_t {
    BC_BOOL = 1,
    BC_INT,
    BC_REAL,
    BC_STRING,
    BC_DATA,
    BC_DATE,
    BC_ARRAY,
    BC_DICT,
    BC_OPAQUE
} bc_kind_t;

/* The value's kind; 0 (no kind) for NULL. */
BC_API bc_kind_t bc_kind(bc_ref ref);

/* Returns ref. NULL is accepted and ignored by both. */
BC_API bc_ref bc_retain(bc_ref ref);
BC_API void bc_release(bc_ref ref);

BC_API bc_ref bc_bool_new(int value);
BC_API int bc_bool_value(bc_ref ref);

BC_API bc_ref bc_int_new(int64_t value);
BC_API int64_t bc_int_value(bc_ref ref);

BC_API bc_ref bc_real_new(double value);
BC_API double bc_real_value(bc_ref ref);

/* UTF-8 text of the given length in bytes (it may hold NUL bytes). */
BC_API bc_ref bc_string_new(const char *utf8, size_t length);
BC_API bc_ref bc_string_new_cstr(const char *utf8);
/* NUL-terminated; *length (when given) receives the length in bytes. */
BC_API const char *bc_string_utf8(bc_ref ref, size_t *length);

BC_API bc_ref bc_data_new(const void *bytes, size_t length);
/* Never NULL for a data value, even an empty one. */
BC_API const uint8_t *bc_data_bytes(bc_ref ref, size_t *length);

/* Seconds since 2001-01-01T00:00:00Z. */
BC_API bc_ref bc_date_new(double seconds_since_2001);
BC_API double bc_date_value(bc_ref ref);

BC_API bc_ref bc_array_new(void);
/* value must not be NULL. */
BC_API int bc_array_append(bc_ref array, bc_ref value);
BC_API size_t bc_array_count(bc_ref array);
BC_API bc_ref bc_array_at(bc_ref array, size_t index);

/* Keys are normally strings; insertion order is kept, and setting a string
 * key that is present replaces its value in place. A key of another kind is
 * accepted, as the framework's dictionaries allow, and is appended: no
 * lookup ever finds it. */
BC_API bc_ref bc_dict_new(void);
BC_API int bc_dict_set(bc_ref dict, bc_ref key, bc_ref value);
BC_API int bc_dict_set_cstr(bc_ref dict, const char *key, bc_ref value);
BC_API size_t bc_dict_count(bc_ref dict);
BC_API bc_ref bc_dict_key_at(bc_ref dict, size_t index);
BC_API bc_ref bc_dict_value_at(bc_ref dict, size_t index);
BC_API bc_ref bc_dict_get(bc_ref dict, bc_ref key);
BC_API bc_ref bc_dict_get_cstr(bc_ref dict, const char *key);

/* destroy (may be NULL) receives payload when the last reference goes. */
BC_API bc_ref bc_opaque_new(void *payload, void (*destroy)(void *));
BC_API void *bc_opaque_payload(bc_ref ref);

/* Objects created and not yet freed, process-wide. */
BC_API int64_t bc_live_objects(void);

/* Off by default. While on, a freed object stays allocated and marked, and
 * any later retain, release or read of it prints its kind and aborts. */
BC_API void bc_debug_zombies(int on);

#ifdef __cplusplus
}
#endif

#endif
