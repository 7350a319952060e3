/*
 * Holds the fast scan of an app list to the full decoding of the same JSON, which serves as the
 * reference. Each input goes through the decoder, the scan and the combined entry point, and the
 * three outcomes are compared as values, with a decoding error turned into its text. The scan may
 * decline an input but may not answer differently. A table covers chosen forms, and loops then go
 * through wrong field types, every truncation and single-byte changes.
 */
#include "app_list_scanner.h"

#include "decoding_error.h"
#include "device_app_records.h"
#include "simctl_app_record.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <variant>

using namespace brindlecap;

namespace {

// What decoding the whole list gives: the apps, or the error's text.
using Outcome = std::variant<QList<InstalledApp>, QString>;

// The reference answer, taken from the decoder alone. Only DecodingError becomes an outcome; an
// exception of another type escapes and fails the test.
Outcome decoded(const QByteArray &json, const QSet<QString> &wanted)
{
    try {
        return SimctlAppRecord::decodedLocatedApps(json, wanted);
    } catch (const DecodingError &error) {
        return error.description();
    }
}

// The combined entry point, caught in the same way as decoded(), so that a refusal must carry the
// same error text in both.
Outcome located(const QByteArray &json, const QSet<QString> &wanted)
{
    try {
        return SimctlAppRecord::locatedApps(json, wanted);
    } catch (const DecodingError &error) {
        return error.description();
    }
}

// Flattens an outcome to one line, so that a mismatch prints as readable text and errors compare
// by their message. An absent path prints as "-".
std::string describe(const Outcome &outcome)
{
    if (const auto *error = std::get_if<QString>(&outcome))
        return "error: " + error->toStdString();
    std::string text;
    for (const InstalledApp &app : std::get<QList<InstalledApp>>(outcome)) {
        text += "[" + app.bundleID.toStdString() + " | " + app.displayName.toStdString() + " | "
            + app.path.value_or("-").toStdString() + " | " + app.containerPath.value_or("-").toStdString() + "] ";
    }
    return text;
}

// The scan, where it answers, gives what decoding gives, in the same order;
// where it does not, the decoding answers, errors included. Returns whether
// the scan answered.
bool scanAgreesWithDecoding(const QByteArray &json, const QSet<QString> &wanted)
{
    // The reference is computed first and does not depend on the scan, so it stands whether the
    // scan answers or declines.
    const Outcome expected = decoded(json, wanted);
    std::optional<QList<InstalledApp>> scanned = AppListScanner::locatedApps(json, wanted);
    if (scanned) {
        // The scan's own order is not compared: its list is put in display name order first, since
        // that is the order the decoding is expected to give.
        DeviceAppRecords::sortByDisplayName(*scanned);
        EXPECT_EQ(describe(Outcome(*scanned)), describe(expected)) << json.toStdString();
        // Compares the lists themselves as well, because the text above shows an absent path and a
        // path of "-" alike. The check for the list alternative comes first, as std::get would
        // throw if the decoder had refused what the scan accepted.
        EXPECT_TRUE(std::holds_alternative<QList<InstalledApp>>(expected)
                    && std::get<QList<InstalledApp>>(expected) == *scanned)
            << json.toStdString();
    }
    // Checked whether or not the scan answered: after an answer this covers the scan's route,
    // otherwise the fallback with its errors.
    EXPECT_EQ(describe(located(json, wanted)), describe(expected)) << json.toStdString();
    return scanned.has_value();
}

// Two apps wanted, one not, with every known field and some unknown ones.
const QByteArray fullList = R"({
  "com.example.b" : {
    "ApplicationType" : "User", "Bundle" : "file:\/\/\/sim\/b.app\/", "BundleContainer" : "file:\/\/\/sim\/bc\/",
    "CFBundleDisplayName" : "Beta \"quoted\"\n\u00e9\ud83d\ude00", "CFBundleExecutable" : "B",
    "CFBundleIdentifier" : "com.example.b", "CFBundleName" : "BetaName", "CFBundleShortVersionString" : "1.0",
    "CFBundleVersion" : "7", "DataContainer" : "file:\/\/\/sim\/data%20b\/", "GroupContainers" : {"group.b" : "file:\/\/\/g\/"},
    "IsAppClip" : "0", "IsDeveloperApp" : "1", "IsFirstParty" : "0", "IsHidden" : "0", "IsRemovable" : "1",
    "Path" : "\/sim\/b.app", "SBAppTags" : ["hidden", "x"],
    "Extra" : {"nested" : [1, -0, 2.5e10, 0.25, -3E-2, true, false, null, {"k" : []}, "s"]}, "Number" : 12
  },
  "com.example.a" : {"CFBundleName" : "Alpha", "Path" : "\/sim\/a.app", "DataContainer" : "\/plain\/path",
                     "GroupContainers" : {}, "SBAppTags" : []},
  "com.example.c" : {"CFBundleDisplayName" : "Gamma", "Path" : "\/sim\/c.app"}
}
)";

