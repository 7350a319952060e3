/*
 * Checks the JSON form of AppCapabilities: what toJson writes, what fromJson accepts, and which
 * error it throws for bad input. Most tests start from one fully populated value. The failure
 * table turns that value into JSON, applies one small edit to it, and expects a DecodingError with
 * a given kind and a path leading to the damaged spot. The remaining tests cover equality and the
 * mapping between privacy purposes and their texts.
 */
#include "app_capabilities.h"
#include "case_name.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace brindlecap;
using namespace brindlecap::test;
using Purpose = AppCapabilities::PrivacyPurpose;
using Prompt = AppCapabilities::PrivacyPrompt;
using Kind = DecodingError::Kind;

namespace {

// Holds awkward data on purpose: a repeated "audio", an empty scheme, an empty reason, and one
// prompt with a detail beside one without. Other tests rely on its shape: the failure edits need a
// prompt at index 0, and the null detail test needs one at index 1.
AppCapabilities fullValue()
{
    AppCapabilities value;
    value.backgroundModes = {"audio", "fetch", "audio"};
    value.pushEnvironment = "production";
    value.iCloudServices = {"CloudKit", "Documents"};
    value.appGroups = {"group.a", "group.b"};
    value.hasEntitlements = true;
    value.privacyPrompts = {Prompt{Purpose::camera, "Scan codes", std::nullopt},
                            Prompt{Purpose::location, "", "while in use"}};
    value.deviceFamilies = {1, 2};
    value.fileSharing = true;
    value.opensDocumentsInPlace = true;
    value.urlSchemes = {"MyApp", ""};
    value.transportSecurity = {true, false, true, {"a.example", "b.example"}, 3};
    return value;
}

// Takes the object by value, so the caller's copy is untouched. Removing a key that isn't there
// does nothing, so a misspelled key leaves the object unchanged.
QJsonObject keysRemoved(QJsonObject object, const QStringList &keys)
{
    for (const QString &key : keys)
        object.remove(key);
    return object;
}

TEST(AppCapabilitiesJson, FullValueRoundTrips)
{
    const AppCapabilities value = fullValue();
    // Goes through serialized text rather than handing the object straight back, so that numbers
    // and strings must also survive writing and parsing.
    const QByteArray text = QJsonDocument(toJson(value)).toJson();
    EXPECT_EQ(AppCapabilities::fromJson(QJsonDocument::fromJson(text).object()), value);
}

// Empty lists, false flags and zero counts are written out, since the reader treats those keys as
// required. An absent pushEnvironment is left out altogether rather than written as null.
TEST(AppCapabilitiesJson, EmptyValueWritesEveryKeyButPushEnvironment)
{
    const QJsonObject object = toJson(AppCapabilities{});
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "backgroundModes": [], "iCloudServices": [], "appGroups": [], "urlSchemes": [],
        "hasEntitlements": false, "fileSharing": false, "opensDocumentsInPlace": false,
        "deviceFamilies": [], "privacyPrompts": [],
        "transportSecurity": {"allowsArbitraryLoads": false, "allowsArbitraryLoadsInWebContent": false,
                              "allowsArbitraryLoadsForMedia": false, "insecureDomains": [],
                              "exceptionDomainCount": 0}
    })").object();
    EXPECT_EQ(object, expected);
}

// Whole objects are compared, so a "detail" written as null would fail too. The empty reason must
// still appear, because "reason" is required when reading.
TEST(AppCapabilitiesJson, PromptWithoutDetailHasNoDetailKey)
{
    const QJsonObject object = toJson(fullValue());
    const QJsonArray prompts = object.value("privacyPrompts").toArray();
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts.at(0).toObject(), (QJsonObject{{"purpose", "camera"}, {"reason", "Scan codes"}}));
    EXPECT_EQ(prompts.at(1).toObject(),
              (QJsonObject{{"purpose", "location"}, {"reason", ""}, {"detail", "while in use"}}));
    EXPECT_EQ(object.value("pushEnvironment"), QJsonValue("production"));
}

