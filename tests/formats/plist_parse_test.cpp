/*
 * Checks the property-list reader on XML, binary and OpenStep input, and the conversion from JSON.
 * Tests build bytes from XML text, from libplist nodes or by hand, pass them to parsePlist, and
 * compare the result through samePlist with a tree made by the pl builders. The hand-written
 * binaries reach limits that ordinary writers do not: nesting past 64 containers, cycles, shared
 * objects that expand hugely, and keys holding NUL. Some tests also give the same bytes to
 * parsePlistOutline or parsePlistThroughLibplist, which must accept and refuse the same inputs.
 */
#include "case_name.h"
#include "libplist_bytes.h"
#include "plist_builder.h"
#include "plist_difference.h"
#include "plist_parse.h"
#include "plist_prescan.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>

using namespace brindlecap;
using namespace Qt::StringLiterals;
namespace pl = brindlecap::test::pl;
using brindlecap::test::toBinary;
using brindlecap::test::xmlDocument;
using brindlecap::test::xmlToBinary;

namespace {

::testing::AssertionResult samePlist(const PlistValue &actual, const PlistValue &expected)
{
    // No difference means the trees are equal; otherwise its description becomes the failure
    // message, so callers need not print the values.
    if (const std::optional<QString> difference = test::plistDifference(actual, expected))
        return ::testing::AssertionFailure() << difference->toStdString();
    return ::testing::AssertionSuccess();
}

// Depth counts the arrays alone. The string inside them is a leaf and takes up no level, which is
// why 64 arrays around it are still accepted.
QByteArray nestedXmlArrays(int depth)
{
    return xmlDocument(QByteArray("<array>").repeated(depth) + "<string>x</string>"
                       + QByteArray("</array>").repeated(depth));
}

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// One entry for each kind of value, read both as XML and after conversion to binary. It has to
// stay in step with everyKindValue below. The "early" date lies before 2001, the epoch of binary
// property lists, so in binary form it is a negative number.
const QByteArray everyKindXml = xmlDocument(R"(<dict>
  <key>yes</key><true/>
  <key>no</key><false/>
  <key>count</key><integer>143441</integer>
  <key>negative</key><integer>-5</integer>
  <key>ratio</key><real>2.5</real>
  <key>name</key><string>Caf&#233; &lt;1&gt;</string>
  <key>blob</key><data>AAEC/w==</data>
  <key>when</key><date>2019-06-01T12:30:00Z</date>
  <key>early</key><date>1990-01-01T00:00:00Z</date>
  <key>list</key><array><integer>1</integer><string>two</string><dict/></array>
  <key>empty</key><dict/>
</dict>)");

// The blob is given an explicit length of 4 because it begins with a NUL byte, at which a plain C
// string would end.
const PlistValue everyKindValue = pl::dict({
    {"yes", pl::boolean(true)},
    {"no", pl::boolean(false)},
    {"count", pl::integer(143441)},
    {"negative", pl::integer(-5)},
    {"ratio", pl::real(2.5)},
    {"name", pl::text(u"Caf\u00E9 <1>"_s)},
    {"blob", pl::data(QByteArray("\x00\x01\x02\xFF", 4))},
    {"when", pl::date(utc(2019, 6, 1, 12, 30))},
    {"early", pl::date(utc(1990, 1, 1))},
    {"list", pl::array({pl::integer(1), pl::text("two"), pl::dict({})})},
    {"empty", pl::dict({})},
});

TEST(ParsePlistTest, ConvertsEveryKindFromXml)
{
    const auto value = parsePlist(everyKindXml, PlistForms::xmlOrBinary);
    ASSERT_TRUE(value);
    EXPECT_TRUE(samePlist(*value, everyKindValue));
}

TEST(ParsePlistTest, ConvertsEveryKindFromBinary)
{
    const QByteArray binary = xmlToBinary(everyKindXml);
    // Both forms are accepted by the call below, so without this check a fixture left as XML would
    // pass while testing the wrong reader.
    ASSERT_TRUE(binary.startsWith("bplist00"));
    const auto value = parsePlist(binary, PlistForms::xmlOrBinary);
    ASSERT_TRUE(value);
    EXPECT_TRUE(samePlist(*value, everyKindValue));
}

TEST(ParsePlistTest, KeepsSubsecondsOfBinaryDates)
{
    // plist_new_date takes seconds and microseconds from 2001-01-01 UTC. 10 s and 250000 µs make
    // 10250 ms; -10 s and -500000 µs make -10500 ms, so both parts carry the sign.
    plist_t root = plist_new_array();
    plist_array_append_item(root, plist_new_date(10, 250000));
    plist_array_append_item(root, plist_new_date(-10, -500000));
    const auto value = parsePlist(toBinary(root), PlistForms::xmlOrBinary);
    ASSERT_TRUE(value);
    const QDateTime reference = utc(2001, 1, 1);
    EXPECT_TRUE(samePlist(*value, pl::array({pl::date(reference.addMSecs(10250)),
                                             pl::date(reference.addMSecs(-10500))})));
}

TEST(ParsePlistTest, DropsIdentifiersTheReadersCannotUse)
{
    // Setting or appending a node hands it to its container, so the whole tree is freed when
    // toBinary frees the root. The UID under a dictionary key disappears with its key.
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "kept", plist_new_string("x"));
    plist_dict_set_item(root, "uid", plist_new_uid(3));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_uid(4));
    // uint64_t(-7) is 18446744073709551609, above the signed range; it is expected back as -7, the
    // same 64 bits read as signed.
    plist_array_append_item(list, plist_new_uint(uint64_t(-7)));
    plist_dict_set_item(root, "list", list);

    const auto value = parsePlist(toBinary(root), PlistForms::xmlOrBinary);
    ASSERT_TRUE(value);
    // The list keeps the position as an absent element.
    EXPECT_TRUE(samePlist(*value, pl::dict({{"kept", pl::text("x")},
                                            {"list", pl::array({PlistValue(), pl::integer(-7)})}})));
}