// "not.listed" is wanted but missing from the list, which must neither add an app nor stop the
// scan from answering.
const QSet<QString> fullWanted{"com.example.a", "com.example.b", "not.listed"};

// One input with the identifiers asked for. A false in the last field says only that the scan
// declines; the decoder may then give apps or an error, and either must come back unchanged from
// the combined entry point.
struct ScanCase {
    std::string name;
    QByteArray json;
    QSet<QString> wanted;
    // Whether the scan is expected to answer rather than leave it to the decoder.
    bool scanned;
};

void PrintTo(const ScanCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppListScan : public testing::TestWithParam<ScanCase>
{
};

// Two checks in one: the helper reports any difference between scan and decoding, and its return
// value shows that the scan neither declines a form it should answer nor answers one it should
// leave.
TEST_P(AppListScan, AnswersAsDecodingDoes)
{
    const ScanCase &c = GetParam();
    EXPECT_EQ(scanAgreesWithDecoding(c.json, c.wanted), c.scanned);
}

// Splices the record in as raw text, so it can be malformed, no object at all, or hold bytes that
// are not UTF-8. App "a" stands before it, so when "w" is bad the scan has already passed a good
// record and must still give no partial list.
QByteArray withRecord(const QByteArray &record)
{
    return R"({"a":{"CFBundleName":"A","Path":"/a.app"},"w":)" + record + "}";
}

// Both apps are wanted, so a case also shows that the record under test leaves its neighbour's
// result alone.
const QSet<QString> wantW{"a", "w"};

// Some cases turn on one detail. U+FF01 comes before U+1F600 by code point but after it by UTF-16
// unit, where the latter starts with 0xD83D, so equal names reveal which key order is used.
// EqualNamesKeepTheKeyOrder holds one key twice, once escaped and once raw, and is declined. An
// escaped key is declined where it names an app or a known field, yet accepted inside unknown
// values. The scan answers for the six levels of fullList and declines 70 arrays inside two
// objects.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppListScan,
    testing::Values(
        // Forms the scan answers for.
        ScanCase{"EmptyList", "{}", {"a"}, true},
        ScanCase{"EmptyListWithSpace", " \r\n\t{ }\n", {}, true},
        ScanCase{"FullRecordsIndentedWithEscapes", fullList, fullWanted, true},
        ScanCase{"FullRecordsCompact", QJsonDocument::fromJson(fullList).toJson(QJsonDocument::Compact), fullWanted, true},
        ScanCase{"NothingWantedStillChecksTheWholeList", fullList, {}, true},
        ScanCase{"NullFieldsAreAbsent",
                 withRecord(R"({"CFBundleDisplayName":null,"CFBundleName":"N","Path":null,"DataContainer":null,"SBAppTags":null,"GroupContainers":null})"),
                 wantW, true},
        ScanCase{"EmptyDisplayNameCountsAsPresent", withRecord(R"({"CFBundleDisplayName":"","CFBundleName":"N"})"), wantW, true},
        ScanCase{"NoNameGivesTheIdentifier", withRecord(R"({"Path":"/w.app"})"), wantW, true},
        ScanCase{"FileUrlDataContainer", withRecord(R"({"DataContainer":"file:///x%20y/"})"), wantW, true},
        ScanCase{"EqualNamesKeepTheKeyOrder",
                 QByteArray(R"({"z":{"CFBundleName":"Same"},"\u00e9":{"CFBundleName":"same"},)")
                     + "\"\xC3\xA9\":{\"CFBundleName\":\"Same\"},\"\xEF\xBC\x81\":{\"CFBundleName\":\"Same\"},"
                     + "\"\xF0\x9F\x98\x80\":{\"CFBundleName\":\"SAME\"},\"b\":{\"CFBundleName\":\"Same\"}}",
                 {"z", "b", QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xEF\xBC\x81"),
                  QString::fromUtf8("\xF0\x9F\x98\x80")},
                 false},
        ScanCase{"NonAsciiKeysInCodePointOrder",
                 QByteArray("{\"z\":{\"CFBundleName\":\"Same\"},\"\xC3\xA9\":{\"CFBundleName\":\"Same\"},")
                     + "\"\xEF\xBC\x81\":{\"CFBundleName\":\"Same\"},\"\xF0\x9F\x98\x80\":{\"CFBundleName\":\"SAME\"},"
                     + "\"b\":{\"CFBundleName\":\"Same\"}}",
                 {"z", "b", QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xEF\xBC\x81"),
                  QString::fromUtf8("\xF0\x9F\x98\x80")},
                 true},
        ScanCase{"LoneSurrogateWantedMatchesNothing", withRecord(R"({"CFBundleName":"W"})"),
                 {QString(QChar(0xD800)), "w"}, true},
        ScanCase{"ByteOrderMarksOpeningValues",
                 withRecord("{\"CFBundleName\":\"\xEF\xBB\xBFN\",\"Path\":\"\xEF\xBB\xBF\xEF\xBB\xBF/p\","
                            "\"DataContainer\":\"\xEF\xBB\xBF\\n\"}"),
                 wantW, true},
        ScanCase{"ByteOrderMarkInsideValues",
                 withRecord("{\"CFBundleName\":\"\xEF\xBB\xBFN\",\"Path\":\"/p\xEF\xBB\xBF\",\"DataContainer\":\"\\n\xEF\xBB\xBF\"}"),
                 wantW, true},
        ScanCase{"NoncharacterInAValue", withRecord("{\"CFBundleName\":\"\xEF\xBF\xBE\"}"), wantW, true},
        ScanCase{"EscapedSurrogatesInAValue", withRecord(R"({"CFBundleName":"\ud800 \udc00 \u0000"})"), wantW, true},
        ScanCase{"DuplicateUnknownKeys", withRecord(R"({"X":1,"X":"two","CFBundleName":"W"})"), wantW, true},
        ScanCase{"EscapedKeysInsideUnknownValues", withRecord(R"({"X":{"Pat\u0068":1},"GroupContainers":{"g\/1":"x"}})"), wantW, true},

        // Forms left to the decoder, which reads them.
        ScanCase{"LeadingByteOrderMark", "\xEF\xBB\xBF{}", {}, false},
        ScanCase{"DuplicateBundleIdentifier", R"({"w":{"Path":"/1"},"w":{"Path":"/2"}})", {"w"}, false},
        ScanCase{"DuplicateKnownKey", withRecord(R"({"Path":"/1","Path":"/2"})"), wantW, false},
        ScanCase{"EscapedKnownKey", withRecord(R"({"Pat\u0068":"/escaped"})"), wantW, false},
        ScanCase{"EscapedBundleIdentifier", R"({"\u0077":{"Path":"/w"}})", {"w"}, false},
        ScanCase{"ByteOrderMarkBeforeAKey", withRecord("{\"\xEF\xBB\xBFPath\":\"/bom\"}"), wantW, false},
        ScanCase{"ByteOrderMarkOpeningABundleIdentifier", "{\"\xEF\xBB\xBFw\":{\"Path\":\"/w\"}}",
                 {QString(QChar(0xFEFF)) + "w", "w"}, false},
        ScanCase{"UnknownEscape", withRecord(R"({"CFBundleName":"\q"})"), wantW, false},
        ScanCase{"RawTabInAString", withRecord("{\"CFBundleName\":\"a\tb\"}"), wantW, false},
        ScanCase{"LooseNumbers", withRecord(R"({"X":[1.,.5]})"), wantW, false},
        ScanCase{"LongNumber", withRecord(R"({"X":12345678901234567890123456789012345678901})"), wantW, false},
        ScanCase{"DeepButValidNesting", withRecord(R"({"X":)" + QByteArray(70, '[') + QByteArray(70, ']') + "}"),
                 wantW, false},

        // Lists the decoder refuses.
        ScanCase{"NotJson", "not json", {}, false},
        ScanCase{"EmptyText", "", {}, false},
        ScanCase{"TopLevelArray", "[]", {}, false},
        ScanCase{"RecordIsNotAnObject", R"({"w":"text"})", {"w"}, false},
        ScanCase{"RecordIsNull", R"({"w":null})", {"w"}, false},
        ScanCase{"GarbageAfterTheList", "{} x", {}, false},
        ScanCase{"NulAfterTheList", QByteArray("{}\0", 3), {}, false},
        ScanCase{"TrailingComma", withRecord(R"({"Path":"/p",})"), wantW, false},
        ScanCase{"MissingColon", withRecord(R"({"Path" "/p"})"), wantW, false},
        ScanCase{"BadLiteral", withRecord(R"({"X":tru})"), wantW, false},
        ScanCase{"LeadingZero", withRecord(R"({"X":01})"), wantW, false},
        ScanCase{"InfiniteNumber", withRecord(R"({"X":1e999})"), wantW, false},
        ScanCase{"InvalidUtf8", withRecord("{\"CFBundleName\":\"\xFF\"}"), wantW, false},
        ScanCase{"Utf8Surrogate", withRecord("{\"X\":\"\xED\xA0\x80\"}"), wantW, false},
        ScanCase{"OverlongUtf8", withRecord("{\"X\":\"\xC0\xAF\"}"), wantW, false},
        ScanCase{"TooDeep", withRecord(R"({"X":)" + QByteArray(1100, '[') + QByteArray(1100, ']') + "}"), wantW, false},
        ScanCase{"TagThatIsNoText", withRecord(R"({"SBAppTags":["a",1]})"), wantW, false},
        ScanCase{"TagsThatAreNoList", withRecord(R"({"SBAppTags":"a"})"), wantW, false},
        ScanCase{"GroupThatIsNoText", withRecord(R"({"GroupContainers":{"g":null}})"), wantW, false},
        ScanCase{"GroupsThatAreNoMap", withRecord(R"({"GroupContainers":["g"]})"), wantW, false},
        ScanCase{"BadValueInAnUnwantedRecord", R"({"u":{"IsHidden":true},"w":{}})", {"w"}, false}),
    testing::PrintToStringParamName());

// A mark that opens a value stays, in the scan and in the decoding alike.
TEST(AppListScanner, KeepsAMarkThatOpensAValue)
{
    // U+FEFF is the byte order mark, EF BB BF in UTF-8. Agreement alone would also hold if scan
    // and decoder both dropped it, so this test checks the actual values.
    const QString mark(QChar(0xFEFF));
    const QByteArray json = withRecord("{\"CFBundleDisplayName\":\"\xEF\xBB\xBFW\",\"Path\":\"\xEF\xBB\xBF/w\"}");

    const std::optional<QList<InstalledApp>> scanned = AppListScanner::locatedApps(json, {"w"});

    // These two must stop the test: reading an empty optional or the first item of an empty list
    // is undefined.
    ASSERT_TRUE(scanned);
    ASSERT_EQ(scanned->size(), 1);
    EXPECT_EQ(scanned->first().displayName, mark + "W");
    EXPECT_EQ(scanned->first().path, mark + "/w");
}

// Every field the decoder reads as text fails the whole list when it holds
// anything else, in a record that is not even wanted.
TEST(AppListScanner, EveryTextFieldIsTypeChecked)
{
    // SBAppTags and GroupContainers are left out because they hold a list and a map; the table
    // above has their wrong types.
    const QStringList textKeys{"ApplicationType", "Bundle", "BundleContainer", "CFBundleDisplayName",
                               "CFBundleExecutable", "CFBundleIdentifier", "CFBundleName",
                               "CFBundleShortVersionString", "CFBundleVersion", "DataContainer", "IsAppClip",
                               "IsDeveloperApp", "IsFirstParty", "IsHidden", "IsRemovable", "Path"};
    for (const QString &key : textKeys) {
        // null is not among the wrong values, since a null field counts as absent and the list
        // stays valid.
        for (const QByteArray &value : {QByteArray("1"), QByteArray("true"), QByteArray("[]"), QByteArray("{}")}) {
            // The bad field sits in "u", which nobody asks for, ahead of the valid and wanted "w".
            // A scan that skipped unwanted records unchecked would return "w" here.
            const QByteArray json = R"({"u":{")" + key.toUtf8() + "\":" + value + R"(},"w":{"Path":"/w"}})";
            SCOPED_TRACE(json.toStdString());
            // Makes sure first that the decoder does refuse this text; without that, the scan
            // declining it would prove nothing about the field.
            ASSERT_TRUE(std::holds_alternative<QString>(decoded(json, {"w"})));
            EXPECT_FALSE(scanAgreesWithDecoding(json, {"w"}));
        }
    }
}

// Every cut of a list is malformed: none may pass as a shorter list.
TEST(AppListScanner, TruncatedListsAreLeftToTheDecoder)
{
    // The compact form ends with the closing brace. fullList itself ends with a line end, so
    // cutting its last byte would leave a complete list and the loop's expectation would be wrong.
    const QByteArray json = QJsonDocument::fromJson(fullList).toJson(QJsonDocument::Compact);
    // Starts at the empty text and stops one byte short of the whole, so each cut lacks at least
    // the final brace.
    for (qsizetype length = 0; length < json.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(scanAgreesWithDecoding(json.left(length), fullWanted));
    }
    // The counterpart of the loop: the uncut text is answered, so it was the cutting that made the
    // scan decline.
    EXPECT_TRUE(scanAgreesWithDecoding(json, fullWanted));
}

// One byte changed anywhere, to each of the bytes that change a JSON text's
// meaning: the scan either agrees with the decoding or leaves it to it.
TEST(AppListScanner, ChangedBytesNeverGiveAnotherAnswer)
{
    const QByteArray json = QJsonDocument::fromJson(fullList).toJson(QJsonDocument::Compact);
    // The literal has 20 characters; the length 21 takes in its closing NUL as well, so a NUL byte
    // is tried at each position too.
    const QByteArray replacements("\"\\{}[]:,0-e.tnx \t\x01\x80\xFF", 21);
    for (qsizetype at = 0; at < json.size(); ++at) {
        for (const char replacement : replacements) {
            // Putting the same byte back would only test the unchanged list again.
            if (json.at(at) == replacement)
                continue;
            QByteArray changed = json;
            changed[at] = replacement;
            SCOPED_TRACE(changed.toStdString());
            // The result is left unused on purpose: a changed byte inside a string can still give
            // a valid list, so answering and declining are both allowed. The helper's own
            // expectations do the checking.
            scanAgreesWithDecoding(changed, fullWanted);
            // Stops at the first difference, since one mistake would likely repeat over many
            // positions, each printing the whole list.
            if (testing::Test::HasFailure())
                return;
        }
    }
}

} // namespace
