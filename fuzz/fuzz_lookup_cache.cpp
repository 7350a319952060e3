// The lookup cache's file layout.
#include "fuzz_check.h"
#include "lookup_cache.h"
#include "pin_test_environment.h"

using namespace brindlecap;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    test::pinTestEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const auto entries = LookupCache::decodeCacheFile(bytes);
    // A blank after the text leaves it to Qt's parser, however it is written.
    FUZZ_CHECK(LookupCache::decodeCacheFile(bytes + ' ') == entries, "the written form reads differently from Qt's parser");
    if (!entries)
        return 0;
    const auto again = LookupCache::decodeCacheFile(LookupCache::encodeCacheFile(*entries));
    FUZZ_CHECK(again.has_value(), "a saved cache does not load");
    FUZZ_CHECK(*again == *entries, "a saved cache loads different entries");
    return 0;
}