TEST(ParsePlistTest, CapsNestingAt64)
{
    // Allowing the OpenStep form must not loosen the cap for XML or binary input.
    for (PlistForms forms : {PlistForms::xmlOrBinary, PlistForms::anyIncludingOpenStep}) {
        const auto deepest = parsePlist(nestedXmlArrays(64), forms);
        ASSERT_TRUE(deepest);
        PlistValue inner = *deepest;
        // Peels off one list per turn. The type check matters because toList on something else
        // gives an empty list, and the loop would then run on with null values.
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(inner.typeId(), QMetaType::QVariantList) << "level " << i;
            inner = inner.toList().value(0);
        }
        EXPECT_TRUE(samePlist(inner, pl::text("x")));

        EXPECT_FALSE(parsePlist(nestedXmlArrays(65), forms));
        EXPECT_FALSE(parsePlist(xmlToBinary(nestedXmlArrays(65)), forms));
    }
}

// Within any dictionary, only the containers under the named keys are
// converted; the others come back empty, of their kind.
TEST(ParsePlistOutlineTest, ConvertsOnlyTheContainersUnderTheNamedKeys)
{
    // The names apply at each level anew. The dictionary inside kept/kept is converted because its
    // array was, but its own "other" array comes back empty since that key is not named. Scalars
    // are converted under any key.
    const QByteArray xml = xmlDocument(R"(<dict>
  <key>count</key><integer>5</integer>
  <key>list</key><array><integer>1</integer></array>
  <key>other</key><dict><key>a</key><string>x</string></dict>
  <key>kept</key><dict>
    <key>list</key><array><integer>2</integer></array>
    <key>kept</key><array><dict><key>k</key><true/><key>other</key><array><true/></array></dict></array>
    <key>n</key><integer>3</integer>
  </dict>
</dict>)");
    const PlistValue expected = pl::dict({
        {"count", pl::integer(5)},
        {"list", pl::array({})},
        {"other", pl::dict({})},
        {"kept", pl::dict({{"list", pl::array({})},
                           {"kept", pl::array({pl::dict({{"k", pl::boolean(true)}, {"other", pl::array({})}})})},
                           {"n", pl::integer(3)}})},
    });
    // Both forms of the document must give the same outline.
    for (const QByteArray &bytes : {xml, xmlToBinary(xml)}) {
        const auto value = parsePlistOutline(bytes, PlistForms::xmlOrBinary, {"kept"});
        ASSERT_TRUE(value);
        EXPECT_TRUE(samePlist(*value, expected));
    }
}

// A container left empty still counts towards the nesting cap.
TEST(ParsePlistOutlineTest, CapsNestingUnderAnyKeyAsTheFullConversionDoes)
{
    for (const int depth : {64, 65}) {
        // The enclosing dictionary is one container, so depth - 1 arrays bring the total to depth:
        // 63 arrays and the dictionary make 64.
        const QByteArray nested = QByteArray("<array>").repeated(depth - 1) + "<true/>"
            + QByteArray("</array>").repeated(depth - 1);
        const QByteArray xml = xmlDocument("<dict><key>deep</key>" + nested + "</dict>");
        for (const QByteArray &bytes : {xml, xmlToBinary(xml)}) {
            const bool parses = parsePlist(bytes, PlistForms::xmlOrBinary).has_value();
            EXPECT_EQ(parses, depth == 64);
            // With no key named, "deep" comes back empty, yet its levels must still be measured;
            // with "deep" named they are converted. Both have to agree with the full conversion.
            EXPECT_EQ(parsePlistOutline(bytes, PlistForms::xmlOrBinary, {}).has_value(), parses) << depth;
            EXPECT_EQ(parsePlistOutline(bytes, PlistForms::xmlOrBinary, {"deep"}).has_value(), parses) << depth;
        }
    }
}