// Covers both forms of absence: pushEnvironment is removed, detail is set to null.
TEST(AppCapabilitiesJson, MissingOrNullOptionalKeysReadAsAbsent)
{
    QJsonObject object = keysRemoved(toJson(fullValue()), {"pushEnvironment"});
    QJsonArray prompts = object.value("privacyPrompts").toArray();
    QJsonObject located = prompts.at(1).toObject();
    located.insert("detail", QJsonValue::Null);
    // QJson accessors return copies, so the changed prompt has to be put back into the array and
    // the array back into the object. Leaving out either step would lose the edit.
    prompts.replace(1, located);
    object.insert("privacyPrompts", prompts);

    const AppCapabilities read = AppCapabilities::fromJson(object);
    EXPECT_EQ(read.pushEnvironment, std::nullopt);
    EXPECT_EQ(read.privacyPrompts.at(1).detail, std::nullopt);
}

// The edit receives the whole capabilities object and returns the damaged one. The path runs from
// the root name given to fromJson down to the failing key, with list positions as decimal text.
struct FailureCase {
    std::string name;
    std::function<QJsonObject(QJsonObject)> edit;
    Kind kind;
    QStringList path;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppCapabilitiesJsonFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(AppCapabilitiesJsonFailureTest, FailsWithKindAndPath)
{
    const auto &c = GetParam();
    const QJsonObject object = c.edit(toJson(fullValue()));
    try {
        // The second argument is the path so far, and errors extend it. That is why the expected
        // paths start with "capabilities".
        AppCapabilities::fromJson(object, {"capabilities"});
        // Reached when nothing was thrown. FAIL records the failure and returns, so it doesn't
        // pass through the catch below.
        FAIL() << "no error";
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.codingPath, c.path);
    }
}

// The key is captured by value because the returned function runs long after this call has ended,
// when the test row executes.
std::function<QJsonObject(QJsonObject)> without(const QString &key)
{
    return [key](QJsonObject o) { return keysRemoved(o, {key}); };
}

// Insert replaces an existing key or adds a new one. The "detail a number" row depends on the
// adding, as the first prompt has no detail.
std::function<QJsonObject(QJsonObject)> set(const QString &key, const QJsonValue &value)
{
    return [key, value](QJsonObject o) {
        o.insert(key, value);
        return o;
    };
}

// Lifts an edit of the inner object to an edit of the whole one, so without and set work at either
// level: editSecurity(without(key)) removes the key from transportSecurity and keeps the rest.
std::function<QJsonObject(QJsonObject)> editSecurity(std::function<QJsonObject(QJsonObject)> edit)
{
    return [edit](QJsonObject o) {
        o.insert("transportSecurity", edit(o.value("transportSecurity").toObject()));
        return o;
    };
}

// Does the same for the prompt at index 0, which is why the matching paths contain "0".
std::function<QJsonObject(QJsonObject)> firstPrompt(std::function<QJsonObject(QJsonObject)> edit)
{
    return [edit](QJsonObject o) {
        QJsonArray prompts = o.value("privacyPrompts").toArray();
        prompts.replace(0, edit(prompts.at(0).toObject()));
        o.insert("privacyPrompts", prompts);
        return o;
    };
}

