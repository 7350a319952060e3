/*
 * Implements reference-counted values behind a C interface: scalars, strings, data, arrays,
 * dictionaries and opaque payloads. A bc_*_new function returns an object with one reference that
 * the caller owns; containers retain what is put into them, and their lookups return borrowed
 * references. Typed access goes through as(), so a null reference or one of another kind yields
 * zero, null or -1 instead of a bad cast. The last bc_release() drops the contents and then
 * deletes the object, or in zombie mode keeps it marked as freed so that later use aborts.
 */
#include "corevalues.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Raised by the base constructor but lowered in bc_release() and not in the destructor, so a
// zombie no longer counts although its memory remains.
std::atomic<int64_t> liveObjects{0};
// Consulted at an object's last release: turning it on does not bring back objects already
// deleted, and turning it off does not free existing zombies.
std::atomic<bool> zombies{false};

const char *kindName(bc_kind_t kind)
{
    switch (kind) {
    case BC_BOOL: return "bool";
    case BC_INT: return "int";
    case BC_REAL: return "real";
    case BC_STRING: return "string";
    case BC_DATA: return "data";
    case BC_DATE: return "date";
    case BC_ARRAY: return "array";
    case BC_DICT: return "dict";
    case BC_OPAQUE: return "opaque";
    }
    return "unknown";
}

} // namespace

struct bc_object {
    explicit bc_object(bc_kind_t kind)
        : kind(kind)
    {
        liveObjects.fetch_add(1, std::memory_order_relaxed);
    }
    // Virtual because bc_release() deletes through the base pointer.
    virtual ~bc_object() = default;

    // Gives up what the value holds (children, the opaque payload) while the
    // object itself may stay behind as a zombie.
    virtual void dropContents() {}

    // Starts at 1, the creator's own reference.
    std::atomic<int64_t> refs{1};
    const bc_kind_t kind;
    std::atomic<bool> freed{false};
};

namespace {

struct BoolObject : bc_object {
    explicit BoolObject(bool v) : bc_object(BC_BOOL), value(v) {}
    const bool value;
};

struct IntObject : bc_object {
    explicit IntObject(int64_t v) : bc_object(BC_INT), value(v) {}
    const int64_t value;
};

// Holds dates as well as reals. The kind keeps them apart, so bc_real_value() of a date gives 0.0.
struct RealObject : bc_object {
    RealObject(bc_kind_t kind, double v) : bc_object(kind), value(v) {}
    const double value;
};

// Strings and data keep their bytes in a std::string, which is always
// NUL-terminated and never hands out a null pointer.
struct BytesObject : bc_object {
    BytesObject(bc_kind_t kind, std::string b) : bc_object(kind), bytes(std::move(b)) {}
    const std::string bytes;
};

struct ArrayObject : bc_object {
    ArrayObject() : bc_object(BC_ARRAY) {}
    // The children are moved out first because releasing one can run an opaque payload's destroy
    // callback; the array is already empty if that callback looks at it.
    void dropContents() override
    {
        auto items = std::move(values);
        values.clear();
        for (bc_ref item : items)
            bc_release(item);
    }
    std::vector<bc_ref> values;
};

struct DictObject : bc_object {
    DictObject() : bc_object(BC_DICT) {}
    void dropContents() override
    {
        auto items = std::move(entries);
        entries.clear();
        // Cleared before the keys are released, since its views point into their bytes.
        index.clear();
        for (auto &[key, value] : items) {
            bc_release(key);
            bc_release(value);
        }
    }
    // In insertion order, with one reference held on each key and value. The index gives positions
    // in this vector, so removing or reordering entries would require rebuilding it.
    std::vector<std::pair<bc_ref, bc_ref>> entries;
    // Views into the key strings, which the dict retains and never changes.
    std::unordered_map<std::string_view, size_t> index;
};

struct OpaqueObject : bc_object {
    OpaqueObject(void *p, void (*d)(void *)) : bc_object(BC_OPAQUE), payload(p), destroy(d) {}
    void dropContents() override
    {
        if (destroy)
            destroy(payload);
        // Keeps a second call from destroying the payload twice.
        destroy = nullptr;
    }
    void *payload;
    void (*destroy)(void *);
};

// Every entry point passes its argument through here, so that in zombie
// mode a stale reference dies loudly at its first use.
bc_ref checked(bc_ref ref, const char *operation)
{
    // The flag is set only on zombies; without zombie mode a finished object is deleted and leaves
    // no flag to test. Null passes through for the caller to handle.
    if (ref && ref->freed.load(std::memory_order_acquire)) {
        std::fprintf(stderr, "corevalues: %s of a freed %s value %p\n", operation, kindName(ref->kind),
                     static_cast<void *>(ref));
        std::fflush(stderr);
        std::abort();
    }
    return ref;
}

template <typename T>
T *as(bc_ref ref, bc_kind_t kind, const char *operation)
{
    // Comes before the kind test so that a stale reference aborts even when its kind is also
    // wrong. T must be the class built for that kind, because the cast below relies on the kind
    // alone.
    checked(ref, operation);
    if (!ref || ref->kind != kind)
        return nullptr;
    return static_cast<T *>(ref);
}

// The key must already be known to be a string. The view lasts only as long as the key object.
std::string_view keyText(bc_ref key)
{
    return static_cast<BytesObject *>(key)->bytes;
}

} // namespace

