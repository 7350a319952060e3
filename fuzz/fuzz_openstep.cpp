// Our parser of the old OpenStep text form.
#include "fuzz_check.h"
#include "openstep_parser.h"
#include "pin_test_environment.h"
#include "plist_depth.h"

using namespace brindlecap;

// Parses the input as OpenStep text and, when a value comes back, bounds how deeply it nests.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    test::pinTestEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // plistDepth stops descending after 65 levels, enough to exceed 64.
    if (const std::optional<PlistValue> value = parseOpenStepPlist(fuzz::bytesOf(data, size)))
        FUZZ_CHECK(fuzz::plistDepth(*value) <= 64, "nested deeper than 64");
    return 0;
}
