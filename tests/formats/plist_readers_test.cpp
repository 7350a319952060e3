/*
 * Pins down how loosely typed plist values turn into booleans, integers, dictionaries, dates and
 * country codes. Except for dictionaries, which have a plain test, the rows of a table each pair
 * an input with an expected result, and a parameterized test passes the input to the reader and
 * compares. The readers differ in strictness: the country code reader trims its text, while the
 * boolean, integer and date readers reject surrounding space. Wrong kinds and absent values give
 * nullopt, or false from the boolean reader, which has no way to report failure.
 */
#include "case_name.h"
#include "plist_builder.h"
#include "plist_readers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brindlecap;
using namespace Qt::StringLiterals;
namespace pl = brindlecap::test::pl;

namespace {

// T is the type the result is compared with: plain bool for plistBool, an optional for the readers
// that can fail. A nullopt in the expected column therefore means the value was refused, which
// differs from a zero or an empty result.
template <typename T>
struct ReaderCase {
    std::string name;
    PlistValue value;
    T expected;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as ReaderCase. Without it a failing row could be printed as raw bytes.
template <typename T>
void PrintTo(const ReaderCase<T> &c, std::ostream *os)
{
    *os << c.name;
}

// GoogleTest requires parameter names that are unique and free of spaces and punctuation, so row
// names such as "real -3.9" can't be used as they stand. The index goes along with the name for
// that reason.
template <typename T>
std::string rowName(const testing::TestParamInfo<ReaderCase<T>> &info)
{
    return test::caseName(info.param.name, info.index);
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// ---- plistBool

using BoolCase = ReaderCase<bool>;
class PlistBoolTest : public testing::TestWithParam<BoolCase> {};

// The result is a bare bool, so a false can mean a real false, unrecognized text, a wrong kind or
// an absent value.
TEST_P(PlistBoolTest, Reads)
{
    EXPECT_EQ(plistBool(GetParam().value), GetParam().expected);
}

// Numbers are true when nonzero, so -1 and 0.5 both count. Text is true for "yes", "true" and "1"
// in any letter case, with no trimming: " yes" and "true\n" are false. Text isn't read as a number
// either, which is why the integer 2 is true but the text "2" is false.
INSTANTIATE_TEST_SUITE_P(
    Table, PlistBoolTest,
    testing::Values(BoolCase{"bool true", pl::boolean(true), true},
                    BoolCase{"bool false", pl::boolean(false), false},
                    BoolCase{"integer 2", pl::integer(2), true},
                    BoolCase{"integer -1", pl::integer(-1), true},
                    BoolCase{"integer 0", pl::integer(0), false},
                    BoolCase{"fraction 0.5", pl::real(0.5), true},
                    BoolCase{"real 0", pl::real(0.0), false},
                    BoolCase{"Yes", pl::text("Yes"), true},
                    BoolCase{"tRuE", pl::text("tRuE"), true},
                    BoolCase{"text 1", pl::text("1"), true},
                    BoolCase{"leading space yes", pl::text(" yes"), false},
                    BoolCase{"trailing newline true", pl::text("true\n"), false},
                    BoolCase{"y", pl::text("y"), false},
                    BoolCase{"on", pl::text("on"), false},
                    BoolCase{"text 0", pl::text("0"), false},
                    BoolCase{"text 2", pl::text("2"), false},
                    BoolCase{"empty text", pl::text(""), false},
                    BoolCase{"list holding true", pl::array({pl::boolean(true)}), false},
                    BoolCase{"data 1", pl::data("1"), false},
                    BoolCase{"absent", PlistValue(), false},
                    // A QVariant int is not one of the value kinds; a loose
                    // toBool() would say true.
                    BoolCase{"QVariant int", QVariant(1), false}),
    rowName<bool>);

// ---- plistInt64 / plistInt

using IntCase = ReaderCase<std::optional<qint64>>;
class PlistIntTest : public testing::TestWithParam<IntCase> {};

// One expected column serves both readers, so plistInt must also carry the full 64-bit range: the
// "largest" and "smallest" rows would fail if it narrowed to 32 bits.
TEST_P(PlistIntTest, BothReadersAgree)
{
    EXPECT_EQ(plistInt64(GetParam().value), GetParam().expected);
    EXPECT_EQ(plistInt(GetParam().value), GetParam().expected);
}

// Taken from numeric_limits because the smallest value can't be written directly:
// -9223372036854775808 is a minus applied to a literal that is already too big for qint64.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

// Text must be an optional sign and ASCII digits, and must fit in 64 bits. Reals are cut toward
// zero, so -3.9 gives -3. The range test for reals needs care: int64Max has no exact double and
// rounds up to 2^63, so comparing with "<= int64Max" in doubles would let 2^63 through. The valid
// range is -2^63 up to but not including 2^63, hence one row accepted and the other refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PlistIntTest,
    testing::Values(IntCase{"integer", pl::integer(42), 42},
                    IntCase{"negative integer", pl::integer(-42), -42},
                    IntCase{"text 17", pl::text("17"), 17},
                    IntCase{"leading space", pl::text(" 17"), std::nullopt},
                    IntCase{"trailing space", pl::text("17 "), std::nullopt},
                    IntCase{"plus sign", pl::text("+17"), 17},
                    IntCase{"minus zero", pl::text("-0"), 0},
                    IntCase{"leading zeros", pl::text("007"), 7},
                    IntCase{"negative text", pl::text("-143441"), -143441},
                    IntCase{"empty text", pl::text(""), std::nullopt},
                    IntCase{"lone minus", pl::text("-"), std::nullopt},
                    IntCase{"lone plus", pl::text("+"), std::nullopt},
                    IntCase{"two signs", pl::text("+-1"), std::nullopt},
                    IntCase{"largest", pl::text("9223372036854775807"), int64Max},
                    IntCase{"two to the 63", pl::text("9223372036854775808"), std::nullopt},
                    IntCase{"smallest", pl::text("-9223372036854775808"), int64Min},
                    IntCase{"below smallest", pl::text("-9223372036854775809"), std::nullopt},
                    IntCase{"hexadecimal", pl::text("0x10"), std::nullopt},
                    IntCase{"exponent", pl::text("1e3"), std::nullopt},
                    IntCase{"decimal point", pl::text("1.0"), std::nullopt},
                    IntCase{"fullwidth digits", pl::text(u"\uFF11\uFF17"_s), std::nullopt},
                    IntCase{"Arabic-Indic digits", pl::text(u"\u0661\u0667"_s), std::nullopt},
                    IntCase{"real 3.9", pl::real(3.9), 3},
                    IntCase{"real -3.9", pl::real(-3.9), -3},
                    IntCase{"NaN", pl::real(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
                    IntCase{"infinity", pl::real(std::numeric_limits<double>::infinity()), std::nullopt},
                    IntCase{"1e300", pl::real(1e300), std::nullopt},
                    IntCase{"-1e300", pl::real(-1e300), std::nullopt},
                    IntCase{"real two to the 63", pl::real(9223372036854775808.0), std::nullopt},
                    IntCase{"real minus two to the 63", pl::real(-9223372036854775808.0), int64Min},
                    IntCase{"true", pl::boolean(true), 1},
                    IntCase{"false", pl::boolean(false), 0},
                    IntCase{"date", pl::date(QDateTime::fromSecsSinceEpoch(5, Qt::UTC)), std::nullopt},
                    IntCase{"list", pl::array({pl::integer(1)}), std::nullopt},
                    IntCase{"absent", PlistValue(), std::nullopt}),
    rowName<std::optional<qint64>>);

// ---- plistDictionary

TEST(PlistDictionaryTest, TakesOnlyDictionaries)
{
    const PlistValue dictionary = pl::dict({{"a", pl::integer(1)}, {"b", pl::text("x")}});
    EXPECT_EQ(plistDictionary(dictionary), dictionary.toMap());
    // An empty dictionary is still a dictionary: it gives an empty map, not nullopt.
    EXPECT_EQ(plistDictionary(pl::dict({})), QVariantMap());
    // A list that alternates keys and values isn't paired up into a map, and below, text in the
    // old brace style isn't parsed.
    EXPECT_EQ(plistDictionary(pl::array({pl::text("a"), pl::integer(1)})), std::nullopt);
    EXPECT_EQ(plistDictionary(pl::text("{a=1;}")), std::nullopt);
    EXPECT_EQ(plistDictionary(PlistValue()), std::nullopt);
}

// ---- plistDate

using DateCase = ReaderCase<std::optional<QDateTime>>;
class PlistDateTest : public testing::TestWithParam<DateCase> {};

TEST_P(PlistDateTest, Reads)
{
    const auto date = plistDate(GetParam().value);
    EXPECT_EQ(date, GetParam().expected);
    // QDateTime equality compares instants, so a result still carrying a +02:00 offset would pass
    // the comparison above. This check makes sure the reader has converted it to UTC.
    if (date) {
        EXPECT_EQ(date->timeSpec(), Qt::UTC);
    }
}

// Text needs a date, a time and a zone: 12:00 at +02:00 becomes 10:00 UTC, but the same form
// without a zone is refused because its instant is unknown. The number 1714557600 is that very
// instant in epoch seconds, and is still refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PlistDateTest,
    testing::Values(DateCase{"date", pl::date(utc(2024, 5, 1, 10, 0, 0)), utc(2024, 5, 1, 10, 0, 0)},
                    DateCase{"text in UTC", pl::text("2024-05-01T10:00:00Z"), utc(2024, 5, 1, 10, 0, 0)},
                    DateCase{"same instant at +02:00", pl::text("2024-05-01T12:00:00+02:00"),
                             utc(2024, 5, 1, 10, 0, 0)},
                    DateCase{"fraction", pl::text("2024-05-01T10:00:00.250Z"), utc(2024, 5, 1, 10, 0, 0, 250)},
                    DateCase{"date without time", pl::text("2024-05-01"), std::nullopt},
                    DateCase{"no zone", pl::text("2024-05-01T10:00:00"), std::nullopt},
                    DateCase{"leading space", pl::text(" 2024-05-01T10:00:00Z"), std::nullopt},
                    DateCase{"number", pl::integer(1714557600), std::nullopt},
                    DateCase{"absent", PlistValue(), std::nullopt}),
    rowName<std::optional<QDateTime>>);

// ---- plistCountryCode

using CountryCase = ReaderCase<std::optional<QString>>;
class PlistCountryCodeTest : public testing::TestWithParam<CountryCase> {};

TEST_P(PlistCountryCodeTest, Reads)
{
    EXPECT_EQ(plistCountryCode(GetParam().value), GetParam().expected);
}

// Ends are trimmed and letters lowered before the result is returned, so " US\n" gives "us". The
// length is counted in user-perceived characters, not code units: U, U+0308 and S are three code
// points but two characters, so they pass. Any script will do, but both must be letters, which
// rules out "D1" and the flag emoji.
INSTANTIATE_TEST_SUITE_P(
    Table, PlistCountryCodeTest,
    testing::Values(CountryCase{"spaces and line break", pl::text(" US\n"), u"us"_s},
                    CountryCase{"DE", pl::text("DE"), u"de"_s},
                    CountryCase{"already lower case", pl::text("fr"), u"fr"_s},
                    CountryCase{"Cyrillic", pl::text(u"\u0420\u0424"_s), u"\u0440\u0444"_s},
                    CountryCase{"Han", pl::text(u"\u65E5\u672C"_s), u"\u65E5\u672C"_s},
                    // Two user-perceived characters in three code points.
                    CountryCase{"combining mark", pl::text(u"U\u0308S"_s), u"u\u0308s"_s},
                    CountryCase{"three letters", pl::text("USA"), std::nullopt},
                    CountryCase{"one letter", pl::text("U"), std::nullopt},
                    CountryCase{"letter and digit", pl::text("D1"), std::nullopt},
                    CountryCase{"inner space", pl::text("U S"), std::nullopt},
                    CountryCase{"flag emoji", pl::text(u"\U0001F1E9\U0001F1EA"_s), std::nullopt},
                    CountryCase{"empty", pl::text(""), std::nullopt},
                    CountryCase{"number", pl::integer(49), std::nullopt},
                    CountryCase{"absent", PlistValue(), std::nullopt}),
    rowName<std::optional<QString>>);

} // namespace
