// A device's measured-sizes file.
#include "fuzz_check.h"
#include "json_encoder.h"
#include "measured_sizes_cache.h"
#include "pin_test_environment.h"

#include <QJsonDocument>

using namespace brindlecap;

// Decodes the input as measured sizes and, if it is accepted, checks that writing them as compact
// JSON and reading that back gives an equal value.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    test::pinTestEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto cache = MeasuredSizesCache::decode(fuzz::bytesOf(data, size));
    if (!cache)
        return 0;
    // What save() writes.
    const auto again = MeasuredSizesCache::decode(compactJson(QJsonDocument(toJson(*cache))));
    // Comes first because the comparison below dereferences the optional, which must not be empty.
    FUZZ_CHECK(again.has_value(), "saved sizes do not load");
    FUZZ_CHECK(*again == *cache, "saved sizes load different values");
    return 0;
}
