/*
 * Fixes the order, raw numbers and names of the Staleness values, and the JSON forms of Staleness
 * and StalenessThresholds. Both decoding suites work alike: a case with an expected value must
 * decode to it, and one without must throw a DecodingError with the given kind and coding path.
 * The paths start with keys passed in by the test, which shows that the decoders keep the caller's
 * prefix.
 */
#include "case_name.h"
#include "json_text.h"
#include "staleness.h"

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::decodingError;
using brindlecap::test::jsonValue;
using Kind = DecodingError::Kind;

namespace {

TEST(Staleness, ValuesInOrderWithRawValuesAndNames)
{
    const QList<Staleness> expected{Staleness::ok,        Staleness::updateAvailable, Staleness::stale,
                                    Staleness::abandoned, Staleness::offloaded,       Staleness::notOnStore};
    // Fatal because the loops below use positions in expected, which mean little if the list
    // itself differs.
    ASSERT_EQ(allStaleness(), expected);
    for (qsizetype i = 1; i < expected.size(); ++i)
        EXPECT_LT(expected[i - 1], expected[i]) << i;

    // The raw values skip 2, so a position can't stand in for a raw value: stale is at position 2
    // but has raw value 3.
    const QList<int> raws{0, 1, 3, 4, 5, 6};
    const QStringList names{"ok", "updateAvailable", "stale", "abandoned", "offloaded", "notOnStore"};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(int(expected[i]), raws[i]);
        EXPECT_EQ(stalenessFromRaw(raws[i]), expected[i]);
        EXPECT_EQ(stalenessName(expected[i]).toStdString(), names[i].toStdString());
    }
}

TEST(Staleness, RawValuesOutsideTheSixGiveNothing)
{
    // 2 is the gap inside the range, while -1 and 7 lie just past its two ends.
    for (int raw : {2, -1, 7, 100})
        EXPECT_FALSE(stalenessFromRaw(raw).has_value()) << raw;
}

// The greater value is given once as the first argument and once as the second, so returning a
// fixed argument would fail.
TEST(Staleness, RaiseToKeepsTheGreater)
{
    EXPECT_EQ(raiseTo(Staleness::stale, Staleness::updateAvailable), Staleness::stale);
    EXPECT_EQ(raiseTo(Staleness::updateAvailable, Staleness::stale), Staleness::stale);
    EXPECT_EQ(raiseTo(Staleness::notOnStore, Staleness::offloaded), Staleness::notOnStore);
    EXPECT_EQ(raiseTo(Staleness::ok, Staleness::ok), Staleness::ok);
}

TEST(StalenessJson, WritesTheBareRawValueAndReadsItBack)
{
    // The JSON is the bare number 4, neither a name nor an object around it.
    EXPECT_EQ(toJson(Staleness::abandoned), QJsonValue(4));
    for (Staleness staleness : allStaleness())
        EXPECT_EQ(stalenessFromJson(toJson(staleness)), staleness);
}

// The kind counts only when expected is empty; successful cases leave it at its default.
struct StalenessDecodingCase {
    std::string name;
    const char *json;
    std::optional<Staleness> expected; // nullopt: decoding fails with `kind`
    Kind kind = Kind::dataCorrupted;
};

void PrintTo(const StalenessDecodingCase &c, std::ostream *os)
{
    *os << c.name;
}

class StalenessDecoding : public testing::TestWithParam<StalenessDecodingCase> {};

TEST_P(StalenessDecoding, DecodesOrFails)
{
    const auto &c = GetParam();
    if (c.expected) {
        EXPECT_EQ(stalenessFromJson(jsonValue(c.json)), *c.expected);
        return;
    }
    // The value has no keys of its own, so the path in the error must be exactly the prefix passed
    // in, with nothing added.
    const auto error = decodingError([&] { stalenessFromJson(jsonValue(c.json), {"rows", "0"}); });
    // Stops before the optional is dereferenced; decodingError has by then recorded its own
    // failure.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, c.kind) << error->what();
    EXPECT_EQ(error->codingPath, (QStringList{"rows", "0"}));
}