// Appends the lowest `width` bytes of value, highest first: 300 with width 2 gives 01 2C. Bits
// above that width are dropped, so the caller must choose a width that fits.
void bigEndian(QByteArray &out, quint64 value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// Ends a hand-written binary list whose root is object 0: the offset table,
// `offsetSize` bytes an entry, then the trailer.
void appendOffsetTableAndTrailer(QByteArray &out, const QList<quint64> &offsets, int offsetSize, int refSize)
{
    // Taken before any entry is added, because the trailer must point at the start of the table.
    const quint64 table = quint64(out.size());
    for (quint64 offset : offsets)
        bigEndian(out, offset, offsetSize);
    // The trailer is 32 bytes: six zeros, the two sizes, then the object count, the root's index 0
    // and the table's position in eight bytes each.
    out.append(QByteArray(6, '\0')).append(char(offsetSize)).append(char(refSize));
    bigEndian(out, quint64(offsets.size()), 8);
    bigEndian(out, 0, 8);
    bigEndian(out, table, 8);
}

// A binary property list made only of arrays, written by hand so that it
// can share and nest containers in ways no writer would. objects[i] lists the
// objects that array i refers to; object 0 is the root.
QByteArray binaryArrays(const QList<QList<quint32>> &objects)
{
    // Offsets are file positions, so they include the eight bytes of this header.
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const auto &refs : objects) {
        offsets.append(quint64(out.size()));
        // The marker's low four bits hold a count up to 14. The value 15 means that the count
        // follows as an integer object, here with marker 0x12 for four bytes.
        if (refs.size() < 15) {
            out.append(char(0xA0 | refs.size()));
        } else {
            out.append(char(0xAF)).append(char(0x12));
            bigEndian(out, quint64(refs.size()), 4);
        }
        for (quint32 ref : refs)
            bigEndian(out, ref, 4);
    }
    // These sizes must match what was written: references were appended four bytes wide, and
    // eight-byte offsets leave room for large files.
    appendOffsetTableAndTrailer(out, offsets, 8, 4);
    return out;
}

// Arrays first .. first + length - 1, each holding the next; the last holds `tail`.
void appendChain(QList<QList<quint32>> &objects, quint32 length, QList<quint32> tail = {})
{
    // Read before anything is appended, so the references stay right when other objects come
    // first. With one object present and length 3, objects 1 and 2 refer to 2 and 3, and object 3
    // holds the tail.
    const quint32 first = quint32(objects.size());
    // Written as i + 1 < length because length - 1 would wrap around for an unsigned 0. The last
    // array is added after the loop.
    for (quint32 i = 0; i + 1 < length; ++i)
        objects.append(QList<quint32>{first + i + 1});
    objects.append(tail);
}

TEST(ParsePlistTest, ReadsHandWrittenBinaryWithSharedLeaves)
{
    // The root refers to one empty array three times.
    const auto value = parsePlist(binaryArrays({{1, 1, 1}, {}}), PlistForms::xmlOrBinary);
    ASSERT_TRUE(value);
    // A shared object appears once for each reference to it, as a separate equal element.
    EXPECT_TRUE(samePlist(*value, pl::array({pl::array({}), pl::array({}), pl::array({})})));
}

TEST(ParsePlistTest, RefusesBinaryNestingBeforeLibplistRecursesIntoIt)
{
    // A chain of 64 is 63 arrays holding one reference each and an empty last one, exactly at the
    // cap; 65 is the first length refused.
    QList<QList<quint32>> chain;
    appendChain(chain, 64);
    EXPECT_TRUE(parsePlist(binaryArrays(chain), PlistForms::xmlOrBinary));
    chain.clear();
    appendChain(chain, 65);
    EXPECT_FALSE(parsePlist(binaryArrays(chain), PlistForms::xmlOrBinary));
    // Deep enough to exhaust the stack inside libplist itself.
    chain.clear();
    appendChain(chain, 200000);
    EXPECT_FALSE(parsePlist(binaryArrays(chain), PlistForms::anyIncludingOpenStep));
}

TEST(ParsePlistTest, MeasuresASharedContainerOnEveryPath)
{
    // Root = [shared chain, detour]; the detour reaches the same chain again
    // ten levels further down.
    const auto build = [](quint32 chainLength) {
        // The shared chain takes up objects 1 to chainLength, so the detour starts at 1 +
        // chainLength. Its tenth and last array refers back to object 1, the head of the chain.
        QList<QList<quint32>> objects{{1, 1 + chainLength}};
        appendChain(objects, chainLength);
        appendChain(objects, 10, {1});
        return binaryArrays(objects);
    };
    EXPECT_TRUE(parsePlist(build(50), PlistForms::xmlOrBinary));   // 1 + 10 + 50 levels
    // Reached directly, this chain is only 61 levels deep and within the cap; through the detour
    // it is 71. Remembering just the depth of the first visit would let it through.
    EXPECT_FALSE(parsePlist(build(60), PlistForms::xmlOrBinary));  // 1 + 10 + 60
}

