/*
 * Compares a compact JSON writer and reader with Qt's own. Written bytes must equal Qt's compact
 * output for the same object of one member, and text read back must equal what Qt's parser gives.
 * The reader is driven in document order, through the object's start, keys, values and end;
 * atEnd() or failed() then tells whether the input fitted those calls. The last test holds
 * json::urlFromText to the result of strict QUrl parsing.
 */
#include "case_name.h"
#include "compact_json_reader.h"
#include "compact_json_writer.h"
#include "iso8601.h"
#include "json_read.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace brindlecap {
namespace {

using namespace Qt::StringLiterals;

// What Qt writes for the object {key: value}.
QByteArray qtBytes(const QString &key, const QJsonValue &value)
{
    // With a single member, the order in which QJsonObject sorts its keys cannot affect the
    // comparison.
    return QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact);
}

template <typename T>
QByteArray writtenBytes(const QString &key, const T &value)
{
    // T decides how value() writes, so callers wrap text in a QStringView and pass integers and
    // dates as they are.
    CompactJsonWriter out;
    out.beginObject();
    out.key(QStringView(key));
    out.value(value);
    out.endObject();
    return out.take();
}

struct TextRow {
    std::string name;
    QString text;

    // GoogleTest finds this by argument-dependent lookup and prints the row's name, instead of
    // text that may hold control characters or lone surrogates.
    friend void PrintTo(const TextRow &row, std::ostream *os) { *os << row.name; }
};

// The rows are in the Texts suite below. Counting from 0, "escape after a block" has its quote at
// index 8, the first unit after a block of eight, and "escape at the end of a block" has its
// newline at index 7, the last unit inside one.
class CompactJsonTextTest : public ::testing::TestWithParam<TextRow>
{
};

TEST_P(CompactJsonTextTest, WritesQtsBytesAndReadsThemBack)
{
    const QString &text = GetParam().text;
    // The text serves as key and as value, so both paths through the writer and the reader meet
    // every row.
    const QByteArray bytes = writtenBytes(text, QStringView(text));
    ASSERT_EQ(bytes, qtBytes(text, text));

    CompactJsonReader in(bytes);
    in.beginObject();
    const QString key = in.key();
    const QString value = in.string();
    in.endObject();
    // Asserted before the strings are compared, since they mean little if the reader did not reach
    // the end.
    ASSERT_TRUE(in.atEnd());
    // What Qt itself reads, lone surrogates included.
    const QJsonObject parsed = QJsonDocument::fromJson(bytes).object();
    // value(0) gives an empty string if Qt read no member, so a failed parse shows up as a
    // mismatch and not as an access out of range.
    EXPECT_EQ(key, parsed.keys().value(0));
    EXPECT_EQ(value, parsed.value(key).toString());
    EXPECT_EQ(value, text);
}

// Eight units at a time are copied at once; the rows put the characters that
// need care on either side of those blocks.
INSTANTIATE_TEST_SUITE_P(
    Texts, CompactJsonTextTest,
    ::testing::Values(
        TextRow{"empty", ""},
        TextRow{"plain", "com.example.app"},
        TextRow{"quote and backslash", "a\"b\\c"},
        TextRow{"short escapes", "\b\f\n\r\t"},
        TextRow{"other controls, slash and DEL", QString("\x01\x1f/\x7f") + QChar(0)},
        TextRow{"escape after a block", "abcdefgh\"ijklmnop\\"},
        TextRow{"escape at the end of a block", "abcdefg\n12345678"},
        TextRow{"two and three bytes", QString::fromUtf8("\xC3\xA9 \xDF\xBF \xE0\xA0\x80 \xE2\x80\x94 \xEF\xBF\xBD")},
        TextRow{"non-characters", QString(QChar(0xfffe)) + QChar(0xffff)},
        TextRow{"outside the BMP", QString::fromUtf8("12345678\xF0\x9F\x98\x80x")},
        TextRow{"high surrogate at the end", QString("abc") + QChar(0xd83d)},
        TextRow{"high surrogate before text", QString(QChar(0xd83d)) + "abcdefghij"},
        TextRow{"low surrogate alone", QString("a") + QChar(0xde00) + "b"},
        TextRow{"two highs then a low", QString(QChar(0xd83d)) + QChar(0xd83d) + QChar(0xde00)}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(CompactJsonWriterTest, WritesIntegersAsQtDoes)
{
    // 2^53 + 1 is 9007199254740993, which a double cannot hold; a path through double would write
    // a number ending in 2. The two limits cover the longest output and the one value whose
    // negation overflows.
    for (const qint64 number : {qint64(0), qint64(-1), qint64(42), (qint64(1) << 53) + 1,
                                std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}) {
        EXPECT_EQ(writtenBytes("n", number), qtBytes("n", QJsonValue(number))) << number;
    }
}

TEST(CompactJsonWriterTest, WritesDatesAsIso8601Does)
{
    // The dates cover the years on both sides of 1 and 9999, the millisecond before 1970, an
    // invalid date, and local, named-zone and fixed-offset times. The expected text is whatever
    // Iso8601::format returns, so the writer has to follow any change made there.
    const QDateTime utc(QDate(2026, 12, 15), QTime(2, 17, 36, 999), Qt::UTC);
    for (const QDateTime &date :
         {utc, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC),
          QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), QDateTime(QDate(999, 6, 1), QTime(12, 0), Qt::UTC),
          QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
          QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC), QDateTime(QDate(-1, 1, 1), QTime(0, 0), Qt::UTC),
          QDateTime(), utc.toLocalTime(), utc.toTimeZone(QTimeZone("Asia/Kolkata")),
          utc.toOffsetFromUtc(-3600)}) {
        EXPECT_EQ(writtenBytes("d", date), qtBytes("d", Iso8601::format(date))) << qPrintable(date.toString());
    }
}

