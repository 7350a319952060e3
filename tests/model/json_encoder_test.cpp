/*
 * These tests pin the exact bytes of the shared JSON encoder: four-space indents, sorted keys,
 * closed-up empty containers and no final line break. encodeObjects and writeObjects, which fetch
 * array elements by index through a callback, are then held to the bytes of the whole array
 * encoded at once. The last tests cover an encoded app and the separate compactJson.
 */
#include "installed_app.h"
#include "json_encoder.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace brindlecap;

namespace {

QByteArray encode(const QJsonObject &object)
{
    return sharedJSONEncoder().encode(QJsonDocument(object));
}

TEST(JsonEncoder, IndentsAndSortsKeysAtEveryLevel)
{
    // Keys go in against their sorted order at each level, so the expected text can't come from
    // insertion order.
    QJsonObject inner;
    inner.insert(QStringLiteral("y"), 1);
    inner.insert(QStringLiteral("x"), 2);
    QJsonObject nested;
    nested.insert(QStringLiteral("b"), true);
    nested.insert(QStringLiteral("a"), QJsonArray{inner});
    QJsonObject root;
    root.insert(QStringLiteral("zeta"), QStringLiteral("z"));
    root.insert(QStringLiteral("alpha"), nested);

    const QByteArray expected = "{\n"
                                "    \"alpha\": {\n"
                                "        \"a\": [\n"
                                "            {\n"
                                "                \"x\": 2,\n"
                                "                \"y\": 1\n"
                                "            }\n"
                                "        ],\n"
                                "        \"b\": true\n"
                                "    },\n"
                                "    \"zeta\": \"z\"\n"
                                "}";
    // Compared as std::string so that GoogleTest prints a mismatch as readable text.
    EXPECT_EQ(encode(root).toStdString(), expected.toStdString());
}

// A caller that wants a final line break supplies it, as the "\n" given to writeObjects below
// does.
TEST(JsonEncoder, NoLineBreakAfterTheDocument)
{
    const QByteArray array = sharedJSONEncoder().encode(QJsonDocument(QJsonArray{1, 2}));
    EXPECT_EQ(array.toStdString(), "[\n    1,\n    2\n]");
    EXPECT_EQ(encode(QJsonObject()).toStdString(), "{}");
}

TEST(JsonEncoder, EmptyContainersStayOnOneLine)
{
    EXPECT_EQ(sharedJSONEncoder().encode(QJsonDocument(QJsonArray())).toStdString(), "[]");
    QJsonObject root;
    root.insert(QStringLiteral("list"), QJsonArray());
    root.insert(QStringLiteral("map"), QJsonObject());
    // This text looks like an empty list broken over two lines. It must come out merely escaped,
    // not closed up to [].
    root.insert(QStringLiteral("text"), QStringLiteral("[\n  ]"));
    EXPECT_EQ(encode(root).toStdString(),
              "{\n    \"list\": [],\n    \"map\": {},\n    \"text\": \"[\\n  ]\"\n}");
}

// Encoded one element at a time, an array of objects must give exactly the
// bytes of the whole array encoded at once.
TEST(JsonEncoder, ObjectsOneAtATimeGiveTheWholeArraysBytes)
{
    QJsonObject empties;
    empties.insert(QStringLiteral("list"), QJsonArray());
    empties.insert(QStringLiteral("map"), QJsonObject());
    // The line breaks and braces here are content. They must stay escaped and must not be indented
    // like the structure around them.
    empties.insert(QStringLiteral("text"), QStringLiteral("line\n{\n}"));
    QJsonObject nested;
    nested.insert(QStringLiteral("z"), QJsonArray{1, QJsonObject{{QStringLiteral("k"), QJsonArray{QJsonObject()}}}});
    nested.insert(QStringLiteral("a"), QStringLiteral("\u00e9\U0001F600"));
    // No element must give [], one element has no separator, and three put an empty object between
    // two filled ones.
    const QList<QList<QJsonObject>> cases{{}, {QJsonObject()}, {empties}, {nested, QJsonObject(), empties}};
    for (const QList<QJsonObject> &objects : cases) {
        QJsonArray array;
        for (const QJsonObject &object : objects)
            array.append(object);
        const QByteArray expected = sharedJSONEncoder().encode(QJsonDocument(array));
        const QByteArray encoded = sharedJSONEncoder().encodeObjects(
            objects.size(), [&objects](qsizetype i) { return objects.at(i); });
        EXPECT_EQ(encoded.toStdString(), expected.toStdString());
    }
}

// Written in pieces, the array must still be exactly its whole encoding and
// the text that follows it; only a long one is split.
TEST(JsonEncoder, ObjectsWrittenInPiecesGiveTheSameBytes)
{
    QJsonObject app;
    app.insert(QStringLiteral("name"), QStringLiteral("Caf\u00e9 \U0001F600"));
    app.insert(QStringLiteral("tags"), QJsonArray{QStringLiteral("a"), QJsonObject()});
    const QList<QJsonObject> many(40, app);
    const auto element = [&many](qsizetype i) { return many.at(i); };
    const QByteArray whole = sharedJSONEncoder().encodeObjects(many.size(), element);

    const struct {
        const char *name;
        qsizetype count;
        // The least size of each piece except the last. With 1, every element fills a piece, so 40
        // elements give 40 pieces.
        qsizetype pieceBytes;
        qsizetype minPieces;
        // A limit of 39 for 40 elements proves that at least two of them shared a piece.
        qsizetype maxPieces;
    } cases[] = {
        {"empty", 0, 1, 1, 1},
        {"fits in one piece", 40, JsonEncoder::defaultPieceBytes, 1, 1},
        {"one element per piece", 40, 1, 40, 40},
        {"several elements per piece", 40, 500, 5, 39},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> pieces;
        // The closing text travels with the last piece instead of forming its own: the empty case
        // allows exactly one piece for "[]\n".
        sharedJSONEncoder().writeObjects(
            c.count, element, [&pieces](const QByteArray &piece) { pieces.append(piece); }, "\n", c.pieceBytes);
        // The reference bytes hold all 40 elements, so a case with a count other than 0 or 40
        // would need its own expected text.
        const QByteArray expected = c.count == 0 ? QByteArray("[]\n") : whole + '\n';
        EXPECT_EQ(pieces.join().toStdString(), expected.toStdString());
        EXPECT_GE(pieces.size(), c.minPieces);
        EXPECT_LE(pieces.size(), c.maxPieces);
        // The last piece is left out because it holds whatever remains and may be shorter.
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
            EXPECT_GE(pieces.at(i).size(), c.pieceBytes);
    }
}

TEST(JsonEncoder, AnAppEncodesToTheSameBytesTwiceWithWholeSecondDatesAndExactIntegers)
{
    InstalledApp app;
    app.bundleID = QStringLiteral("com.example.notes");
    app.displayName = QStringLiteral("Notes");
    // The 678 milliseconds must be cut off, not rounded: the expected text ends in 05Z, where
    // rounding would give 06Z.
    app.installedOn = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678), QTimeZone::utc());
    // 2^53 + 1 is the first positive integer a double can't hold. Passing through one would turn
    // 9007199254740993 into 9007199254740992.
    app.sequenceNumber = (qint64(1) << 53) + 1;

    const QByteArray first = encode(toJson(app));
    const QByteArray second = encode(toJson(app));
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first.contains("\"installedOn\": \"2024-01-02T03:04:05Z\"")) << first.toStdString();
    EXPECT_TRUE(first.contains("9007199254740993")) << first.toStdString();
}

} // namespace