extern "C" {

bc_kind_t bc_kind(bc_ref ref)
{
    checked(ref, "bc_kind");
    return ref ? ref->kind : static_cast<bc_kind_t>(0);
}

bc_ref bc_retain(bc_ref ref)
{
    // Relaxed order is enough: the caller already holds a reference, so the count cannot reach
    // zero meanwhile.
    if (checked(ref, "bc_retain"))
        ref->refs.fetch_add(1, std::memory_order_relaxed);
    return ref;
}

void bc_release(bc_ref ref)
{
    if (!checked(ref, "bc_release"))
        return;
    // fetch_sub returns the count before the subtraction: with two references the first release
    // sees 2 and stops, the second sees 1 and tears the object down. The acquire-release order
    // makes other threads' earlier writes visible to that last release.
    if (ref->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Needed in both modes, since no destructor here releases children or destroys a payload.
    ref->dropContents();
    liveObjects.fetch_sub(1, std::memory_order_relaxed);
    if (zombies.load(std::memory_order_relaxed))
        ref->freed.store(true, std::memory_order_release);
    else
        delete ref;
}

bc_ref bc_bool_new(int value) { return new BoolObject(value != 0); }

int bc_bool_value(bc_ref ref)
{
    auto *object = as<BoolObject>(ref, BC_BOOL, "bc_bool_value");
    return object && object->value ? 1 : 0;
}

bc_ref bc_int_new(int64_t value) { return new IntObject(value); }

int64_t bc_int_value(bc_ref ref)
{
    auto *object = as<IntObject>(ref, BC_INT, "bc_int_value");
    return object ? object->value : 0;
}

bc_ref bc_real_new(double value) { return new RealObject(BC_REAL, value); }

double bc_real_value(bc_ref ref)
{
    auto *object = as<RealObject>(ref, BC_REAL, "bc_real_value");
    return object ? object->value : 0.0;
}

bc_ref bc_string_new(const char *utf8, size_t length)
{
    // The length is explicit, so the text may contain NUL bytes; a null pointer gives an empty
    // string whatever the length.
    return new BytesObject(BC_STRING, utf8 ? std::string(utf8, length) : std::string());
}

bc_ref bc_string_new_cstr(const char *utf8)
{
    return new BytesObject(BC_STRING, utf8 ? std::string(utf8) : std::string());
}

// The pointer is borrowed and ends with the object. An empty string gives a non-null pointer and
// length 0, while a wrong kind gives null and length 0.
const char *bc_string_utf8(bc_ref ref, size_t *length)
{
    auto *object = as<BytesObject>(ref, BC_STRING, "bc_string_utf8");
    if (length)
        *length = object ? object->bytes.size() : 0;
    return object ? object->bytes.c_str() : nullptr;
}

bc_ref bc_data_new(const void *bytes, size_t length)
{
    return new BytesObject(BC_DATA, bytes ? std::string(static_cast<const char *>(bytes), length) : std::string());
}

const uint8_t *bc_data_bytes(bc_ref ref, size_t *length)
{
    auto *object = as<BytesObject>(ref, BC_DATA, "bc_data_bytes");
    if (length)
        *length = object ? object->bytes.size() : 0;
    return object ? reinterpret_cast<const uint8_t *>(object->bytes.c_str()) : nullptr;
}

bc_ref bc_date_new(double seconds_since_2001) { return new RealObject(BC_DATE, seconds_since_2001); }

double bc_date_value(bc_ref ref)
{
    auto *object = as<RealObject>(ref, BC_DATE, "bc_date_value");
    return object ? object->value : 0.0;
}

bc_ref bc_array_new(void) { return new ArrayObject; }

int bc_array_append(bc_ref array, bc_ref value)
{
    auto *object = as<ArrayObject>(array, BC_ARRAY, "bc_array_append");
    // Null values are refused, so a null from bc_array_at() means a bad index or no array, not a
    // stored null.
    if (!object || !checked(value, "bc_array_append"))
        return -1;
    // The array takes its own reference; the caller still has to release the one it holds.
    object->values.push_back(bc_retain(value));
    return 0;
}

size_t bc_array_count(bc_ref array)
{
    auto *object = as<ArrayObject>(array, BC_ARRAY, "bc_array_count");
    return object ? object->values.size() : 0;
}

bc_ref bc_array_at(bc_ref array, size_t index)
{
    auto *object = as<ArrayObject>(array, BC_ARRAY, "bc_array_at");
    return object && index < object->values.size() ? object->values[index] : nullptr;
}

bc_ref bc_dict_new(void) { return new DictObject; }

int bc_dict_set(bc_ref dict, bc_ref key, bc_ref value)
{
    auto *object = as<DictObject>(dict, BC_DICT, "bc_dict_set");
    if (!object || !checked(key, "bc_dict_set") || !checked(value, "bc_dict_set"))
        return -1;
    // Like the framework's own dictionaries, a key need not be a string. Such
    // an entry is kept in order but never looked up or replaced by key.
    if (!as<BytesObject>(key, BC_STRING, "bc_dict_set")) {
        object->entries.emplace_back(bc_retain(key), bc_retain(value));
        return 0;
    }
    // Retained before the old value is released, so setting the value already stored is harmless:
    // a count of 1 goes to 2 and back to 1 without reaching zero.
    bc_retain(value);
    const auto found = object->index.find(keyText(key));
    if (found != object->index.end()) {
        // The entry keeps its position and its original key object, and already holds the new
        // value when the old one is released.
        bc_ref old = std::exchange(object->entries[found->second].second, value);
        bc_release(old);
        return 0;
    }
    object->entries.emplace_back(bc_retain(key), value);
    // The view refers to the key object retained on the line before, so it stays valid as long as
    // the entry does.
    object->index.emplace(keyText(key), object->entries.size() - 1);
    return 0;
}

int bc_dict_set_cstr(bc_ref dict, const char *key, bc_ref value)
{
    if (!key)
        return -1;
    bc_ref keyString = bc_string_new_cstr(key);
    const int status = bc_dict_set(dict, keyString, value);
    // Drops only the reference made here: a new entry has retained the key, and after a
    // replacement the temporary key goes away.
    bc_release(keyString);
    return status;
}

size_t bc_dict_count(bc_ref dict)
{
    auto *object = as<DictObject>(dict, BC_DICT, "bc_dict_count");
    return object ? object->entries.size() : 0;
}

bc_ref bc_dict_key_at(bc_ref dict, size_t index)
{
    auto *object = as<DictObject>(dict, BC_DICT, "bc_dict_key_at");
    return object && index < object->entries.size() ? object->entries[index].first : nullptr;
}

bc_ref bc_dict_value_at(bc_ref dict, size_t index)
{
    auto *object = as<DictObject>(dict, BC_DICT, "bc_dict_value_at");
    return object && index < object->entries.size() ? object->entries[index].second : nullptr;
}

bc_ref bc_dict_get(bc_ref dict, bc_ref key)
{
    // A key that is not a string finds nothing, even if the dictionary holds an entry under that
    // same object.
    if (!as<BytesObject>(key, BC_STRING, "bc_dict_get"))
        return nullptr;
    auto *object = as<DictObject>(dict, BC_DICT, "bc_dict_get");
    if (!object)
        return nullptr;
    const auto found = object->index.find(keyText(key));
    return found == object->index.end() ? nullptr : object->entries[found->second].second;
}

bc_ref bc_dict_get_cstr(bc_ref dict, const char *key)
{
    auto *object = as<DictObject>(dict, BC_DICT, "bc_dict_get_cstr");
    if (!object || !key)
        return nullptr;
    // Searches without creating a key object. The view ends at the first NUL, so a key containing
    // one can be found only through bc_dict_get().
    const auto found = object->index.find(std::string_view(key));
    return found == object->index.end() ? nullptr : object->entries[found->second].second;
}

// The payload is handed to destroy at the last release; with a null destroy it stays the caller's
// to free.
bc_ref bc_opaque_new(void *payload, void (*destroy)(void *)) { return new OpaqueObject(payload, destroy); }

void *bc_opaque_payload(bc_ref ref)
{
    auto *object = as<OpaqueObject>(ref, BC_OPAQUE, "bc_opaque_payload");
    return object ? object->payload : nullptr;
}

int64_t bc_live_objects(void) { return liveObjects.load(std::memory_order_relaxed); }

void bc_debug_zombies(int on) { zombies.store(on != 0, std::memory_order_relaxed); }

} // extern "C"