std::vector<FailureCase> failureCases()
{
    std::vector<FailureCase> cases;
    // These are the required top-level keys. pushEnvironment isn't among them because leaving it
    // out is valid; the prompt loop below omits "detail" for the same reason. A new required key
    // should be added here.
    for (const char *key : {"backgroundModes", "iCloudServices", "appGroups", "urlSchemes", "hasEntitlements",
                            "fileSharing", "opensDocumentsInPlace", "deviceFamilies", "privacyPrompts",
                            "transportSecurity"})
        cases.push_back({std::string("missing ") + key, without(key), Kind::keyNotFound, {"capabilities", key}});
    for (const char *key : {"allowsArbitraryLoads", "allowsArbitraryLoadsInWebContent",
                            "allowsArbitraryLoadsForMedia", "insecureDomains", "exceptionDomainCount"})
        cases.push_back({std::string("missing transportSecurity ") + key, editSecurity(without(key)),
                         Kind::keyNotFound, {"capabilities", "transportSecurity", key}});
    for (const char *key : {"purpose", "reason"})
        cases.push_back({std::string("missing prompt ") + key, firstPrompt(without(key)), Kind::keyNotFound,
                         {"capabilities", "privacyPrompts", "0", key}});

    // A required key that is present but null is reported as valueNotFound, apart from the
    // keyNotFound of a missing one. For optional keys null simply reads as absent.
    cases.push_back({"urlSchemes null", set("urlSchemes", QJsonValue::Null), Kind::valueNotFound,
                     {"capabilities", "urlSchemes"}});
    // The value is text, so its type is right and the kind is dataCorrupted: purposes match by
    // exact case, and "calendar" below isn't a known purpose.
    cases.push_back({"purpose Camera", firstPrompt(set("purpose", "Camera")), Kind::dataCorrupted,
                     {"capabilities", "privacyPrompts", "0", "purpose"}});
    cases.push_back({"purpose calendar", firstPrompt(set("purpose", "calendar")), Kind::dataCorrupted,
                     {"capabilities", "privacyPrompts", "0", "purpose"}});
    cases.push_back({"detail a number", firstPrompt(set("detail", 1)), Kind::typeMismatch,
                     {"capabilities", "privacyPrompts", "0", "detail"}});
    // Flags must be JSON booleans; a 1 isn't converted, unlike in looser formats.
    cases.push_back({"hasEntitlements as 1", set("hasEntitlements", 1), Kind::typeMismatch,
                     {"capabilities", "hasEntitlements"}});
    cases.push_back({"pushEnvironment a list", set("pushEnvironment", QJsonArray{"production"}),
                     Kind::typeMismatch, {"capabilities", "pushEnvironment"}});
    // The path names the failing element, not the list: 1 reads fine, then "2" at index 1 fails.
    cases.push_back({"device family as text", set("deviceFamilies", QJsonArray{1, "2"}), Kind::typeMismatch,
                     {"capabilities", "deviceFamilies", "1"}});
    // 1.5 is a number, so this isn't a type mismatch; it just can't be held as an integer.
    cases.push_back({"device family fractional", set("deviceFamilies", QJsonArray{1.5}), Kind::dataCorrupted,
                     {"capabilities", "deviceFamilies", "0"}});
    cases.push_back({"non-string scheme", set("urlSchemes", QJsonArray{"a", true}), Kind::typeMismatch,
                     {"capabilities", "urlSchemes", "1"}});
    cases.push_back({"prompt not an object", set("privacyPrompts", QJsonArray{"camera"}), Kind::typeMismatch,
                     {"capabilities", "privacyPrompts", "0"}});
    cases.push_back({"transportSecurity a list", set("transportSecurity", QJsonArray{}), Kind::typeMismatch,
                     {"capabilities", "transportSecurity"}});
    cases.push_back({"domain count as text", editSecurity(set("exceptionDomainCount", "3")), Kind::typeMismatch,
                     {"capabilities", "transportSecurity", "exceptionDomainCount"}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, AppCapabilitiesJsonFailureTest, testing::ValuesIn(failureCases()),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(AppCapabilitiesJson, NotAnObjectFails)
{
    EXPECT_THROW(AppCapabilities::fromJson(QJsonValue(QJsonArray{})), DecodingError);
}

TEST(AppCapabilitiesEquality, ListOrderCounts)
{
    AppCapabilities a = fullValue();
    AppCapabilities b = a;
    EXPECT_EQ(a, b);
    b.appGroups = {"group.b", "group.a"};
    EXPECT_NE(a, b);
    // Starting again from a leaves one difference per check, so an earlier change can't hide a
    // field that the comparison ignores.
    b = a;
    b.transportSecurity.insecureDomains = {"b.example", "a.example"};
    EXPECT_NE(a, b);
    b = a;
    b.privacyPrompts[1].detail = std::nullopt;
    EXPECT_NE(a, b);
}

TEST(PrivacyPurpose, TextsAreTheCaseNamesInPurposeOrder)
{
    const QList<Purpose> all = allPrivacyPurposes();
    const QStringList texts{"camera", "microphone", "contacts", "photos", "location", "tracking"};
    // Stops here if a purpose was added without its text, since the loop indexes both lists by the
    // same position.
    ASSERT_EQ(all.size(), texts.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_EQ(privacyPurposeText(all.at(i)), texts.at(i));
        EXPECT_EQ(privacyPurposeFromText(texts.at(i)), all.at(i));
    }
    EXPECT_EQ(all.first(), Purpose::camera);
    EXPECT_EQ(all.last(), Purpose::tracking);
}

// Matching is exact, with no trimming or case folding. Unknown text gives nullopt, which fromJson
// must turn into an error for a prompt's purpose.
TEST(PrivacyPurpose, OtherTextsGiveNothing)
{
    for (const char *text : {"Camera", "calendar", "", " camera", "TRACKING"})
        EXPECT_EQ(privacyPurposeFromText(text), std::nullopt) << text;
}

} // namespace
