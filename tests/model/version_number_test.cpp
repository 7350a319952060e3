/*
 * Covers version numbers in three stages: parsing text into integer components, ordering the
 * parsed values, and comparing an installed app's version and build with the store's version.
 * Later stages build on the first, since the ordering tests parse their operands and the
 * comparison rows pass plain text. Parsing is strict about digits but lenient about suffixes, and
 * the installed comparison answers unknown where the texts give no sound basis for an order.
 */
#include "case_name.h"
#include "version_number.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brindlecap;

namespace {

// Formats a result for failure messages: "1.4.0" would read [1, 4] raw "1.4.0".
std::string show(const std::optional<VersionNumber> &version)
{
    if (!version)
        return "nothing";
    std::string text = "[";
    for (qsizetype i = 0; i < version->components.size(); ++i)
        text += (i ? ", " : "") + std::to_string(version->components[i]);
    return text + "] raw \"" + version->raw.toStdString() + "\"";
}

struct ParseCase {
    std::string name;
    QString text;
    // Lists the components after trailing zeros are dropped, so "1.0.0" expects just 1.
    std::optional<QList<qint64>> components; // nullopt: the text is no version
    std::optional<QString> raw = std::nullopt; // checked when set
};

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class VersionNumberParse : public testing::TestWithParam<ParseCase> {};

TEST_P(VersionNumberParse, GivesComponentsAndRaw)
{
    const auto &c = GetParam();
    const auto parsed = VersionNumber::parse(c.text);
    // Stops when only one side has a value, so past the early return below the expected components
    // can be dereferenced.
    ASSERT_EQ(parsed.has_value(), c.components.has_value()) << show(parsed);
    if (!parsed)
        return;
    EXPECT_EQ(parsed->components, *c.components) << show(parsed);
    if (c.raw) {
        EXPECT_EQ(parsed->raw.toStdString(), c.raw->toStdString());
    }
}

using L = QList<qint64>;

// A suffix ends only its own component: in "12é.3" the é is skipped up to the dot and the 3 still
// counts. A digit-like character right after the digits, such as ² or an Arabic-Indic digit,
// rejects the whole text instead. A trailing line feed is treated as a suffix and stays in raw,
// while a leading one leaves the first component without a digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionNumberParse,
    testing::Values(
        ParseCase{"empty", "", std::nullopt},
        ParseCase{"only spaces", "   ", std::nullopt},
        ParseCase{"spaces around", " 1.5 ", L{1, 5}, "1.5"},
        ParseCase{"no-break space and tab around", QStringLiteral("\u00A01.5\t"), L{1, 5}, "1.5"},
        ParseCase{"ideographic space", QStringLiteral("\u30001.5\u3000"), L{1, 5}, "1.5"},
        ParseCase{"trailing line feed kept", "1.2\n", L{1, 2}, "1.2\n"},
        ParseCase{"leading line feed not trimmed", "\n1.2", std::nullopt},
        ParseCase{"plain", "1.4.2", L{1, 4, 2}, "1.4.2"},
        ParseCase{"trailing zeros dropped", "1.0.0", L{1}, "1.0.0"},
        ParseCase{"zero keeps one component", "0.0", L{0}},
        ParseCase{"inner zero kept", "2.0.1", L{2, 0, 1}},
        ParseCase{"leading zeros", "007.01", L{7, 1}},
        ParseCase{"doubled dot", "1..2", std::nullopt},
        ParseCase{"trailing dot", "1.", std::nullopt},
        ParseCase{"leading dot", ".5", std::nullopt},
        ParseCase{"suffix ignored", "1.2b3", L{1, 2}},
        ParseCase{"letter suffix", "3b", L{3}},
        ParseCase{"dash suffix", "12-beta", L{12}},
        ParseCase{"suffix with space", "1.2.3 beta", L{1, 2, 3}},
        ParseCase{"starts with a letter", "beta 1.2", std::nullopt},
        ParseCase{"sign", "-1", std::nullopt},
        ParseCase{"int64 max", "9223372036854775807", L{std::numeric_limits<qint64>::max()}},
        ParseCase{"one past int64", "9223372036854775808", std::nullopt},
        ParseCase{"twenty nines", "1.99999999999999999999", std::nullopt},
        ParseCase{"superscript two", QStringLiteral("1\u00B2"), std::nullopt},
        ParseCase{"roman numeral twelve", QStringLiteral("\u216B"), std::nullopt},
        ParseCase{"vulgar fraction after digit", QStringLiteral("2.1\u00BD"), std::nullopt},
        ParseCase{"digit with combining accent", QStringLiteral("1\u0301"), std::nullopt},
        ParseCase{"combining accent later in run", QStringLiteral("2.12\u0301"), std::nullopt},
        ParseCase{"han numeral continues the run", QStringLiteral("1\u4E09"), std::nullopt},
        ParseCase{"arabic-indic digit", QStringLiteral("1.\u0663"), std::nullopt},
        ParseCase{"astral math digit", QStringLiteral("2\U0001D7CF"), std::nullopt},
        ParseCase{"non-ascii after run", QStringLiteral("12\u00E9.3"), L{12, 3}, QStringLiteral("12\u00E9.3")},
        ParseCase{"emoji after run", QStringLiteral("4\U0001F600"), L{4}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(VersionNumberOrder, ComparesPositionsPaddedWithZero)
{
    const auto v = [](const char *text) { return *VersionNumber::parse(QString::fromUtf8(text)); };
    // As text "1.10" would sort before "1.9", so this holds only if components are compared as
    // numbers.
    EXPECT_LT(v("1.9"), v("1.10"));
    EXPECT_LT(v("1"), v("1.0.1"));
    EXPECT_GT(v("2"), v("1.99.99"));
    // Neighbours at the top of the qint64 range, which would look equal if they were converted to
    // double.
    EXPECT_LT(v("9223372036854775806"), v("9223372036854775807"));

    EXPECT_EQ(v("1.2"), v("1.2.0")) << "the text is not compared";
    EXPECT_FALSE(v("1.2") < v("1.2.0"));
    EXPECT_FALSE(v("1.2.0") < v("1.2"));
    // Equality and the three-way operator must agree, or sorted containers and hashes would
    // disagree about the same keys.
    EXPECT_EQ(v("1.2") <=> v("1.2.0"), std::strong_ordering::equal);
}

TEST(VersionNumberOrder, ZeroIsBelowEveryVersionButThoseEqualToIt)
{
    const VersionNumber &zero = VersionNumber::zero();
    EXPECT_EQ(zero.components, L{0});
    EXPECT_EQ(zero.raw.toStdString(), "0");
    // The same object comes back on each call, so the reference taken above stays valid.
    EXPECT_EQ(&zero, &VersionNumber::zero());

    // "00" and "0b" also parse to the single component 0, so zero is equal to them and not below
    // them.
    for (const char *text : {"0", "0.0", "00", "0b"}) {
        const auto version = VersionNumber::parse(QString::fromUtf8(text));
        EXPECT_EQ(zero, *version) << text;
        EXPECT_FALSE(zero < *version) << text;
    }
    for (const char *text : {"0.0.1", "0.1", "1", "12-beta", "9223372036854775807"}) {
        const auto version = VersionNumber::parse(QString::fromUtf8(text));
        EXPECT_LT(zero, *version) << text;
    }
}

// An empty optional means the text is absent, which differs from a text that is present but does
// not parse, such as an empty build.
struct CompareCase {
    std::string name;
    std::optional<QString> shortVersion;
    std::optional<QString> build;
    std::optional<QString> store;
    VersionComparison expected;
};

void PrintTo(const CompareCase &c, std::ostream *os)
{
    *os << c.name;
}

class VersionNumberCompareInstalled : public testing::TestWithParam<CompareCase> {};

TEST_P(VersionNumberCompareInstalled, Answers)
{
    const auto &c = GetParam();
    EXPECT_EQ(VersionNumber::compareInstalled(c.shortVersion, c.build, c.store), c.expected);
}

using VC = VersionComparison;
// Typed as nullopt_t so that it converts to any of the optional fields in the rows. Step 7 looks
// at the text and not the components: "2.0" parses to one component but still counts as dotted, so
// against the plain "3" the answer is unknown.
const std::nullopt_t absent = std::nullopt;

// Each name says the step that decides the row.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionNumberCompareInstalled,
    testing::Values(
        CompareCase{"step 4 same components", "1.2", "45", "1.2.0", VC::same},
        CompareCase{"step 5a build is the store version", "1.2", "1.2.5", "1.2.5", VC::same},
        CompareCase{"step 5b short dot build", "1.2", "5", "1.2.5", VC::same},
        CompareCase{"step 5c build extends store", "3.1", "3.1.2.45", "3.1.2", VC::same},
        CompareCase{"step 6 short extends store", "2.5.1", absent, "2.5", VC::same},
        CompareCase{"step 7 dotted short plain store", "2.5.1", absent, "3", VC::unknown},
        CompareCase{"step 7 plain short dotted store", "2024", absent, "1.5", VC::unknown},
        CompareCase{"step 7 text 2.0 counts as dotted", "2.0", absent, "3", VC::unknown},
        CompareCase{"step 7 store text 3.0 counts as dotted", "4", absent, "3.0", VC::unknown},
        CompareCase{"step 7 one component store never prefix", "3.1", absent, "3", VC::unknown},
        CompareCase{"step 8 minor", "1.2", absent, "1.3", VC::storeNewer},
        CompareCase{"step 8 longer store", "1.2", absent, "1.2.1", VC::storeNewer},
        CompareCase{"step 8 numeric not text", "1.10", absent, "1.9", VC::installedNewer},
        CompareCase{"step 8 plain", "4", absent, "3", VC::installedNewer},
        CompareCase{"step 1 short absent", absent, "7", "1.0", VC::unknown},
        CompareCase{"step 1 store absent with build", "1.2", "1.2", absent, VC::unknown},
        CompareCase{"step 2 store unparsable", "1.2", "1.2", "v1.2", VC::unknown},
        CompareCase{"step 3 short unparsable", "beta 1.2", absent, "1.2", VC::unknown},
        CompareCase{"step 6 after unparsable build", "2.5.1", "beta", "2.5", VC::same},
        CompareCase{"step 8 after unparsable build", "1.2", "", "1.3", VC::storeNewer},
        CompareCase{"step 8 5b joins texts not components", "1.2.0", "5", "1.2.5", VC::storeNewer},
        CompareCase{"step 8 5c needs two store components", "4", "5.1", "5", VC::storeNewer},
        CompareCase{"step 8 build shorter than store", "1.2", "1.2", "1.2.5", VC::storeNewer},
        CompareCase{"step 8 installed newer with a build", "1.3", "77", "1.2", VC::installedNewer},
        CompareCase{"step 5c even when short is newer", "1.3", "1.2.9", "1.2", VC::same}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

} // namespace
