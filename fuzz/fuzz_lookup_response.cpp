// The lookup web service's answer, and the seller addresses in it.
#include "decoding_error.h"
#include "fuzz_check.h"
#include "lookup_service.h"
#include "pin_test_environment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace brindlecap;

namespace {

// Feeds the input to the lookup response parser and requires each listing to survive a round trip
// through its JSON. Then reads the same bytes with Qt's JSON parser and puts the addresses found
// there through the sanitizer, checking the form of what it lets pass.
void checkWebURL(const QString &text)
{
    const std::optional<QUrl> url = sanitizedWebURL(text);
    if (!url)
        return;
    const QString scheme = url->scheme().toLower();
    FUZZ_CHECK(scheme == u"http" || scheme == u"https", "a sanitized address is not http(s)");
    FUZZ_CHECK(url->userInfo().isEmpty(), "a sanitized address has user info");
    FUZZ_CHECK(url->host().contains(u'.'), "a sanitized address has no dotted host");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    test::pinTestEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // A DecodingError is an accepted answer; another exception would end the run.
    try {
        for (const StoreListing &listing : parseLookupResponse(bytes, QStringLiteral("us"))) {
            // The lookup cache writes listings back as it read them.
            FUZZ_CHECK(StoreListing::fromJson(toJson(listing)) == listing, "a listing's JSON does not decode back equal");
        }
    } catch (const DecodingError &) {
    }

    // Without a results array this is empty and the loop does nothing.
    const QJsonArray results = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("results")).toArray();
    for (const QJsonValue &result : results) {
        const QJsonObject item = result.toObject();
        for (auto it = item.begin(); it != item.end(); ++it) {
            // The match is case-sensitive: a key "sellerUrl" is tried, "sellerURL" is not.
            if (it.key().endsWith(QLatin1String("Url")) && it.value().isString())
                checkWebURL(it.value().toString());
        }
    }
    return 0;
}
