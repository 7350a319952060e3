#include "sent_text.h"

#include "case_name.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ostream>

using namespace brindlecap;

namespace {

const QString mark(QChar(0xFEFF));

TEST(TextFromUtf8, KeepsALeadingByteOrderMark)
{
    // The literals are split after \xBF because a hex escape takes in all hex digits that follow,
    // and the "2" would become part of it.
    EXPECT_EQ(textFromUtf8("\xEF\xBB\xBF" "2.1"), mark + "2.1");
    EXPECT_EQ(textFromUtf8("\xEF\xBB\xBF\xEF\xBB\xBF" "2.1"), mark + mark + "2.1");
    EXPECT_EQ(textFromUtf8("\xEF\xBB\xBF"), mark);
    EXPECT_EQ(textFromUtf8("\xEF\xBB\xBF\xFF"), mark + QChar(QChar::ReplacementCharacter));
}

// Without a leading mark it is QString::fromUtf8, broken bytes and nulls
// included.
TEST(TextFromUtf8, IsFromUtf8Otherwise)
{
    // The explicit length of 3 keeps the byte after the null; a plain literal would stop at "a".
    for (const QByteArray &bytes : {QByteArray(), QByteArray(""), QByteArray("plain"), QByteArray("caf\xC3\xA9"),
                                    QByteArray("\xFF\xFE broken"), QByteArray("\xC3"), QByteArray("a\0b", 3),
                                    QByteArray("2.1\xEF\xBB\xBF")}) {
        const QString expected = QString::fromUtf8(bytes);
        EXPECT_EQ(textFromUtf8(bytes), expected) << bytes.toHex().toStdString();
        // QString's == treats null and empty strings as equal, so the difference between
        // QByteArray() and QByteArray("") needs its own check.
        EXPECT_EQ(textFromUtf8(bytes).isNull(), expected.isNull()) << bytes.toHex().toStdString();
    }
}

struct EscapeCase {
    std::string name;
    QByteArray json;
    QByteArray escaped;
    friend void PrintTo(const EscapeCase &c, std::ostream *os) { *os << c.name; }
};

class LeadingByteOrderMarks : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LeadingByteOrderMarks, AreEscapedWhereAStringOpens)
{
    EXPECT_EQ(withLeadingByteOrderMarksEscaped(GetParam().json), GetParam().escaped);
}

// Finding where a string opens means tracking escapes. In ["\\","<mark>x"] the backslash pair is
// complete, so the next quote closes the first string and the mark opens the second. In
// ["\"<mark>"] the quote is escaped, so the mark is inside a string and stays.
INSTANTIATE_TEST_SUITE_P(
    SentText, LeadingByteOrderMarks,
    ::testing::Values(
        EscapeCase{"none", R"({"a":"2.1"})", R"({"a":"2.1"})"},
        EscapeCase{"a value", "{\"v\":\"\xEF\xBB\xBF" "2.1\"}", R"({"v":"\ufeff2.1"})"},
        EscapeCase{"a key", "{\"\xEF\xBB\xBF" "k\":1}", R"({"\ufeffk":1})"},
        EscapeCase{"two, only the first escaped", "[\"\xEF\xBB\xBF\xEF\xBB\xBF" "x\"]",
                   "[\"\\ufeff\xEF\xBB\xBF" "x\"]"},
        EscapeCase{"inside a string", "[\"x\xEF\xBB\xBF\"]", "[\"x\xEF\xBB\xBF\"]"},
        EscapeCase{"after an escaped quote", "[\"\\\"\xEF\xBB\xBF\"]", "[\"\\\"\xEF\xBB\xBF\"]"},
        EscapeCase{"after an escaped backslash", "[\"\\\\\",\"\xEF\xBB\xBF" "x\"]", "[\"\\\\\",\"\\ufeffx\"]"},
        EscapeCase{"opening the document", "\xEF\xBB\xBF[\"x\"]", "\xEF\xBB\xBF[\"x\"]"},
        EscapeCase{"an unfinished string", "[\"\xEF\xBB\xBF", "[\"\\ufeff"}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// What the escape is for: Qt's parser keeps the mark then, wherever it stood.
TEST(LeadingByteOrderMarks, ReachTheDecodedValues)
{
    const QByteArray json = "{\"\xEF\xBB\xBF" "k\":\"\xEF\xBB\xBF" "2.1\",\"b\":\"x\\n\xEF\xBB\xBF" "y\"}";
    // Guards the premise: if Qt kept the mark by itself, the checks below would prove nothing
    // about the escape.
    ASSERT_EQ(QJsonDocument::fromJson("[\"\xEF\xBB\xBF" "2.1\"]").array().at(0).toString(), "2.1") << "Qt drops it";

    const QJsonObject object = QJsonDocument::fromJson(withLeadingByteOrderMarksEscaped(json)).object();
    // QJsonObject returns its keys sorted, so "b" comes before the key that starts with U+FEFF.
    EXPECT_EQ(object.keys(), (QStringList{"b", mark + "k"}));
    EXPECT_EQ(object.value(mark + "k").toString(), mark + "2.1");
    EXPECT_EQ(object.value("b").toString(), "x\n" + mark + "y");
}

} // namespace
