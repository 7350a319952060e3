// Property-list bytes in any form, then every lenient reader on every value.
#include "app_capabilities.h"
#include "fuzz_check.h"
#include "itunes_info.h"
#include "pin_test_environment.h"
#include "plist_depth.h"
#include "plist_difference.h"
#include "plist_parse.h"
#include "plist_readers.h"

#include <cmath>

using namespace brindlecap;

namespace {

// Runs the input through the property-list parsers, then hands each value of the resulting tree to
// the lenient readers. Apart from the integer reading of reals, the readers' results are dropped:
// the test there is that no value crashes them.
void readEveryWay(const PlistValue &value)
{
    plistBool(value);
    plistInt(value);
    const std::optional<qint64> integer = plistInt64(value);
    if (value.typeId() == QMetaType::Double) {
        // Only a real that truncates into the 64-bit range is an integer.
        const double real = value.toDouble();
        // The upper bound is exclusive: 2^63 is one more than the largest qint64, while -2^63 fits
        // exactly. NaN and the infinities must give no integer.
        const bool inRange = std::isfinite(real) && real >= -9223372036854775808.0 && real < 9223372036854775808.0;
        FUZZ_CHECK(integer.has_value() == inRange, "a real outside int64 read as an integer, or one inside did not");
        // Truncation goes towards zero: 2.7 must read as 2 and -2.7 as -2.
        if (integer)
            FUZZ_CHECK(double(*integer) == std::trunc(real), "a real did not truncate");
    }
    plistDate(value);
    plistCountryCode(value);
    plistDictionary(value);
    iTunesMetadataKeys(value);
    ITunesInfo::fromITunesMetadata(value);
}

void walk(const PlistValue &value)
{
    readEveryWay(value);
    if (value.typeId() == QMetaType::QVariantList) {
        for (const PlistValue &item : value.toList())
            walk(item);
    } else if (value.typeId() == QMetaType::QVariantMap) {
        // Held in a local because toMap returns a temporary, which would leave the iterators
        // dangling.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            walk(it.value());
    }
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
    // The same bytes as the data of a purchase record.
    readEveryWay(PlistValue(bytes));

    // Binary lists are mostly read without libplist, and must read the same.
    const std::optional<PlistValue> own = parsePlist(bytes, PlistForms::xmlOrBinary);
    // Agreement means that both refuse the input, or both accept it and no difference is found.
    const std::optional<PlistValue> throughLibplist = parsePlistThroughLibplist(bytes, nullptr);
    FUZZ_CHECK(own.has_value() == throughLibplist.has_value()
                   && (!own || !test::plistDifference(*own, *throughLibplist)),
               "the binary reader and libplist disagree");

    const std::optional<PlistValue> root = parsePlist(bytes, PlistForms::anyIncludingOpenStep);
    if (!root)
        return 0;
    // Must come before walk, which recurses once per level with no limit of its own.
    FUZZ_CHECK(fuzz::plistDepth(*root) <= 64, "nested deeper than 64");
    walk(*root);
    if (const std::optional<QVariantMap> dictionary = plistDictionary(*root)) {
        // The dictionary serves once as the first argument and once as the second, beside an empty
        // first.
        AppCapabilities::read(*dictionary, std::nullopt, dictionary->keys());
        AppCapabilities::read({}, *dictionary, {});
    }
    return 0;
}