TEST(ParsePlistTest, RefusesBinaryThatExpandsWithoutEnd)
{
    // Each array holds the next one twice: 2^40 nodes once copied out, from
    // a file of a few hundred bytes.
    QList<QList<quint32>> objects;
    // Object i refers twice to object i + 1, and object 40 is the empty leaf. That is 41 levels,
    // within the nesting cap, so the refusal has to come from the limit on expansion.
    for (quint32 i = 0; i < 40; ++i)
        objects.append(QList<quint32>{i + 1, i + 1});
    objects.append(QList<quint32>{});
    EXPECT_FALSE(parsePlist(binaryArrays(objects), PlistForms::xmlOrBinary));
}

TEST(ParsePlistTest, RefusesBinaryCycles)
{
    // First two arrays that hold each other, then one that holds itself. Neither has a deepest
    // level, so the check must stop by itself.
    EXPECT_FALSE(parsePlist(binaryArrays({{1}, {0}}), PlistForms::xmlOrBinary));
    EXPECT_FALSE(parsePlist(binaryArrays({{0}}), PlistForms::xmlOrBinary));
}

// A binary dictionary of one entry, `keyObject` (its marker and bytes) to "x".
QByteArray binaryDictionaryWithKey(const QByteArray &keyObject)
{
    // Object 0 is a dictionary whose single key is object 1 and whose value is object 2, the
    // one-character string "x".
    return test::binaryPlist({QByteArray("\xD1\x01\x02", 3), keyObject, QByteArray("\x51x", 2)});
}

