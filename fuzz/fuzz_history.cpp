// A device's version history file.
#include "fuzz_check.h"
#include "local_history_store.h"
#include "pin_test_environment.h"

using namespace brindlecap;

// Decodes the input as a history and, when that succeeds, encodes and decodes it again, expecting
// an equal result. The environment is pinned once, before the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    test::pinTestEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto history = LocalHistoryStore::decodeHistory(fuzz::bytesOf(data, size));
    // Input that does not decode is an accepted outcome.
    if (!history)
        return 0;
    const auto again = LocalHistoryStore::decodeHistory(LocalHistoryStore::encodeHistory(*history));
    FUZZ_CHECK(again.has_value(), "a saved history does not load");
    FUZZ_CHECK(*again == *history, "a saved history loads different entries");
    return 0;
}
