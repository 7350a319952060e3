/*
 * Checks the typed JSON readers, which take an object, a key and the path that leads to the
 * object. The failure table runs one reader per case and compares the kind and path of the
 * DecodingError it throws. The remaining tests cover what must succeed: absent optionals, integers
 * at the ends of the 64-bit range, ordinary typed values, and URLs that survive being written and
 * read again.
 */
#include "case_name.h"
#include "json_read.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace brindlecap;
using Kind = DecodingError::Kind;

namespace {

QJsonObject parseObject(const char *text)
{
    // A text that does not parse gives a null document and so an empty object. A typo in a fixture
    // therefore looks like a missing key, not like broken JSON.
    return QJsonDocument::fromJson(text).object();
}

struct FailureCase {
    const char *name;
    const char *json;
    std::function<void(const QJsonObject &)> read;
    Kind kind;
    QStringList path;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class JsonReadFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(JsonReadFailureTest, ThrowsWithKindAndPath)
{
    const auto &c = GetParam();
    try {
        c.read(parseObject(c.json));
        // Reached when the reader returns normally; without it a case that throws nothing would
        // pass.
        FAIL() << c.name << ": no error";
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.kind, c.kind) << c.name;
        EXPECT_EQ(error.codingPath, c.path) << c.name;
        EXPECT_EQ(error.typeName(), QStringLiteral("DecodingError"));
    }
}

// Passed in as the path so far, so the expected paths show that readers append the key to it
// instead of starting afresh.
const QStringList root{QStringLiteral("root")};

// A value of the wrong JSON type is a typeMismatch, while one of the right type that cannot be
// represented is dataCorrupted: 9223372036854775808 is one past the largest qint64. A bad array
// element adds its index to the path, so the 2 in ["x", 2] is reported at root, a, 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReadFailureTest,
    testing::Values(
        FailureCase{"missing", R"({})", [](auto &o) { json::requiredString(o, "name", root); }, Kind::keyNotFound,
                    {"root", "name"}},
        FailureCase{"null", R"({"name": null})", [](auto &o) { json::requiredString(o, "name", root); },
                    Kind::valueNotFound, {"root", "name"}},
        FailureCase{"wrong type", R"({"name": 3})", [](auto &o) { json::requiredString(o, "name", root); },
                    Kind::typeMismatch, {"root", "name"}},
        FailureCase{"one is not a bool", R"({"flag": 1})", [](auto &o) { json::requiredBool(o, "flag", root); },
                    Kind::typeMismatch, {"root", "flag"}},
        FailureCase{"2^63", R"({"n": 9223372036854775808})", [](auto &o) { json::requiredInt64(o, "n", root); },
                    Kind::dataCorrupted, {"root", "n"}},
        FailureCase{"fraction", R"({"n": 1.5})", [](auto &o) { json::optionalInt64(o, "n", root); },
                    Kind::dataCorrupted, {"root", "n"}},
        FailureCase{"text number", R"({"n": "1"})", [](auto &o) { json::optionalInt64(o, "n", root); },
                    Kind::typeMismatch, {"root", "n"}},
        FailureCase{"date with fraction", R"({"d": "2026-12-15T02:17:36.5Z"})",
                    [](auto &o) { json::requiredDate(o, "d", root); }, Kind::dataCorrupted, {"root", "d"}},
        FailureCase{"date as number", R"({"d": 5})", [](auto &o) { json::optionalDate(o, "d", root); },
                    Kind::typeMismatch, {"root", "d"}},
        FailureCase{"empty url", R"({"u": ""})", [](auto &o) { json::requiredUrl(o, "u", root); },
                    Kind::dataCorrupted, {"root", "u"}},
        FailureCase{"string array element", R"({"a": ["x", 2]})",
                    [](auto &o) { json::requiredStringArray(o, "a", root); }, Kind::typeMismatch,
                    {"root", "a", "1"}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(JsonRead, OptionalMissingAndNullAreAbsent)
{
    // An explicit null counts as absent here, whereas requiredString reports it as valueNotFound
    // in the table above.
    const auto object = parseObject(R"({"a": null})");
    EXPECT_FALSE(json::optionalString(object, "a", {}).has_value());
    EXPECT_FALSE(json::optionalString(object, "b", {}).has_value());
    EXPECT_FALSE(json::optionalInt64(object, "a", {}).has_value());
}

TEST(JsonRead, IntegersAtTheEdgesOfTheRange)
{
    const auto object = parseObject(R"({"max": 9223372036854775807, "min": -9223372036854775808, "whole": 3.0})");
    // This value has no exact double; the nearest is 2^63, which is out of range. Equality
    // therefore shows that it was not read through a double.
    EXPECT_EQ(json::requiredInt64(object, "max", {}), std::numeric_limits<qint64>::max());
    EXPECT_EQ(json::requiredInt64(object, "min", {}), std::numeric_limits<qint64>::min());
    EXPECT_EQ(json::requiredInt64(object, "whole", {}), 3);
}

TEST(JsonRead, ReadsTypedValues)
{
    const auto object = parseObject(
        R"({"s": "x", "b": false, "d": "2026-12-15T04:17:36+02:00", "u": "https://example.com/a b", "a": ["p", "q"]})");
    EXPECT_EQ(json::requiredString(object, "s", {}), QStringLiteral("x"));
    EXPECT_FALSE(json::requiredBool(object, "b", {}));
    EXPECT_EQ(json::requiredDate(object, "d", {}), QDateTime(QDate(2026, 12, 15), QTime(2, 17, 36), Qt::UTC));
    EXPECT_EQ(json::requiredStringArray(object, "a", {}), QStringList({"p", "q"}));
}

// Stored URLs are written fully encoded; reading that text back must give
// the URL that was written, "#" inside a fragment included.
TEST(JsonRead, UrlsReadBackEqualOnceWritten)
{
    for (const char *text : {"https://example.com/a%20b?q=%7e1", "https://example.com/p#a#b", "https:##//x"}) {
        SCOPED_TRACE(text);
        // The fragment starts at the first "#", so later ones belong to its text and must survive
        // the second reading.
        const QUrl url = json::asUrl(QJsonValue(QString::fromUtf8(text)), {});
        EXPECT_EQ(json::asUrl(QJsonValue(url.toString(QUrl::FullyEncoded)), {}), url);
    }
}

} // namespace