namespace brindlecap {
namespace {

// U+FEFF is also a byte order mark, which Qt's parser drops where it opens a
// text written without escapes.
TEST(CompactJson, KeepsUFEFFWhereverItStandsAndIsQtsTextOtherwise)
{
    const QString mark(QChar(0xFEFF));
    // Without the mark, the output must equal Qt's own. The escaped quote and the lone backslash
    // sit next to closing quotes, where the end of a string is easily misjudged.
    const QJsonObject plain{{"a", "b"}, {"c\"", QJsonArray{"\\", 1}}};
    EXPECT_EQ(compactJson(QJsonDocument(plain)), QJsonDocument(plain).toJson(QJsonDocument::Compact));

    // The mark stands here at the start, doubled, after an escaped quote, before an escaped line
    // break, alone, and in keys. The strings ending in a backslash come right before one that
    // opens with the mark.
    const QJsonObject marked{{mark + "key", mark + mark + "x"},
                             {"list", QJsonArray{mark, "\"" + mark, "a\\", mark + "\n"}},
                             {mark, QJsonObject{{"x" + mark, mark}}},
                             {"\\", mark}};
    const QByteArray bytes = compactJson(QJsonDocument(marked));
    // Checked by parsing the bytes back, so the test requires that no mark is lost without fixing
    // how it is written.
    EXPECT_EQ(QJsonDocument::fromJson(bytes).object(), marked) << bytes.constData();
}

} // namespace
} // namespace brindlecap