// Bytes the writer never makes: the reader fails on them, and the caller
// leaves the text to Qt's parser.
TEST(CompactJsonReaderTest, FailsOnWhatTheWriterNeverWrites)
{
    for (const QByteArray &text :
         {R"("\a")"_ba, "\"\x01\""_ba, "\"\xC0\xAF\""_ba, "\"\xED\xA0\x80\""_ba, "\"\xE2\x80\""_ba, R"("\u12")"_ba,
          R"("open)"_ba}) {
        CompactJsonReader in(text);
        // The returned text is ignored; only the failure state matters.
        in.string();
        EXPECT_TRUE(in.failed()) << text.constData();
    }
    // The comma gives each number an end, so the failure comes from the number itself. The
    // nineteen-digit one would fit in a qint64, but the reader stops at eighteen digits.
    for (const QByteArray &text : {"01,"_ba, "1.0,"_ba, "1e3,"_ba, "-,"_ba, "1234567890123456789,"_ba, "x,"_ba}) {
        CompactJsonReader in(text);
        in.integer();
        EXPECT_TRUE(in.failed()) << text.constData();
    }
}

// U+FEFF is also a byte order mark, which QString::fromUtf8 drops from the
// start of what it converts.
TEST(CompactJsonTest, KeepsAByteOrderMarkWhereverItStands)
{
    const QString mark(QChar(0xFEFF));
    // The marks stand first, last, doubled, and right after characters that need an escape or more
    // than one byte, where a writer or reader that converts in pieces could start a new piece with
    // a mark.
    for (const QString &text : {mark, mark + mark + "a", "a" + mark, "\n" + mark, "\"" + mark + mark,
                                QChar(1) + mark, "\u00e9" + mark, mark + "\t"}) {
        const QByteArray bytes = writtenBytes("k", QStringView(text));
        CompactJsonReader in(bytes);
        in.beginObject();
        in.key();
        EXPECT_EQ(in.string(), text) << bytes.constData();
        in.endObject();
        EXPECT_TRUE(in.atEnd()) << bytes.constData();
        // Qt's parser must also get the whole text back, so the writer's output does not depend on
        // this reader to keep the mark.
        EXPECT_EQ(QJsonDocument::fromJson(bytes).object().value("k").toString(), text) << bytes.constData();
    }
    // Only the mark at the start is checked byte for byte: it goes out as an escape, which Qt's
    // parser keeps.
    EXPECT_EQ(writtenBytes("k", QStringView(mark + "a")), R"({"k":"\ufeffa"})"_ba);
}

