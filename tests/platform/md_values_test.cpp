/*
 * Checks the conversion between Qt-side plist values and the reference-counted bc values, in both
 * directions. The parameterized suite sends each case through valueFromPlist and back through
 * plistFromValue, checks the kind in between and compares the ends with the strict sameValue. The
 * plain tests cover what cannot make the round trip: unsupported types, unusable dates, keys that
 * are not text and nesting that is too deep. References obtained from either side are released by
 * the test, and several tests compare the live object count to prove it.
 */
#include "case_name.h"
#include "md_values.h"
#include "plist_builder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QUrl>

#include <cmath>
#include <limits>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// QVariant's own == treats true and 1 as equal; these must not be.
::testing::AssertionResult sameValue(const PlistValue &expected, const PlistValue &actual)
{
    // The type check runs again at each level of the recursion, so a bool that became an int deep
    // inside a list or dict is reported as well.
    if (expected.typeId() != actual.typeId())
        return ::testing::AssertionFailure() << "type " << expected.typeName() << " became "
                                             << (actual.isValid() ? actual.typeName() : "absent");
    switch (expected.typeId()) {
    case QMetaType::QVariantList: {
        const auto e = expected.toList(), a = actual.toList();
        if (e.size() != a.size())
            return ::testing::AssertionFailure() << "list of " << e.size() << " became " << a.size();
        for (qsizetype i = 0; i < e.size(); ++i) {
            // The position is added on the way out, innermost first: a wrong second size in the
            // nested case below reads "at [1] at Sizes at [0] at apps".
            if (auto same = sameValue(e[i], a[i]); !same)
                return same << " at [" << i << "]";
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QVariantMap: {
        const auto e = expected.toMap(), a = actual.toMap();
        // The keys of a map come sorted, so comparing the lists compares the sets. It also ensures
        // that the lookup by key in the loop finds an entry.
        if (e.keys() != a.keys())
            return ::testing::AssertionFailure() << "keys differ";
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            if (auto same = sameValue(it.value(), a.value(it.key())); !same)
                return same << " at " << it.key().toStdString();
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QDateTime:
        // Two QDateTime values are equal when they mean the same instant, so a date that came back
        // in local time would pass the comparison below.
        if (actual.toDateTime().timeSpec() != Qt::UTC)
            return ::testing::AssertionFailure() << "date is not UTC";
        break;
    default:
        break;
    }
    if (expected != actual)
        return ::testing::AssertionFailure() << expected.toString().toStdString() << " became "
                                             << actual.toString().toStdString();
    return ::testing::AssertionSuccess();
}

struct RoundTripCase {
    std::string name;
    PlistValue value;
    // Kind the value must have between the two conversions. Without it, two mistakes that cancel
    // out, such as a bool sent as an int and turned back, would go unnoticed.
    bc_kind_t kind;

    // GoogleTest finds this through the argument's type and prints the case name in place of the
    // whole value.
    friend void PrintTo(const RoundTripCase &c, std::ostream *os) { *os << c.name; }
};

class MdValuesRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(MdValuesRoundTrip, ComesBackAsTheSameKindAndValueWithoutLeaking)
{
    const auto &c = GetParam();
    const int64_t baseline = bc_live_objects();
    bc_ref value = valueFromPlist(c.value);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(bc_kind(value), c.kind);
    EXPECT_TRUE(sameValue(c.value, plistFromValue(value)));
    // Children belong to their containers, so this one release has to free a whole nested tree for
    // the count to match.
    bc_release(value);
    EXPECT_EQ(bc_live_objects(), baseline);
}

// The fields are taken as UTC, so the cases do not shift with the time zone of the machine.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The cases sit where conversions tend to lose something. The largest int64 has no exact double,
// so a detour through floating point would alter it; 789 milliseconds must survive as a fraction
// of a second; and the data holds NUL bytes that would cut a C string short.
INSTANTIATE_TEST_SUITE_P(
    Cases, MdValuesRoundTrip,
    ::testing::Values(
        RoundTripCase{"true", pl::boolean(true), BC_BOOL},
        RoundTripCase{"false", pl::boolean(false), BC_BOOL},
        RoundTripCase{"one", pl::integer(1), BC_INT},
        RoundTripCase{"minus five", pl::integer(-5), BC_INT},
        RoundTripCase{"int64 min", pl::integer(std::numeric_limits<qint64>::min()), BC_INT},
        RoundTripCase{"int64 max", pl::integer(std::numeric_limits<qint64>::max()), BC_INT},
        RoundTripCase{"real", pl::real(0.1), BC_REAL},
        RoundTripCase{"empty text", pl::text(QString()), BC_STRING},
        RoundTripCase{"non-ASCII text", pl::text(QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c \U0001F680")), BC_STRING},
        // U+FEFF that opens a text is the device's own character, not a byte
        // order mark, in a value and in a key alike.
        RoundTripCase{"text opening with U+FEFF", pl::text(QStringLiteral("\uFEFF2.1")), BC_STRING},
        RoundTripCase{"key opening with U+FEFF",
                      pl::dict({{QStringLiteral("\uFEFFkey"), pl::text(QStringLiteral("\uFEFF"))}}), BC_DICT},
        RoundTripCase{"data with NUL bytes", pl::data(QByteArray("\0a\0\xff", 4)), BC_DATA},
        RoundTripCase{"date in 1990", pl::date(utc(1990, 5, 17, 8, 30, 0)), BC_DATE},
        RoundTripCase{"date with milliseconds", pl::date(utc(2024, 2, 29, 12, 34, 56, 789)), BC_DATE},
        RoundTripCase{"empty list", pl::array({}), BC_ARRAY},
        RoundTripCase{"empty dict", pl::dict({}), BC_DICT},
        RoundTripCase{"nested list and dict",
                      pl::dict({{"apps", pl::array({pl::dict({{"CFBundleIdentifier", pl::text("a.b")},
                                                             {"Removable", pl::boolean(true)},
                                                             {"Sizes", pl::array({pl::integer(1), pl::real(2.5)})}}),
                                                   pl::integer(3)})},
                                {"count", pl::integer(1)}}),
                      BC_DICT}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(MdValues, DatesCountFromTheFrameworkEpoch)
{
    // Seconds are counted from 2001-01-01 00:00 UTC, so one minute and 500 milliseconds later is
    // 60 + 0.5 = 60.5.
    bc_ref date = valueFromPlist(pl::date(utc(2001, 1, 1, 0, 1, 0, 500)));
    EXPECT_DOUBLE_EQ(bc_date_value(date), 60.5);
    bc_release(date);
}

TEST(MdValues, AbsentAndUnsupportedValuesGiveNullAndAreLeftOutOfContainers)
{
    const int64_t baseline = bc_live_objects();
    EXPECT_EQ(valueFromPlist(PlistValue()), nullptr);
    EXPECT_EQ(valueFromPlist(QVariant(QUrl(QStringLiteral("https://example.com")))), nullptr);

    QVariantMap map{{QStringLiteral("kept"), pl::integer(1)},
                    {QStringLiteral("url"), QVariant(QUrl(QStringLiteral("https://example.com")))},
                    {QStringLiteral("absent"), PlistValue()}};
    // Three entries go in and one comes out: an entry that cannot be converted is skipped without
    // failing the dict around it.
    bc_ref dict = valueFromPlist(map);
    EXPECT_EQ(bc_dict_count(dict), 1u);
    EXPECT_EQ(bc_int_value(bc_dict_get_cstr(dict, "kept")), 1);
    bc_release(dict);
    EXPECT_EQ(bc_live_objects(), baseline);
}

TEST(MdValues, ReadsFrameworkValuesWithoutAPlistFormAsAbsent)
{
    EXPECT_FALSE(plistFromValue(nullptr).isValid());

    bc_ref opaque = bc_opaque_new(nullptr, nullptr);
    // Neither date has a calendar form: one is not a number, and 1.0e300 seconds is far beyond the
    // 64-bit milliseconds that QDateTime counts in.
    bc_ref badDate = bc_date_new(std::nan(""));
    bc_ref farDate = bc_date_new(1.0e300);
    EXPECT_FALSE(plistFromValue(opaque).isValid());
    EXPECT_FALSE(plistFromValue(badDate).isValid());
    EXPECT_FALSE(plistFromValue(farDate).isValid());

    bc_ref list = bc_array_new();
    bc_array_append(list, opaque);
    bc_array_append(list, badDate);
    bc_ref one = bc_int_new(1);
    bc_array_append(list, one);
    // The two unusable elements came first, so the result [1] also shows that they leave no gap or
    // placeholder behind.
    EXPECT_TRUE(sameValue(pl::array({pl::integer(1)}), plistFromValue(list)));

    for (bc_ref value : {opaque, badDate, farDate, list, one})
        bc_release(value);
}

TEST(MdValues, DropsDictionaryEntriesWhoseKeyIsNoText)
{
    const int64_t baseline = bc_live_objects();
    bc_ref dict = bc_dict_new();
    bc_ref number = bc_int_new(1);
    bc_ref text = bc_string_new_cstr("x");
    bc_ref storefront = bc_int_new(143441);
    // The int key is accepted by the bc dict but has no place in a plist dict, whose keys are
    // text. Only the "s" entry may come back.
    bc_dict_set(dict, number, text);
    bc_dict_set_cstr(dict, "s", storefront);

    EXPECT_TRUE(sameValue(pl::dict({{"s", pl::integer(143441)}}), plistFromValue(dict)));

    for (bc_ref value : {dict, number, text, storefront})
        bc_release(value);
    EXPECT_EQ(bc_live_objects(), baseline);
}

TEST(MdValues, CutsNestingDeeperThan64Levels)
{
    const int64_t baseline = bc_live_objects();
    bc_ref innermost = bc_array_new();
    bc_ref outer = innermost;
    // The innermost array and 199 wrappers make 200 nested arrays.
    for (int level = 1; level < 200; ++level) {
        bc_ref wrapper = bc_array_new();
        bc_array_append(wrapper, outer);
        // The wrapper now holds the inner array, so the chain hangs on the outermost reference
        // alone and the single release at the end frees all of it.
        bc_release(outer);
        outer = wrapper;
    }
    PlistValue value = plistFromValue(outer);
    int depth = 0;
    // Steps into the first element and counts each list. An empty list is replaced by an absent
    // value, which is no list and so ends the loop; with the cut at 64 levels, the remaining 136
    // are gone.
    while (value.typeId() == QMetaType::QVariantList) {
        ++depth;
        const auto list = value.toList();
        value = list.isEmpty() ? PlistValue() : list.first();
    }
    EXPECT_EQ(depth, 64);
    bc_release(outer);
    EXPECT_EQ(bc_live_objects(), baseline);
}

TEST(MdValues, TakesQtIntsAndStringListsAsTheirPlistKinds)
{
    // This variant holds a plain int, not a 64-bit integer, and must still become BC_INT.
    bc_ref number = valueFromPlist(QVariant(5));
    EXPECT_EQ(bc_kind(number), BC_INT);
    EXPECT_EQ(bc_int_value(number), 5);
    bc_release(number);

    // QStringList is a variant type of its own. It comes back as a general list of texts, so the
    // check compares against that and not against the input.
    bc_ref list = valueFromPlist(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_TRUE(sameValue(pl::array({pl::text("a"), pl::text("b")}), plistFromValue(list)));
    bc_release(list);
}

} // namespace
