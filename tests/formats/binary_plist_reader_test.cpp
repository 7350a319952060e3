// parsePlist reads most binary lists itself; wherever it does, it must give
// exactly what libplist and the conversion of its nodes give.
#include "binary_plist_reader.h"
#include "libplist_bytes.h"
#include "plist_builder.h"
#include "plist_difference.h"
#include "plist_parse.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace brindlecap;
using brindlecap::test::toBinary;
using brindlecap::test::xmlDocument;
using brindlecap::test::xmlToBinary;

namespace {

// everyKind() uses both names at the top level and again further down, so the outline run meets
// them at more than one depth.
const QSet<QString> expandedKeys{QStringLiteral("kept"), QStringLiteral("list")};

// The same answer, or the first difference, from both readers, for the full
// conversion and for the outline.
::testing::AssertionResult readsAsLibplist(const QByteArray &bytes)
{
    // The cast gives both list elements one type; a bare nullptr beside a pointer would not
    // compile here. A null pointer selects the full conversion.
    for (const QSet<QString> *keys : {static_cast<const QSet<QString> *>(nullptr), &expandedKeys}) {
        const auto actual = keys ? parsePlistOutline(bytes, PlistForms::xmlOrBinary, *keys)
                                 : parsePlist(bytes, PlistForms::xmlOrBinary);
        const auto expected = parsePlistThroughLibplist(bytes, keys);
        const char *mode = keys ? "outline" : "full";
        // Compared before either result is dereferenced. Two refusals count as agreement and move
        // on to the next mode.
        if (actual.has_value() != expected.has_value())
            return ::testing::AssertionFailure() << mode << ": parsed " << actual.has_value() << " against "
                                                 << expected.has_value();
        if (!actual)
            continue;
        // A returned value describes the first difference; an empty one means the trees match.
        if (const auto difference = test::plistDifference(*actual, *expected))
            return ::testing::AssertionFailure() << mode << ": " << difference->toStdString();
    }
    return ::testing::AssertionSuccess();
}

bool readsItself(const QByteArray &bytes)
{
    // Asks the plain reader directly, since parsePlist would hide a hand-over to libplist. Success
    // in either mode counts, so a list refused in full but read as an outline still gives true.
    return readPlainBinaryPlist(bytes, nullptr).has_value() || readPlainBinaryPlist(bytes, &expandedKeys).has_value();
}

QByteArray bigEndianDouble(double value)
{
    quint64 bits = 0;
    // Copies the bit pattern, as reading a double through an integer pointer is undefined.
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray out;
    // The highest byte goes first: 1.5 has the bits 0x3FF8000000000000 and comes out as 3F F8 and
    // six zero bytes.
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((bits >> shift) & 0xFF));
    return out;
}

QByteArray everyKind()
{
    plist_t root = plist_new_dict();
    // The dictionary takes ownership of each value passed to it, so a node must not be set in two
    // places.
    const auto set = [root](const char *key, plist_t value) { plist_dict_set_item(root, key, value); };
    set("yes", plist_new_bool(1));
    set("no", plist_new_bool(0));
    set("small", plist_new_uint(7));
    set("wide", plist_new_uint(70000));
    set("largest", plist_new_uint(0x7FFFFFFFFFFFFFFFULL));
    set("negative", plist_new_uint(uint64_t(-5)));
    set("real", plist_new_real(0.1));
    set("negativeZero", plist_new_real(-0.0));
    set("infinite", plist_new_real(-HUGE_VAL));
    set("notANumber", plist_new_real(NAN));
    set("recent", plist_new_date(700000000, 999999));
    set("early", plist_new_date(-400 * 86400, 250000));
    set("blob", plist_new_data("\x00\x01\xFF", 3));
    set("ascii", plist_new_string("plain text"));
    set("accented", plist_new_string("Gr\xC3\xBC\xC3\x9F" "e"));
    set("emoji", plist_new_string("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 family"));
    set("", plist_new_string(""));
    set("\xC3\xA9t\xC3\xA9", plist_new_string("key not ASCII"));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_uint(1));
    plist_array_append_item(list, plist_new_string("two"));
    plist_array_append_item(list, plist_new_dict());
    plist_t inner = plist_new_array();
    plist_array_append_item(inner, plist_new_array());
    plist_array_append_item(list, inner);
    set("list", list);
    plist_t records = plist_new_array();
    // The records repeat their keys and the string "shared" and differ only in "k", which runs
    // from 0 to 2.
    for (int i = 0; i < 3; ++i) {
        plist_t record = plist_new_dict();
        plist_dict_set_item(record, "k", plist_new_uint(uint64_t(i)));
        plist_dict_set_item(record, "list", plist_new_string("shared"));
        plist_array_append_item(records, record);
    }
    set("records", records);
    // records and list already belong to the root, so copies go in here. This also puts "kept"
    // inside "kept", and "list" inside records that sit below another key.
    plist_t kept = plist_new_dict();
    plist_dict_set_item(kept, "other", plist_copy(records));
    plist_dict_set_item(kept, "kept", plist_copy(list));
    set("kept", kept);
    return toBinary(root);
}

