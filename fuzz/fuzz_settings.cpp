// The stored settings record.
#include "app_settings.h"
#include "fuzz_check.h"
#include "json_encoder.h"
#include "pin_test_environment.h"

#include <QJsonDocument>

using namespace brindlecap;

// Decodes the input as stored settings, encodes them as compact JSON and decodes that again,
// expecting equal settings.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    test::pinTestEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The result is no optional, so malformed input takes the round trip too.
    const AppSettings settings = AppSettings::decodeStored(fuzz::bytesOf(data, size));
    // What save() stores.
    const QByteArray stored = compactJson(QJsonDocument(toJson(settings)));
    FUZZ_CHECK(AppSettings::decodeStored(stored) == settings, "saved settings load different values");
    return 0;
}