// A whole number that is no raw value is dataCorrupted, while a fraction or another JSON type is
// typeMismatch. 4.0 counts as whole and gives abandoned. 4294967297 is 2^32 + 1, which cut to 32
// bits would be 1, that is updateAvailable, so the range has to be checked before narrowing. 1e30
// doesn't fit 64 bits either and must still be reported as dataCorrupted.
INSTANTIATE_TEST_SUITE_P(
    Cases, StalenessDecoding,
    testing::Values(StalenessDecodingCase{"six", "6", Staleness::notOnStore},
                    StalenessDecodingCase{"zero", "0", Staleness::ok},
                    StalenessDecodingCase{"integral written as real", "4.0", Staleness::abandoned},
                    StalenessDecodingCase{"two", "2", std::nullopt, Kind::dataCorrupted},
                    StalenessDecodingCase{"seven", "7", std::nullopt, Kind::dataCorrupted},
                    StalenessDecodingCase{"negative", "-1", std::nullopt, Kind::dataCorrupted},
                    StalenessDecodingCase{"wraps onto one as int", "4294967297", std::nullopt,
                                          Kind::dataCorrupted},
                    StalenessDecodingCase{"huge", "1e30", std::nullopt, Kind::dataCorrupted},
                    StalenessDecodingCase{"text", R"("4")", std::nullopt, Kind::typeMismatch},
                    StalenessDecodingCase{"fraction", "2.5", std::nullopt, Kind::typeMismatch},
                    StalenessDecodingCase{"bool", "true", std::nullopt, Kind::typeMismatch},
                    StalenessDecodingCase{"null", "null", std::nullopt, Kind::typeMismatch},
                    StalenessDecodingCase{"object", R"({"raw": 4})", std::nullopt, Kind::typeMismatch}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(StalenessThresholds, DefaultsAndJsonShape)
{
    EXPECT_EQ(StalenessThresholds{}.abandonedMonths, 24);
    EXPECT_EQ(StalenessThresholds{}.staleMonths, 12);
    // Default values are written out too, not left off, so the JSON holds both keys.
    EXPECT_EQ(toJson(StalenessThresholds{}), jsonValue(R"({"abandonedMonths": 24, "staleMonths": 12})"));
}

TEST(StalenessThresholds, UnusualValuesAreWrittenAndReadBackUnchanged)
{
    // Nothing is clamped or reordered: zero, negatives and a stale limit of 12 above an abandoned
    // limit of 6 all survive. 1LL << 40 is 1099511627776, which needs more than 32 bits on the way
    // out and back.
    for (const StalenessThresholds thresholds :
         {StalenessThresholds{0, -3}, StalenessThresholds{6, 12}, StalenessThresholds{1LL << 40, -(1LL << 40)}}) {
        const QJsonObject object = toJson(thresholds);
        EXPECT_EQ(object.value("abandonedMonths").toInteger(), thresholds.abandonedMonths);
        EXPECT_EQ(object.value("staleMonths").toInteger(), thresholds.staleMonths);
        EXPECT_EQ(StalenessThresholds::fromJson(object), thresholds);
    }
}

// For a failing case, path is the full expected path, the "thresholds" prefix included.
struct ThresholdsCase {
    std::string name;
    const char *json;
    std::optional<StalenessThresholds> expected; // nullopt: decoding fails
    Kind kind = Kind::typeMismatch;
    QStringList path = {};
};

void PrintTo(const ThresholdsCase &c, std::ostream *os)
{
    *os << c.name;
}

class StalenessThresholdsDecoding : public testing::TestWithParam<ThresholdsCase> {};

TEST_P(StalenessThresholdsDecoding, DecodesOrFails)
{
    const auto &c = GetParam();
    if (c.expected) {
        const auto decoded = StalenessThresholds::fromJson(jsonValue(c.json));
        // The fields are compared one by one so that a failure shows which of them is off.
        EXPECT_EQ(decoded.abandonedMonths, c.expected->abandonedMonths);
        EXPECT_EQ(decoded.staleMonths, c.expected->staleMonths);
        return;
    }
    const auto error = decodingError([&] { StalenessThresholds::fromJson(jsonValue(c.json), {"thresholds"}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, c.kind) << error->what();
    EXPECT_EQ(error->codingPath, c.path) << error->codingPath.join('/').toStdString();
}

// A key that is absent or null keeps its default, so a null abandonedMonths with staleMonths 3
// gives 24 and 3. Unknown keys are skipped whatever they hold, and a stale limit of 30 above an
// abandoned one of 2 is accepted. A value of the wrong type adds its key to the path; when the
// whole value is no object, the path stays at the prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, StalenessThresholdsDecoding,
    testing::Values(
        ThresholdsCase{"empty", "{}", StalenessThresholds{24, 12}},
        ThresholdsCase{"stale only", R"({"staleMonths": 6})", StalenessThresholds{24, 6}},
        ThresholdsCase{"abandoned only", R"({"abandonedMonths": 36})", StalenessThresholds{36, 12}},
        ThresholdsCase{"null abandoned", R"({"abandonedMonths": null, "staleMonths": 3})",
                       StalenessThresholds{24, 3}},
        ThresholdsCase{"stale above abandoned", R"({"abandonedMonths": 2, "staleMonths": 30})",
                       StalenessThresholds{2, 30}},
        ThresholdsCase{"other keys ignored", R"({"months": "x", "staleMonths": 0})", StalenessThresholds{24, 0}},
        ThresholdsCase{"text value", R"({"staleMonths": "6"})", std::nullopt, Kind::typeMismatch,
                       {"thresholds", "staleMonths"}},
        ThresholdsCase{"bool value", R"({"abandonedMonths": true})", std::nullopt, Kind::typeMismatch,
                       {"thresholds", "abandonedMonths"}},
        ThresholdsCase{"not an object", "24", std::nullopt, Kind::typeMismatch, {"thresholds"}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

} // namespace