// Enough objects for two-byte references.
QByteArray purchaseRecord()
{
    QByteArray identifiers;
    // The step keeps the 300 numbers distinct, from 850000000 to 850302887, so equal values cannot
    // be merged. More than 256 objects are too many for one-byte references.
    for (int k = 0; k < 300; ++k)
        identifiers += "<integer>" + QByteArray::number(850000000 + k * 1013) + "</integer>";
    return xmlToBinary(xmlDocument(R"(<dict>
  <key>itemId</key><integer>1234567890</integer>
  <key>itemName</key><string>A Generated App</string>
  <key>s</key><integer>143443</integer>
  <key>purchaseDate</key><date>2021-03-04T05:06:07Z</date>
  <key>softwareVersionExternalIdentifiers</key><array>)" + identifiers + R"(</array>
  <key>rating</key><dict><key>label</key><string>4+</string><key>rank</key><integer>100</integer></dict>
  <key>com.apple.iTunesStore.downloadInfo</key><dict>
    <key>accountInfo</key><dict><key>DSPersonID</key><integer>12345678</integer></dict>
    <key>purchaseDate</key><string>2021-03-04T05:06:07Z</string>
  </dict>
</dict>)"));
}

QByteArray array(const QList<QByteArray> &items)
{
    // The low four bits of the marker hold the count, so this works for at most 14 items; 15 there
    // means that a separate count follows. The array is object 0 and the items are objects 1
    // upwards: two items give A2 01 02.
    QByteArray refs(1, char(0xA0 | items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        refs.append(char(i + 1));
    return test::binaryPlist(QList<QByteArray>{refs} + items);
}

// "offset: old -> new" for each changed byte.
std::string changesFrom(const QByteArray &original, const QByteArray &damaged)
{
    std::string changes;
    // Both arrays must have the same length, which holds because the damage overwrites bytes and
    // neither adds nor removes them.
    for (qsizetype i = 0; i < damaged.size(); ++i) {
        if (damaged[i] != original[i]) {
            changes += std::to_string(i) + ": " + original.mid(i, 1).toHex().toStdString() + " -> "
                + damaged.mid(i, 1).toHex().toStdString() + "; ";
        }
    }
    return changes;
}

// Lists nested `depth` deep around one string.
QByteArray nested(int depth)
{
    QList<QByteArray> objects;
    // Object i is a list of one item that refers to object i + 1. A depth of 2 gives A1 01, A1 02
    // and then the string. References are one byte wide, which bounds the depth this can build.
    for (int i = 0; i < depth; ++i)
        objects.append(QByteArray(1, char(0xA1)) + char(i + 1));
    objects.append(QByteArray("\x51x", 2));
    return test::binaryPlist(objects);
}

// Three lists, each holding the next fifteen times: 3,616 nodes once expanded.
QByteArray expanding()
{
    QList<QByteArray> objects;
    // The marker AF says that the count follows, and 10 0F is that count, the integer 15. The
    // nodes add up as 1 + 15 + 225 + 3375 = 3616, although the four objects take only 56 bytes.
    for (int i = 0; i < 3; ++i)
        objects.append(QByteArray(1, char(0xAF)) + QByteArray("\x10\x0F", 2) + QByteArray(15, char(i + 1)));
    objects.append(QByteArray("\x51x", 2));
    return test::binaryPlist(objects);
}

struct Document {
    const char *name;
    QByteArray bytes;
    bool readsItself;  // rather than handing it to libplist
};

// Several rows stand in pairs on either side of a limit: 64 levels are read here and 65 are not,
// and 2147483647.5 seconds is read while 3e9 exceeds the 32-bit maximum of 2147483647. A change to
// such a limit in the reader needs a change to the flags here.
QList<Document> documents()
{
    // A string of one ASCII character, used as filler. In the row with a repeated key, D2 01 01 02
    // 03 is a dictionary of two entries: both keys refer to object 1, "k", and the values are
    // objects 2 and 3, the integers 1 and 2.
    const QByteArray text("\x51x", 2);
    return {
        {"every kind, written by libplist", everyKind(), true},
        {"a purchase record", purchaseRecord(), true},
        {"a four-byte real", array({QByteArray("\x22\x3F\xC0\x00\x00", 5)}), true},
        {"dates around 2001 and the 32-bit limit",
         array({"\x33" + bigEndianDouble(-0.5), "\x33" + bigEndianDouble(-1.25), "\x33" + bigEndianDouble(0.0015),
                "\x33" + bigEndianDouble(2147483647.5), "\x33" + bigEndianDouble(-2147483647.999)}),
         true},
        {"a long string", array({"\x5F\x10\x14" + QByteArray(20, 'a')}), true},
        {"a key given twice",
         test::binaryPlist({QByteArray("\xD2\x01\x01\x02\x03", 5), QByteArray("\x51k", 2), QByteArray("\x10\x01", 2),
                            QByteArray("\x10\x02", 2)}),
         true},
        {"lists nested 64 deep", nested(64), true},
        {"lists nested 65 deep", nested(65), false},
        {"a list that expands past the file's size", expanding(), false},
        {"a date past 32-bit seconds", array({"\x33" + bigEndianDouble(3e9)}), false},
        {"a date that is no number", array({"\x33" + bigEndianDouble(NAN)}), false},
        {"a sixteen-byte integer", array({"\x14" + QByteArray(15, '\0') + "\x05"}), false},
        {"an identifier", array({QByteArray("\x80\x01", 2), text}), false},
        {"a set", test::binaryPlist({QByteArray("\xC1\x01", 2), text}), false},
        {"a leading byte order mark", array({QByteArray("\x62\xFE\xFF\x00\x61", 5)}), false},
        {"an empty UTF-16 string", array({QByteArray("\x60", 1)}), false},
        {"a lone surrogate", array({QByteArray("\x62\xD8\x00\x00\x61", 5)}), false},
        {"a NUL in a string", array({QByteArray("\x53" "a\0b", 4)}), false},
        {"a null object", array({QByteArray(1, '\0')}), false},
        {"an integer wider than eight bytes", array({QByteArray("\x1F\x01\x02", 3)}), false},
    };
}

TEST(BinaryPlistReaderTest, ReadsAsLibplistDoes)
{
    for (const Document &document : documents()) {
        SCOPED_TRACE(document.name);
        EXPECT_TRUE(readsAsLibplist(document.bytes));
        // Agreement alone would also hold if everything went to libplist, so this pins down which
        // documents the reader must handle and which it must decline.
        EXPECT_EQ(readsItself(document.bytes), document.readsItself);
    }
}

// Damage in any byte (the trailer, the offset table, a marker, a count, a
// reference) leaves both readers agreeing: both refuse, or both give the same.
TEST(BinaryPlistReaderTest, ReadsDamagedListsAsLibplistDoes)
{
    // The fixed seed makes a failing round repeatable. All rows draw from this one generator, so
    // adding or moving a row changes the damage done to the rows after it.
    std::mt19937 random(20261217);
    for (const Document &document : documents()) {
        SCOPED_TRACE(document.name);
        int readItself = 0;
        for (int round = 0; round < 1500; ++round) {
            // The copy shares its data until the first write detaches it, so document.bytes stays
            // intact for the next round and for changesFrom.
            QByteArray damaged = document.bytes;  // the same size
            // One to three writes. Two may hit the same byte, or a write may store the value
            // already there, so some rounds change less than this number or nothing.
            const int changes = 1 + int(random() % 3);
            for (int c = 0; c < changes; ++c)
                damaged[qsizetype(random() % quint32(damaged.size()))] = char(random() % 256);
            // Stops the test at the first disagreement; the message lists the changed bytes, which
            // is enough to rebuild the input.
            ASSERT_TRUE(readsAsLibplist(damaged)) << "round " << round << ": " << changesFrom(document.bytes, damaged);
            readItself += readsItself(damaged) ? 1 : 0;
        }
        // Many changes leave a list this reader still reads, so the damage reached it.
        if (document.readsItself) {
            // At least 51 of the 1500 rounds must still be read here. Rows that go to libplist
            // even when undamaged have no such floor.
            EXPECT_GT(readItself, 50);
        }
    }
}

} // namespace
