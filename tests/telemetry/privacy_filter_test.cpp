/*
 * Checks the filter applied to telemetry: which events and property keys survive, how exception
 * entries are rewritten, and how paths are cut to their last component. The suites are tables,
 * with most inputs written as JSON text and the results compared as compact JSON strings. Because
 * whole strings are compared, the expected text has to list its keys in sorted order, whatever the
 * order of the input. Single exception entries are wrapped in a list and sent through
 * scrubException, the same function that the whole-event table calls directly.
 */
#include "case_name.h"
#include "privacy_filter.h"
#include "recording_telemetry.h"
#include "variant_json.h"

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::compactJson;
using brindlecap::test::mapFromJson;

namespace {

// ---- sanitizeTelemetry ----

struct SanitizeCase {
    const char *name;
    QString event;
    QVariantMap properties;
    // A dropped event and an event left with no properties are different results: tab_viewed with
    // an empty map gives {}, while an unknown name gives no value.
    std::optional<QString> expected; // compact JSON; absent = dropped
};

// Has to stay in the same namespace as the struct, since GoogleTest finds it by argument-dependent
// lookup. The case name is enough to find the row that failed.
void PrintTo(const SanitizeCase &c, std::ostream *os)
{
    *os << c.name;
}

class SanitizeTelemetryTest : public testing::TestWithParam<SanitizeCase> {};

TEST_P(SanitizeTelemetryTest, KeepsOnlyAllowedKeys)
{
    const auto &c = GetParam();
    const auto result = sanitizeTelemetry(c.event, c.properties);
    // A dropped event ends the test here. The assertion after this block protects the dereference,
    // because reading an empty optional is undefined behaviour.
    if (!c.expected) {
        EXPECT_FALSE(result.has_value());
        return;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(compactJson(*result), *c.expected);
}

// The allowed keys depend on the event: tab is kept for tab_viewed but removed from $exception,
// and first_launch is kept only for app_launched in these rows. A leading dollar sign does not
// decide it either, since $lib and $os stay while $device_name goes. Keys are checked at the top
// level only, so the nested map under $set comes through whole, and values keep their JSON types.
INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizeTelemetryTest,
    testing::Values(
        SanitizeCase{"unknown event", "app_opened", mapFromJson(R"({"tab":"all","channel":"beta"})"), std::nullopt},
        SanitizeCase{"client pageview", "$pageview", mapFromJson(R"({"$lib":"x"})"), std::nullopt},
        SanitizeCase{"unknown event without properties", "$identify", {}, std::nullopt},
        SanitizeCase{"tab viewed",
                     "tab_viewed",
                     mapFromJson(R"({"tab":"all","channel":"beta","$lib":"brindlecap-linux",)"
                                 R"("$device_name":"Bob's Mac","extra":"secret"})"),
                     QString(R"({"$lib":"brindlecap-linux","channel":"beta","tab":"all"})")},
        SanitizeCase{"exception keeps context only of its own keys",
                     "$exception",
                     mapFromJson(R"({"context":"delete","$exception_list":[],"$session_id":"s",)"
                                 R"("tab":"all","first_launch":true,"$device_name":"Bob"})"),
                     QString(R"({"$exception_list":[],"$session_id":"s","context":"delete"})")},
        SanitizeCase{"every denied key",
                     "app_launched",
                     mapFromJson(R"({"first_launch":true,"$os":"Linux","$device_name":"a","$screen_width":1,)"
                                 R"("$screen_height":2,"$network_wifi":true,"$network_cellular":false,)"
                                 R"("$app_namespace":"b","$is_emulator":false})"),
                     QString(R"({"$os":"Linux","first_launch":true})")},
        SanitizeCase{"values unchanged",
                     "setting_changed",
                     mapFromJson(R"({"setting":"storefront","value":"de","$set":{"a":{"b":[true,1]}},)"
                                 R"("$feature":false})"),
                     QString(R"({"$feature":false,"$set":{"a":{"b":[true,1]}},"setting":"storefront","value":"de"})")},
        SanitizeCase{"empty is kept", "tab_viewed", {}, QString("{}")}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// ---- exception entries, through scrubException so that the real pattern is used ----

QVariantMap scrubOne(const QVariantMap &entry)
{
    // Wraps the entry in a list of one, the shape that scrubException expects, and unwraps it
    // again. If the key or the element were missing, value() and toMap() would give an empty map,
    // so the test would fail with {} in place of the expected text instead of crashing.
    const QVariantMap scrubbed =
        scrubException({{QStringLiteral("$exception_list"), QVariantList{entry}}});
    return scrubbed.value(QStringLiteral("$exception_list")).toList().value(0).toMap();
}

struct EntryCase {
    const char *name;
    QVariantMap entry;
    // Not optional, unlike in SanitizeCase: an entry is rewritten in place and never dropped in
    // these tables.
    QString expected;
};

void PrintTo(const EntryCase &c, std::ostream *os)
{
    *os << c.name;
}

// Shared by the Values and Shapes tables below. Their prefixes must differ, because GoogleTest
// builds the full test names from them.
class ExceptionEntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(ExceptionEntryTest, Scrubs)
{
    const auto &c = GetParam();
    EXPECT_EQ(compactJson(scrubOne(c.entry)), c.expected);
}

// Keeps the type constant, so that rows with a rejected value can share one expected string.
QVariantMap entryWithValue(const QString &value)
{
    return {{QStringLiteral("type"), QStringLiteral("MobileDeviceError")}, {QStringLiteral("value"), value}};
}

// A rejected value is replaced by the entry's own type, so the report still says what kind of
// error it was. If the type is absent or not text, the word Error is used, as the rows with no
// type and with type 5 show.
const QString replaced = R"({"type":"MobileDeviceError","value":"MobileDeviceError"})";

// A text value survives only as a known context, a colon and a blank, a domain without blanks,
// another blank and a whole number that may be negative. So "update: BrindlecapUpdater -7" stays,
// although its domain differs from the type NSError, while "refresh: MobileDeviceError 1" fails on
// the context. The match must reach the very end: in many regex dialects a dollar sign also
// matches before a final newline, which the newline row rules out. A lone surrogate is invalid
// UTF-16 and must lead to replacement as well. A numeric value is left alone.
INSTANTIATE_TEST_SUITE_P(
    Values, ExceptionEntryTest,
    testing::Values(
        EntryCase{"report of a device error", entryWithValue("delete: MobileDeviceError 1"),
                  R"({"type":"MobileDeviceError","value":"delete: MobileDeviceError 1"})"},
        EntryCase{"negative code", mapFromJson(R"({"type":"NSError","value":"update: BrindlecapUpdater -7"})"),
                  R"({"type":"NSError","value":"update: BrindlecapUpdater -7"})"},
        EntryCase{"every context", entryWithValue("device_read: Failure 1"),
                  R"({"type":"MobileDeviceError","value":"device_read: Failure 1"})"},
        EntryCase{"unknown context", entryWithValue("refresh: MobileDeviceError 1"), replaced},
        EntryCase{"blank in the domain", entryWithValue("delete: Bob iPhone 1"), replaced},
        EntryCase{"no-break space in the domain", entryWithValue(QString::fromUtf8("delete: Bob\u00a0iPhone 1")),
                  replaced},
        EntryCase{"no code", entryWithValue("delete: MobileDeviceError"), replaced},
        EntryCase{"text after the code", entryWithValue("delete: MobileDeviceError 1 on Bob's iPhone"), replaced},
        EntryCase{"final newline", entryWithValue("delete: MobileDeviceError 1\n"), replaced},
        EntryCase{"path", entryWithValue("/Users/bob/Library/secret.plist"), replaced},
        EntryCase{"lone surrogate",
                  entryWithValue(QStringLiteral("delete: Mobile") + QChar(0xD800) + QStringLiteral("Error 1")),
                  replaced},
        EntryCase{"type absent", mapFromJson(R"({"value":"Bob's iPhone"})"), R"({"value":"Error"})"},
        EntryCase{"type numeric", mapFromJson(R"({"type":5,"value":"Bob's iPhone"})"),
                  R"({"type":5,"value":"Error"})"},
        EntryCase{"value absent", mapFromJson(R"({"type":"T"})"), R"({"type":"T"})"},
        EntryCase{"value numeric", mapFromJson(R"({"type":"T","value":7})"), R"({"type":"T","value":7})"}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// Parts with an unexpected shape pass through unchanged, and the rest of the entry is still
// scrubbed: with frames given as text, the value still becomes T and meta still goes. Frame paths
// are cut only if every frame is a dictionary, so one text element leaves the whole list as it
// was. Within a frame, filename, abs_path and package are shortened, but function keeps its
// slashes because it is not a path key. An empty frame gains no keys.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ExceptionEntryTest,
    testing::Values(
        EntryCase{"mechanism loses only meta",
                  mapFromJson(R"({"type":"T","mechanism":{"type":"generic","handled":true,"meta":{"signal":11}}})"),
                  R"({"mechanism":{"handled":true,"type":"generic"},"type":"T"})"},
        EntryCase{"mechanism of another shape", mapFromJson(R"({"type":"T","mechanism":"meta"})"),
                  R"({"mechanism":"meta","type":"T"})"},
        EntryCase{"frames",
                  mapFromJson(R"({"type":"T","stacktrace":{"type":"raw","frames":[)"
                              R"({"filename":"/home/bob/src/app/main.cpp","abs_path":"/home/bob/src/app/main.cpp",)"
                              R"("module":"Brindlecap","package":"/usr/lib/libQt6Core.so.6","lineno":12,)"
                              R"("function":"/not/a/path/key"},{}]}})"),
                  R"({"stacktrace":{"frames":[{"abs_path":"main.cpp","filename":"main.cpp",)"
                  R"("function":"/not/a/path/key","lineno":12,"module":"Brindlecap","package":"libQt6Core.so.6"},{}],)"
                  R"("type":"raw"},"type":"T"})"},
        EntryCase{"frames as text",
                  mapFromJson(R"({"type":"T","value":"at /home/bob","mechanism":{"meta":{},"handled":true},)"
                              R"("stacktrace":{"frames":"/home/bob/main.cpp"}})"),
                  R"({"mechanism":{"handled":true},"stacktrace":{"frames":"/home/bob/main.cpp"},)"
                  R"("type":"T","value":"T"})"},
        EntryCase{"frames with one text element",
                  mapFromJson(R"({"type":"T","value":"at /home/bob","mechanism":{"meta":{}},)"
                              R"("stacktrace":{"frames":[{"filename":"/home/bob/a.cpp"},"x"]}})"),
                  R"({"mechanism":{},"stacktrace":{"frames":[{"filename":"/home/bob/a.cpp"},"x"]},)"
                  R"("type":"T","value":"T"})"},
        EntryCase{"stack trace without frames", mapFromJson(R"({"type":"T","stacktrace":{"module":"/a/b"}})"),
                  R"({"stacktrace":{"module":"/a/b"},"type":"T"})"}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// ---- the exception event as a whole ----

struct ExceptionCase {
    const char *name;
    // The full property map of one event, where EntryCase holds a single element of its exception
    // list.
    QVariantMap properties;
    QString expected;
};

void PrintTo(const ExceptionCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScrubExceptionTest : public testing::TestWithParam<ExceptionCase> {};

TEST_P(ScrubExceptionTest, Scrubs)
{
    const auto &c = GetParam();
    // Calls scrubException without sanitizeTelemetry, so no key is removed by an allow-list here
    // and $breadcrumbs stays in the output.
    EXPECT_EQ(compactJson(scrubException(c.properties)), c.expected);
}

// Each entry is judged separately: "secret" becomes A, while "delete: B 1" in the next entry is
// kept. Lists are handled whole, so a single element that is not a dictionary leaves the exception
// list or the debug images as they came. In debug images code_file and debug_file are cut to the
// last component and image_addr is untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrubExceptionTest,
    testing::Values(
        ExceptionCase{"every entry of the list",
                      mapFromJson(R"({"$exception_list":[{"type":"A","value":"secret"},)"
                                  R"({"type":"B","value":"delete: B 1"}]})"),
                      R"({"$exception_list":[{"type":"A","value":"A"},{"type":"B","value":"delete: B 1"}]})"},
        ExceptionCase{"list with a non-dictionary element",
                      mapFromJson(R"({"$exception_list":[{"type":"A","value":"secret"},"x"]})"),
                      R"({"$exception_list":[{"type":"A","value":"secret"},"x"]})"},
        ExceptionCase{"list of another shape", mapFromJson(R"({"$exception_list":"secret /path"})"),
                      R"({"$exception_list":"secret /path"})"},
        ExceptionCase{"debug images",
                      mapFromJson(R"({"$debug_images":[{"code_file":"/usr/lib/x86_64-linux-gnu/libplist-2.0.so.3",)"
                                  R"("debug_file":"/usr/lib/debug/libplist.debug","image_addr":"0x1000"}]})"),
                      R"({"$debug_images":[{"code_file":"libplist-2.0.so.3","debug_file":"libplist.debug",)"
                      R"("image_addr":"0x1000"}]})"},
        ExceptionCase{"debug images with a non-dictionary element",
                      mapFromJson(R"({"$debug_images":[{"code_file":"/usr/lib/libx.so"},1]})"),
                      R"({"$debug_images":[{"code_file":"/usr/lib/libx.so"},1]})"},
        ExceptionCase{"other keys untouched", mapFromJson(R"({"context":"delete","$breadcrumbs":["refresh started"]})"),
                      R"({"$breadcrumbs":["refresh started"],"context":"delete"})"}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// ---- scrubPaths ----

struct PathCase {
    const char *name;
    QVariantMap input;
    QString expected;
};

void PrintTo(const PathCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScrubPathsTest : public testing::TestWithParam<PathCase> {};

TEST_P(ScrubPathsTest, KeepsTheLastComponent)
{
    const auto &c = GetParam();
    // The caller names the keys to shorten. Here module is not among them, which is why its value
    // /a/b is expected back unchanged.
    const QVariantMap result = scrubPaths(c.input, {QStringLiteral("filename"), QStringLiteral("abs_path")});
    EXPECT_EQ(compactJson(result), c.expected);
}

// Trailing slashes are ignored when the last component is chosen, so a/b/ gives b and not an empty
// name. A path made only of slashes has no component left and becomes a single slash, as ///
// shows. A number under a listed key keeps its type, and a listed key that is absent from the
// input is not added.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrubPathsTest,
    testing::Values(PathCase{"absolute", mapFromJson(R"({"filename":"/a/b/main.cpp"})"), R"({"filename":"main.cpp"})"},
                    PathCase{"trailing slash", mapFromJson(R"({"filename":"a/b/"})"), R"({"filename":"b"})"},
                    PathCase{"root", mapFromJson(R"({"filename":"/"})"), R"({"filename":"/"})"},
                    PathCase{"only slashes", mapFromJson(R"({"filename":"///"})"), R"({"filename":"/"})"},
                    PathCase{"plain name", mapFromJson(R"({"filename":"main.cpp"})"), R"({"filename":"main.cpp"})"},
                    PathCase{"number", mapFromJson(R"({"filename":5})"), R"({"filename":5})"},
                    PathCase{"absent and unlisted keys", mapFromJson(R"({"module":"/a/b"})"),
                             R"({"module":"/a/b"})"},
                    PathCase{"both listed keys", mapFromJson(R"({"filename":"x/y.h","abs_path":"/x/y.h"})"),
                             R"({"abs_path":"y.h","filename":"y.h"})"}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

} // namespace
