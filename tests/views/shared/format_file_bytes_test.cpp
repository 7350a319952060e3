/*
 * Checks the text that formatFileBytes writes for counts from the smallest to the largest qint64.
 * Each table row gives a count, a locale name and the expected text, and one parameterized body
 * compares them.
 */
#include "format_file_bytes.h"

#include "case_name.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <ostream>

#include <limits>

namespace brindlecap::test {
namespace {

struct BytesCase {
    std::string name;
    qint64 bytes;
    QString locale;
    QString expected;
};

void PrintTo(const BytesCase &row, std::ostream *os)
{
    *os << row.name;
}

class FormatFileBytes : public ::testing::TestWithParam<BytesCase>
{
};

TEST_P(FormatFileBytes, WritesDecimalUnits)
{
    const BytesCase &c = GetParam();
    EXPECT_EQ(formatFileBytes(c.bytes, QLocale(c.locale)), c.expected);
}

// The unit is chosen after rounding: 999'499 gives 999 kB, while 999'500 would round to 1000 kB
// and so becomes 1.0 MB. Kilobytes have no decimals and larger units have one, so 1'250'000 is
// 1.25 MB and rounds up to 1.3. The smallest qint64 has no positive counterpart, so negating it
// would overflow; its row covers that edge. German changes the decimal separator but not the unit
// words.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFileBytes,
    ::testing::Values(BytesCase{"zero", 0, "en_US", "0 bytes"}, BytesCase{"one", 1, "en_US", "1 byte"},
                      BytesCase{"minus one", -1, "en_US", "-1 byte"},
                      BytesCase{"largest byte count", 999, "en_US", "999 bytes"},
                      BytesCase{"first kilobyte", 1000, "en_US", "1 kB"},
                      BytesCase{"below a half", 1499, "en_US", "1 kB"},
                      BytesCase{"half rounds up", 1500, "en_US", "2 kB"},
                      BytesCase{"largest kilobytes", 999'499, "en_US", "999 kB"},
                      BytesCase{"rounds into megabytes", 999'500, "en_US", "1.0 MB"},
                      BytesCase{"megabytes", 1'234'567, "en_US", "1.2 MB"},
                      BytesCase{"half a tenth rounds up", 1'250'000, "en_US", "1.3 MB"},
                      BytesCase{"rounds into gigabytes", 999'950'000, "en_US", "1.0 GB"},
                      BytesCase{"gigabytes", 5'000'000'000, "en_US", "5.0 GB"},
                      BytesCase{"negative megabytes", -1'234'567, "en_US", "-1.2 MB"},
                      BytesCase{"largest value", std::numeric_limits<qint64>::max(), "en_US", "9.2 EB"},
                      BytesCase{"smallest value", std::numeric_limits<qint64>::min(), "en_US", "-9.2 EB"},
                      BytesCase{"German decimal comma", 1'234'567, "de_DE", "1,2 MB"},
                      BytesCase{"German grouping", 999, "de_DE", "999 bytes"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

} // namespace
} // namespace brindlecap::test
