// Devices described in a file, for runs of the whole program where no test
// code can call the controls: FAKEMD_SCENARIO names an XML property list,
// read when a subscription succeeds.
//
//   Devices (array of dicts):
//     UDID (string), InterfaceType (integer, default 1),
//     DeviceName, ProductVersion, ProductType (strings, device values),
//     Paired (bool, default true),
//     Apps (dict: bundle ID -> app record; a lookup answers only the
//           attributes its "ReturnAttributes" names, sizes included),
//     UninstallStatuses (dict: bundle ID -> integer status),
//     IconState (any value: the springboard service's answer to
//                getIconState, the Home Screen layout),
//     Errors (array of dicts: Code integer, Name string, Text string;
//             framework-wide, as AMDErrorString and AMDCopyErrorText are).
//
// A thread of the fake's own then delivers one attach per device, in file
// order, as the framework does after subscribing.
#include "fake_state.h"

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace brindlecap::fakemd {

namespace {

// Dates need no conversion: both forms count seconds from 2001-01-01.
bc_ref valueFrom(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bc_bool_new(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return bc_int_new(int64_t(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return bc_real_new(value);
    }
    case PLIST_STRING: {
        char *text = nullptr;
        plist_get_string_val(node, &text);
        bc_ref value = bc_string_new_cstr(text ? text : "");
        std::free(text);
        return value;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        return bc_data_new(bytes, size_t(length));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return bc_date_new(seconds + microseconds / 1e6);
    }
    case PLIST_ARRAY: {
        bc_ref array = bc_array_new();
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
            bc_ref item = valueFrom(plist_array_get_item(node, i));
            bc_array_append(array, item);
            bc_release(item);
        }
        return array;
    }
    case PLIST_DICT: {
        bc_ref dict = bc_dict_new();
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            if (!key)
                break;
            bc_ref value = valueFrom(item);
            bc_dict_set_cstr(dict, key, value);
            bc_release(value);
            std::free(key);
        }
        std::free(iterator);
        return dict;
    }
    default:
        return bc_string_new_cstr("");
    }
}

std::string stringIn(plist_t dict, const char *key, const std::string &fallback = {})
{
    plist_t node = plist_dict_get_item(dict, key);
    if (plist_get_node_type(node) != PLIST_STRING)
        return fallback;
    char *text = nullptr;
    plist_get_string_val(node, &text);
    std::string value = text ? text : "";
    std::free(text);
    return value;
}

int64_t integerIn(plist_t dict, const char *key, int64_t fallback)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (plist_get_node_type(node) != PLIST_UINT)
        return fallback;
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return int64_t(value);
}

bool boolIn(plist_t dict, const char *key, bool fallback)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (plist_get_node_type(node) != PLIST_BOOLEAN)
        return fallback;
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

void setStringValue(md_device_ref device, plist_t entry, const char *key)
{
    if (plist_get_node_type(plist_dict_get_item(entry, key)) != PLIST_STRING)
        return;
    bc_ref value = valueFrom(plist_dict_get_item(entry, key));
    fakemd_set_value(device, key, value);
    bc_release(value);
}

void addErrors(plist_t errors)
{
    for (uint32_t i = 0; i < plist_array_get_size(errors); ++i) {
        plist_t error = plist_array_get_item(errors, i);
        const std::string name = stringIn(error, "Name");
        const std::string text = stringIn(error, "Text");
        fakemd_set_error_info(uint32_t(integerIn(error, "Code", 0)), name.empty() ? nullptr : name.c_str(),
                              text.empty() ? nullptr : text.c_str());
    }
}

md_device_ref addDevice(plist_t entry)
{
    const std::string udid = stringIn(entry, "UDID");
    md_device_ref device = fakemd_add_device(udid.c_str(), int32_t(integerIn(entry, "InterfaceType", 1)));
    for (const char *key : {"DeviceName", "ProductVersion", "ProductType"})
        setStringValue(device, entry, key);
    fakemd_set_paired(device, boolIn(entry, "Paired", true) ? 1 : 0);

    if (plist_t apps = plist_dict_get_item(entry, "Apps"); plist_get_node_type(apps) == PLIST_DICT) {
        bc_ref records = valueFrom(apps);
        fakemd_set_apps(device, records);
        bc_release(records);
    }
    if (plist_t statuses = plist_dict_get_item(entry, "UninstallStatuses");
        plist_get_node_type(statuses) == PLIST_DICT) {
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(statuses, &iterator);
        for (;;) {
            char *bundleID = nullptr;
            plist_t status = nullptr;
            plist_dict_next_item(statuses, iterator, &bundleID, &status);
            if (!bundleID)
                break;
            uint64_t value = 0;
            plist_get_uint_val(status, &value);
            fakemd_set_uninstall_status(device, bundleID, uint32_t(value));
            std::free(bundleID);
        }
        std::free(iterator);
    }
    if (plist_t iconState = plist_dict_get_item(entry, "IconState")) {
        bc_ref reply = valueFrom(iconState);
        fakemd_set_icon_reply(device, reply);
        bc_release(reply);
    }
    if (plist_t errors = plist_dict_get_item(entry, "Errors"); plist_get_node_type(errors) == PLIST_ARRAY)
        addErrors(errors);
    return device;
}

std::vector<md_device_ref> readScenario(const char *path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string xml{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    plist_t root = nullptr;
    if (file)
        plist_from_xml(xml.data(), uint32_t(xml.size()), &root);
    plist_t devices = plist_dict_get_item(root, "Devices");
    if (plist_get_node_type(devices) != PLIST_ARRAY) {
        // A broken fixture must not pass for "no devices".
        std::fprintf(stderr, "fake framework: %s is not a scenario with a Devices array\n", path);
        plist_free(root);
        return {};
    }
    std::vector<md_device_ref> added;
    for (uint32_t i = 0; i < plist_array_get_size(devices); ++i)
        added.push_back(addDevice(plist_array_get_item(devices, i)));
    plist_free(root);
    return added;
}

} // namespace

void startScenario()
{
    const char *path = std::getenv("FAKEMD_SCENARIO");
    if (!path || !*path)
        return;
    std::vector<md_device_ref> devices = readScenario(path);
    if (devices.empty())
        return;
    // Waits for the subscribing call to let go of the lock, so the callback
    // is in place; never joined, like the framework's own threads.
    std::thread([devices] {
        for (md_device_ref device : devices)
            fakemd_notify(device, 1, 0);
    }).detach();
}

} // namespace brindlecap::fakemd