// Text another writer left, read as Qt's parser reads it; Qt drops a raw
// mark only where it opens a string without escapes.
TEST(CompactJsonReaderTest, ReadsRawByteOrderMarksAsQtDoes)
{
    // The literals are split after \xBF because a following "a" or "b" would be taken as another
    // hex digit of the escape.
    for (const QByteArray &value : {"\"\xEF\xBB\xBF" "a\""_ba, "\"a\xEF\xBB\xBF\""_ba, "\"\\n\xEF\xBB\xBF\""_ba,
                                    "\"\xEF\xBB\xBF\\n\""_ba, "\"\\u0041\xEF\xBB\xBF\xEF\xBB\xBF" "b\""_ba,
                                    "\"\\\"\xEF\xBB\xBF\""_ba}) {
        // Put together by hand, because the writer would not leave a leading mark raw.
        const QByteArray document = "{\"k\":" + value + "}";
        CompactJsonReader in(document);
        in.beginObject();
        in.key();
        const QString text = in.string();
        in.endObject();
        ASSERT_TRUE(in.atEnd()) << value.constData();
        EXPECT_EQ(text, QJsonDocument::fromJson(document).object().value("k").toString()) << value.constData();
    }
}

TEST(CompactJsonReaderTest, ReadsIntegersUpToEighteenDigits)
{
    // The brace ends each number as it would in an object. Eighteen nines is the largest magnitude
    // accepted, and "-0" reads as plain 0.
    for (const auto &[text, number] : {std::pair{"0}"_ba, qint64(0)}, std::pair{"-0}"_ba, qint64(0)},
                                       std::pair{"-999999999999999999}"_ba, qint64(-999999999999999999)},
                                       std::pair{"100}"_ba, qint64(100)}}) {
        CompactJsonReader in(text);
        EXPECT_EQ(in.integer(), number) << text.constData();
        EXPECT_FALSE(in.failed());
    }
}

TEST(CompactJsonReaderTest, MembersComeInTheWritersOrderOrNotAtAll)
{
    CompactJsonReader in(R"({"a":1,"c":"x"})"_ba);
    in.beginObject();
    EXPECT_EQ(in.optionalInteger("a"_L1), 1);
    // A missing member gives nullopt without failing and without using up the next key, so "c" can
    // still be read after it.
    EXPECT_EQ(in.optionalString("b"_L1), std::nullopt);
    EXPECT_EQ(in.string("c"_L1), "x");
    in.endObject();
    EXPECT_TRUE(in.atEnd());

    CompactJsonReader swapped(R"({"c":"x","a":1})"_ba);
    swapped.beginObject();
    // "c" comes next here, so "a" counts as absent; the reader does not search ahead. Once "c" is
    // read, "a" is still waiting, and endObject() fails on it.
    EXPECT_EQ(swapped.optionalInteger("a"_L1), std::nullopt);
    swapped.string("c"_L1);
    swapped.endObject();
    EXPECT_TRUE(swapped.failed()) << "an unread member is left before the end";
}

// The written form of a URL is checked on the text alone where it can be;
// everywhere the result is the URL its written form parses to.
TEST(UrlFromTextTest, GivesTheUrlOfTheWrittenForm)
{
    // The list mixes plain addresses with ones whose written form may differ from the input or
    // that may not parse: upper-case hosts, percent escapes, explicit ports, numeric hosts,
    // non-ASCII letters and spaces.
    for (const QString &text : QStringList{
             "https://is1.example.com/image/1/60x60bb.jpg", "https://apps.example.com/us/app/id1?uo=4&mt=8#top",
          "http://seller.example/", "https://a-b.example/x;y=(1)*!$'+,:@~", "https://EXAMPLE.com/",
          "https://example.com/%7e/a%2fb", "https://example.com:443/", "https://example.com/#a#b",
          "http://0x7f.1/", "http://127.0.0.1/", "https://xn--bcher-kva.example/", "https://example.com./",
          QString::fromUtf8("https://example.com/\xC3\xA9"), "https://example.com/a b", "https://user@example.com/",
          "https://example.com?", "https://example.com/#", "https://exa mple.com/", "https://example.com/%zz"}) {
        const QUrl parsed(text, QUrl::StrictMode);
        const auto url = json::urlFromText(text);
        // Both must agree on validity first. Rows that both refuse end here, as there is no URL to
        // compare.
        ASSERT_EQ(url.has_value(), parsed.isValid()) << qPrintable(text);
        if (!url)
            continue;
        // Parsed, written fully encoded and parsed again, so the expected URL is that of the
        // written form and not of the original text.
        const QUrl written(parsed.toString(QUrl::FullyEncoded), QUrl::StrictMode);
        EXPECT_EQ(*url, written) << qPrintable(text);
        // Compares the encoded text as well, which is the form that would be written out again.
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), written.toString(QUrl::FullyEncoded)) << qPrintable(text);
    }
    EXPECT_FALSE(json::urlFromText(""));
}

} // namespace
} // namespace brindlecap