TEST(ParsePlistTest, RefusesBinaryKeysHoldingNulInsteadOfAborting)
{
    struct Case {
        const char *name;
        QByteArray key;
        std::optional<QString> parsed;  // the key read, or nothing parsed
    };
    // Explicit lengths keep the NULs inside the keys, and the split literals stop a hex escape
    // from swallowing the letter a. A zero byte alone is no reason to refuse: UTF-16 00 E9 01 00
    // has zero bytes but no zero character, whereas 00 61 00 00 ends in one. The last case
    // announces 127 characters and supplies one.
    const Case cases[] = {
        {"ASCII", QByteArray("\x53" "a_b", 4), QStringLiteral("a_b")},
        {"ASCII with NUL", QByteArray("\x53" "a\0b", 4), std::nullopt},
        {"ASCII ending in NUL", QByteArray("\x52" "a\0", 3), std::nullopt},
        {"UTF-16", QByteArray("\x62\x00\xE9\x01\x00", 5), QStringLiteral("é\u0100")},
        {"UTF-16 with NUL", QByteArray("\x62\x00\x61\x00\x00", 5), std::nullopt},
        {"length past the file", QByteArray("\x5F\x10\x7F" "a", 4), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto value = parsePlist(binaryDictionaryWithKey(c.key), PlistForms::xmlOrBinary);
        // A case without an expected key must be refused as a whole, not read with the entry left
        // out.
        if (!c.parsed) {
            EXPECT_FALSE(value);
            continue;
        }
        ASSERT_TRUE(value);
        EXPECT_TRUE(samePlist(*value, pl::dict({{*c.parsed, pl::text(QStringLiteral("x"))}})));
    }
}

TEST(ParsePlistTest, DropsBinaryDictionaryEntriesWhoseKeyIsNoTextAndKeepsTheRest)
{
    const QByteArray one("\x10\x01", 2);
    const QByteArray x("\x51x", 2);
    // Sixteen entries need the count after the marker; the fourth key is a number.
    QList<QByteArray> sixteen{QByteArray("\xDF\x10\x10", 3), x, QByteArray("\x10\x07", 2)};
    QVariantMap fifteen;
    QByteArray keyRefs;
    for (int i = 0; i < 16; ++i) {
        // The fourth reference points at the number, so "d" is missing from the expected
        // dictionary and fifteen entries remain.
        if (i == 3) {
            keyRefs.append(char(2));
            continue;
        }
        const QString key(QChar(char16_t(u'a' + i)));
        sixteen.append(QByteArray("\x51", 1) + key.toLatin1());
        // The key just appended is the last object. For "a" that is index 3, as 0 to 2 are already
        // taken.
        keyRefs.append(char(sixteen.size() - 1));
        fifteen.insert(key, pl::text("x"));
    }
    // In a binary dictionary the references to keys come first and those to values follow, in the
    // same order. Here the sixteen values are all object 1.
    sixteen[0] += keyRefs + QByteArray(16, char(1));

    struct Case {
        const char *name;
        QList<QByteArray> objects;
        std::optional<PlistValue> parsed;
    };
    // In D2 01 02 03 04 the keys are objects 1 and 2 and the values 3 and 4, so dropping a key
    // must take its value along: "s" keeps 143441 and is not paired with "x". A dictionary met
    // twice must give the same result both times. Dropping a number key does not excuse another
    // key that holds NUL.
    const Case cases[] = {
        {"a number key beside a text key",
         {QByteArray("\xD2\x01\x02\x03\x04", 5), one, QByteArray("\x51s", 2), x, QByteArray("\x12\x00\x02\x30\x51", 5)},
         pl::dict({{"s", pl::integer(143441)}})},
        {"a list as key", {QByteArray("\xD2\x01\x02\x03\x03", 5), QByteArray("\xA1\x03", 2), QByteArray("\x51" "a", 2), x},
         pl::dict({{"a", pl::text("x")}})},
        {"sixteen entries, the count after the marker", sixteen, PlistValue(fifteen)},
        {"one dictionary met twice",
         {QByteArray("\xA2\x01\x01", 3), QByteArray("\xD2\x02\x03\x04\x04", 5), one, QByteArray("\x51" "a", 2),
          QByteArray("\x51y", 2)},
         pl::array({pl::dict({{"a", pl::text("y")}}), pl::dict({{"a", pl::text("y")}})})},
        {"a number key beside a key holding NUL",
         {QByteArray("\xD2\x01\x02\x03\x03", 5), one, QByteArray("\x53" "a\0b", 4), x}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto value = parsePlist(test::binaryPlist(c.objects), PlistForms::xmlOrBinary);
        if (!c.parsed) {
            EXPECT_FALSE(value);
            continue;
        }
        ASSERT_TRUE(value);
        EXPECT_TRUE(samePlist(*value, *c.parsed));
    }
}

// A binary list laid out by hand: `body` right after the header, object i at
// file offset offsets[i], the root `root`; offsets and references one byte
// wide. Unlike binaryPlist, objects may share bytes.
QByteArray binaryPlistAt(const QByteArray &body, const QList<int> &offsets, int root)
{
    // The header is eight bytes, so an object at the start of body has offset 8, not 0.
    QByteArray out = "bplist00" + body;
    // Read before the table is appended. It is stored in a single byte, as are the offsets, so
    // header and body together must stay below 256 bytes.
    const char tableOffset = char(out.size());
    for (int offset : offsets)
        out.append(char(offset));
    out.append(QByteArray(6, '\0')).append(char(1)).append(char(1));
    // The count, root and table position are eight-byte big-endian numbers; seven zeros and one
    // byte suffice for these small values.
    out.append(QByteArray(7, '\0')).append(char(offsets.size()));
    out.append(QByteArray(7, '\0')).append(char(root));
    out.append(QByteArray(7, '\0')).append(tableOffset);
    return out;
}

TEST(ParsePlistTest, RefusesToDropEntriesFromObjectsThatShareBytes)
{
    // Object 0 is "x", object 1 the root list of objects 2 and 3, and every
    // dictionary's first key is a UID, an entry that must go before libplist
    // reads the list.
    struct Case {
        const char *name;
        QByteArray body;
        QList<int> offsets;
        std::optional<PlistValue> parsed;
    };
    const PlistValue kx = pl::dict({{"k", pl::text("x")}});
    // In the first case the dictionaries lie at 13 and 18, five bytes each, so an entry can go
    // from one without touching the other. In the second both are at 13. In the third, object 4 is
    // a key at 16 announcing two UTF-16 units; they cover bytes 17 to 20, the start of the
    // dictionary at 17. As stored, those units are D205 and 0600, neither of them NUL.
    const Case cases[] = {
        {"two dictionaries apart",
         "\x51x" "\xA2\x02\x03" "\xD2\x04\x05\x00\x00" "\xD2\x04\x05\x00\x00" "\x80\x01" "\x51k"_ba,
         {8, 10, 13, 18, 23, 25}, pl::array({kx, kx})},
        {"two dictionaries at the same bytes",
         "\x51x" "\xA2\x02\x03" "\xD2\x04\x05\x00\x00" "\x80\x01" "\x51k"_ba, {8, 10, 13, 13, 18, 20}, std::nullopt},
        // Dictionary 2's key is UTF-16 over dictionary 3's first bytes; with
        // the UID's entry dropped from 3, that key would hold a NUL, on which
        // libplist asserts.
        {"a key over a dictionary",
         "\x51x" "\xA2\x02\x03" "\xD1\x04\x00" "\x62" "\xD2\x05\x06\x00\x00" "\x80\x01" "\x51k"_ba,
         {8, 10, 13, 17, 16, 22, 24}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = binaryPlistAt(c.body, c.offsets, 1);
        // The libplist reader is also called directly, so both entry points have to give the same
        // answer.
        for (const auto &value : {parsePlist(bytes, PlistForms::xmlOrBinary), parsePlistThroughLibplist(bytes, nullptr)}) {
            if (!c.parsed) {
                EXPECT_FALSE(value);
                continue;
            }
            ASSERT_TRUE(value);
            EXPECT_TRUE(samePlist(*value, *c.parsed));
        }
    }
}

// A root list that refers `references` times to one ASCII string of
// `length` bytes, and then, when asked, to a UID (which only libplist reads).
QByteArray sharedStringList(qsizetype length, int references, bool withUid)
{
    QByteArray out("bplist00");
    QList<quint64> offsets{quint64(out.size())};
    // The count is written in two bytes, so references plus the UID may not exceed 65535.
    out.append("\xAF\x11"_ba);
    bigEndian(out, quint64(references + (withUid ? 1 : 0)), 2);
    // Each reference is one byte and names object 1, the string; the UID, when present, is object
    // 2.
    out.append(QByteArray(references, '\x01'));
    if (withUid)
        out.append('\x02');
    offsets.append(quint64(out.size()));
    // The length takes four bytes whatever its value, so the file grows by exactly one byte for
    // each byte of the string. The limit test below relies on this.
    out.append("\x5F\x12"_ba);
    bigEndian(out, quint64(length), 4);
    out.append(QByteArray(length, 's'));
    if (withUid) {
        offsets.append(quint64(out.size()));
        out.append("\x80\x07"_ba);
    }
    // Offsets are four bytes wide since the string may push the UID more than a mebibyte into the
    // file.
    appendOffsetTableAndTrailer(out, offsets, 4, 1);
    return out;
}

TEST(ParsePlistTest, RefusesAStringSharedPastTheExpansionLimitOnBothPaths)
{
    struct Case {
        const char *name;
        qsizetype length;
        int references;
    };
    // Read as copies, the first would take about half a GiB and the last 8 GiB.
    const Case cases[] = {
        {"256 KiB, 1,000 times", 256 * 1024, 1000},
        {"1 MiB, 4,000 times", 1024 * 1024, 4000},
    };
    for (const Case &c : cases) {
        // The UID makes the same list one that only libplist reads, so parsePlist is tried along
        // both of its ways.
        for (const bool withUid : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withUid ? ", with a UID" : ""));
            const QByteArray bytes = sharedStringList(c.length, c.references, withUid);
            EXPECT_FALSE(parsePlist(bytes, PlistForms::xmlOrBinary));
            EXPECT_FALSE(parsePlistThroughLibplist(bytes, nullptr));
        }
    }
}

TEST(ParsePlistTest, ReadsSharedStringsUpToTheExpansionLimitOnBothPaths)
{
    constexpr int references = 8;
    for (const bool withUid : {false, true}) {
        SCOPED_TRACE(withUid ? "with a UID" : "plain");
        // The file grows by one byte per byte of the string, the limit by
        // four: the longest string within it, then one byte more.
        const qsizetype fixed = sharedStringList(0, references, withUid).size();
        // Eight references cost 8 bytes per byte of string while the limit gains 4, so the
        // starting limit is used up at a net 4 per byte. Were it 1000, the longest would be 250:
        // 2000 bytes against 1000 + 4 * 250, while 251 would need 2008 against 2004.
        const qsizetype longest = qsizetype(maxExpandedBytes(quint64(fixed))) / (references - 4);
        // These two checks pin the length to the exact edge. If maxExpandedBytes grows at another
        // rate, the test stops here and the formula above needs changing.
        ASSERT_LE(quint64(longest * references), maxExpandedBytes(quint64(fixed + longest)));
        ASSERT_GT(quint64((longest + 1) * references), maxExpandedBytes(quint64(fixed + longest + 1)));

        const QByteArray within = sharedStringList(longest, references, withUid);
        const auto own = parsePlist(within, PlistForms::xmlOrBinary);
        const auto throughLibplist = parsePlistThroughLibplist(within, nullptr);
        ASSERT_TRUE(own);
        ASSERT_TRUE(throughLibplist);
        // Both readers must build the same tree from the same bytes, not merely both accept them.
        EXPECT_TRUE(samePlist(*own, *throughLibplist));
        const QVariantList items = own->toList();
        // The UID has no usable value but keeps its place in the list, hence the additional
        // element.
        ASSERT_EQ(items.size(), references + (withUid ? 1 : 0));
        EXPECT_EQ(items.first().toString(), QString(longest, u's'));

        const QByteArray beyond = sharedStringList(longest + 1, references, withUid);
        EXPECT_FALSE(parsePlist(beyond, PlistForms::xmlOrBinary));
        EXPECT_FALSE(parsePlistThroughLibplist(beyond, nullptr));
    }
}

TEST(ParsePlistTest, RefusesXmlFarPastTheCapWithoutCrashing)
{
    // Over a million levels fit in 16 MiB; freeing such a tree recursively
    // would exhaust the stack.
    EXPECT_FALSE(parsePlist(nestedXmlArrays(1200000), PlistForms::xmlOrBinary));
}

TEST(ParsePlistTest, CountsNoNestingInsideXmlComments)
{
    // The hundred opening tags in the comment would exceed the cap of 64 if they were counted; the
    // real nesting is two levels.
    const QByteArray body = "<!-- " + QByteArray("<array>").repeated(100) + " --><array><dict/><array/></array>";
    const auto value = parsePlist(xmlDocument(body), PlistForms::xmlOrBinary);
    ASSERT_TRUE(value);
    EXPECT_TRUE(samePlist(*value, pl::array({pl::dict({}), pl::array({})})));
}

// Shared by the two suites of inputs that must be refused, UnparsableTest and OpenStepFailureTest.
struct BytesCase {
    std::string name;
    QByteArray bytes;
};

void PrintTo(const BytesCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnparsableTest : public testing::TestWithParam<BytesCase> {};

TEST_P(UnparsableTest, GivesNothingInEitherMode)
{
    EXPECT_FALSE(parsePlist(GetParam().bytes, PlistForms::xmlOrBinary));
    // Input that is neither XML nor binary must not be accepted by the OpenStep reader either.
    EXPECT_FALSE(parsePlist(GetParam().bytes, PlistForms::anyIncludingOpenStep));
}

// The garbage needs its length of 8 because it starts with NUL. The cut at 120 bytes falls inside
// the DOCTYPE, before any element. In the last case C3 opens a two-byte UTF-8 character, and 28
// cannot continue it.
INSTANTIATE_TEST_SUITE_P(
    Table, UnparsableTest,
    testing::Values(BytesCase{"empty", QByteArray()},
                    BytesCase{"garbage", QByteArray("\x00\x9F\x01{{=;\xFE", 8)},
                    BytesCase{"binary magic then junk", QByteArray("bplist00\x01\x02\x03junk")},
                    BytesCase{"truncated XML", xmlDocument("<dict><key>a</key>").left(120)},
                    BytesCase{"invalid UTF-8 text", QByteArray("\"caf\xC3\x28\"")}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(ParsePlistTest, ReadsOpenStepOnlyWhenAsked)
{
    // OpenStep text has no number type, so the 1 is expected back as text.
    const QByteArray text = "{ a = 1; }";
    EXPECT_FALSE(parsePlist(text, PlistForms::xmlOrBinary));
    const auto value = parsePlist(text, PlistForms::anyIncludingOpenStep);
    ASSERT_TRUE(value);
    EXPECT_TRUE(samePlist(*value, pl::dict({{"a", pl::text("1")}})));
}

// ---- the OpenStep text form

struct OpenStepCase {
    std::string name;
    QByteArray text;
    PlistValue expected;
};

void PrintTo(const OpenStepCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenStepTest : public testing::TestWithParam<OpenStepCase> {};

TEST_P(OpenStepTest, Parses)
{
    // OpenStep is accepted in this mode alone, so these cases all ask for it.
    const auto value = parsePlist(GetParam().text, PlistForms::anyIncludingOpenStep);
    ASSERT_TRUE(value) << GetParam().text.toStdString();
    EXPECT_TRUE(samePlist(*value, GetParam().expected));
}

QByteArray utf16(const QString &text, bool bigEndian)
{
    // Starts with the byte-order mark, FE FF for big-endian and FF FE for little-endian. It then
    // writes each UTF-16 unit in that order: U+20AC becomes 20 AC or AC 20.
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

QByteArray nestedOpenStep(int depth)
{
    // A dictionary root holding arrays, `depth` containers in all.
    return "{ itemId = 5; deep = " + QByteArray("(").repeated(depth - 1) + "x"
           + QByteArray(")").repeated(depth - 1) + "; }";
}

// Numbers stay text, one trailing comma is allowed in a list, and spaces may separate hex digits.
// Among the escapes, \101 is octal for 65, the letter A, \0 is a real NUL kept in the string, and
// an unknown escape such as \q gives the character itself.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenStepTest,
    testing::Values(
        OpenStepCase{"dictionary of every kind",
                     "{ id = 143441; list = ( a, \"b c\", ); blob = <0fA3 b1>; empty = {}; none = (); }",
                     pl::dict({{"id", pl::text("143441")},
                               {"list", pl::array({pl::text("a"), pl::text("b c")})},
                               {"blob", pl::data("\x0f\xa3\xb1")},
                               {"empty", pl::dict({})},
                               {"none", pl::array({})}})},
        OpenStepCase{"list without trailing comma", "(1,2)", pl::array({pl::text("1"), pl::text("2")})},
        OpenStepCase{"unquoted characters", "{ k = a_$+/:.-Z9; }", pl::dict({{"k", pl::text("a_$+/:.-Z9")}})},
        OpenStepCase{"escapes", R"("\\ \" \' \n\t\r\a\b\f\v \101\0 \U00e9\U263A \q")",
                     pl::text(u"\\ \" ' \n\t\r\a\b\f\v A\u0000 \u00E9\u263A q"_s)},
        OpenStepCase{"single quotes", "'a \"b\"'", pl::text("a \"b\"")},
        OpenStepCase{"quoted key with spaces", "{ \"a key\" = 'a = b;'; }", pl::dict({{"a key", pl::text("a = b;")}})},
        OpenStepCase{"comments", "// head\n{ /* a */ k /**/ = v; // tail\n} /* end */ // done",
                     pl::dict({{"k", pl::text("v")}})},
        OpenStepCase{"UTF-8 text", "\"Caf\xC3\xA9\"", pl::text(u"Caf\u00E9"_s)},
        OpenStepCase{"UTF-8 with byte-order mark", "\xEF\xBB\xBF{ k = v; }", pl::dict({{"k", pl::text("v")}})},
        OpenStepCase{"UTF-16 little-endian", utf16(u"{ k = \"\u00E9\"; }"_s, false),
                     pl::dict({{"k", pl::text(u"\u00E9"_s)}})},
        OpenStepCase{"UTF-16 big-endian", utf16(u"( \"\u20AC\" )"_s, true), pl::array({pl::text(u"\u20AC"_s)})}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(OpenStepTest, ReadsNestingOf64)
{
    // The dictionary and 63 lists make 64 containers, the deepest text accepted; the failure table
    // below tries 65.
    const auto value = parsePlist(nestedOpenStep(64), PlistForms::anyIncludingOpenStep);
    ASSERT_TRUE(value);
    // The entry beside the deep one must be read as well.
    EXPECT_EQ(value->toMap().value("itemId"), pl::text("5"));
}

class OpenStepFailureTest : public testing::TestWithParam<BytesCase> {};

TEST_P(OpenStepFailureTest, GivesNothing)
{
    EXPECT_FALSE(parsePlist(GetParam().bytes, PlistForms::anyIncludingOpenStep)) << GetParam().bytes.toStdString();
}

// These mark the edges of what OpenStepTest accepts: one trailing comma is fine but two are not,
// and only space and comments may follow the root. The UTF-16 case has a two-byte mark and five
// more bytes, so its last unit is half there. The final C3 starts a character that never ends.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenStepFailureTest,
    testing::Values(BytesCase{"only space and comments", " /* x */ // y"},
                    BytesCase{"missing semicolon", "{ a = b }"},
                    BytesCase{"missing equals", "{ a b; }"},
                    BytesCase{"missing key", "{ = b; }"},
                    BytesCase{"dictionary as key", "{ {} = b; }"},
                    BytesCase{"unclosed dictionary", "{ a = b;"},
                    BytesCase{"missing comma", "( a b )"},
                    BytesCase{"leading comma", "( , a )"},
                    BytesCase{"two trailing commas", "( a,, )"},
                    BytesCase{"text after the root", "{ a = b; } c"},
                    BytesCase{"second root", "( a ) ( b )"},
                    BytesCase{"odd hex digits", "<0fa>"},
                    BytesCase{"non-hex data", "<0g>"},
                    BytesCase{"unclosed data", "<0f"},
                    BytesCase{"unterminated string", "\"abc"},
                    BytesCase{"escape at the end", "\"abc\\"},
                    BytesCase{"U without digits", "\"\\Uxyz\""},
                    BytesCase{"unterminated comment", "( a ) /* x"},
                    BytesCase{"character outside unquoted set", "( a#b )"},
                    BytesCase{"odd UTF-16 length", QByteArray("\xFF\xFE(\0)\0 ", 7)},
                    BytesCase{"UTF-8 cut inside a character", "( a )\xC3"},
                    BytesCase{"nesting of 65", nestedOpenStep(65)},
                    // Far past the cap: must fail without exhausting the stack.
                    BytesCase{"nesting of 100000", QByteArray("(").repeated(100000)}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// ---- JSON converted from a property list

struct JsonCase {
    std::string name;
    QByteArray json;  // wrapped in an array so that scalars parse
    PlistValue expected;
};

void PrintTo(const JsonCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlistFromJsonTest : public testing::TestWithParam<JsonCase> {};

TEST_P(PlistFromJsonTest, Converts)
{
    // If a fixture is not valid JSON, the array is empty and at(0) gives an undefined value, not
    // null.
    const QJsonValue value = QJsonDocument::fromJson("[" + GetParam().json + "]").array().at(0);
    EXPECT_TRUE(samePlist(plistFromJson(value), GetParam().expected));
}

// A number becomes an integer when it is whole and fits 64 signed bits, however it was written:
// 2.0 gives 2, while 1e20 exceeds about 9.22e18 and stays real. A null member is dropped from an
// object, but in an array it stays as an absent element so that later items keep their positions.
INSTANTIATE_TEST_SUITE_P(
    Table, PlistFromJsonTest,
    testing::Values(JsonCase{"null", "null", PlistValue()},
                    JsonCase{"integer", "143441", pl::integer(143441)},
                    JsonCase{"negative integer", "-3", pl::integer(-3)},
                    JsonCase{"integral real", "2.0", pl::integer(2)},
                    JsonCase{"fraction", "2.5", pl::real(2.5)},
                    JsonCase{"past int64", "1e20", pl::real(1e20)},
                    JsonCase{"bool", "true", pl::boolean(true)},
                    JsonCase{"string", "\"1\"", pl::text("1")},
                    JsonCase{"object drops null members", R"({"a": null, "b": {"c": [1, null, "x"]}})",
                             pl::dict({{"b", pl::dict({{"c", pl::array({pl::integer(1), PlistValue(),
                                                                         pl::text("x")})}})}})}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

} // namespace
