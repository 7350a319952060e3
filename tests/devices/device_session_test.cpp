/*
 * Runs withDeviceSession, deviceNoun and fetchIconState and checks what they return or throw; for
 * the two that talk to a device it also checks the order of their framework calls. These go
 * through a fake library that holds the devices, answers with scripted statuses and logs the calls
 * made. A session case scripts the fake, runs one session with a recording handler, sleep and
 * body, then compares the shortened log, the prompts, the sleeps and the outcome. The icon-state
 * tests set a reply or a failing step first, then fetch and read back what the fake received. The
 * noun cases need no fake.
 */
#include "case_name.h"
#include "device_session.h"
#include "fake_mobile_device_scope.h"
#include "md_values.h"
#include "mobile_device.h"
#include "mobile_device_error.h"
#include "plist_builder.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <variant>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// Answered by pair while the question on the device is still open. It leads to a one-second sleep
// and another pair call, whereas the other codes below end the session at once.
constexpr uint32_t pending = 0xe8000096;
constexpr uint32_t denied = 0xe8000095;
constexpr uint32_t disconnected = 0xe800000b;
constexpr uint32_t invalidHost = 0xe8000025;
constexpr uint32_t sessionInactive = 0xe800001c;

// The fakemd_ functions and the table loaded here have to reach the same library, since the tests
// set up state through the first and the code under test sees it through the second.
std::shared_ptr<const MobileDevice> fake()
{
    return MobileDevice::load(QStringLiteral(FAKE_MD_PATH));
}

// The ending is the single character U+2026. Three full stops would not compare equal.
QString prompt(const QString &noun)
{
    return QStringLiteral("Tap Trust on your ") + noun + QChar(0x2026);
}

// Cuts at the first bracket, so "body()" gives "body". Without a bracket find returns npos and
// substr keeps the whole entry.
std::string opName(const std::string &entry)
{
    return entry.substr(0, entry.find('('));
}

// The session's own framework calls in order, runs of one call written as
// "pair*60" so that the table stays readable.
std::vector<std::string> sessionOps(const std::vector<std::string> &log)
{
    // Calls not named here are dropped, so a case need not list them. "body" is no framework call:
    // the test puts that marker into the log itself.
    static const std::set<std::string> sessionCalls{"connect",      "isPaired",    "pair",      "validatePairing",
                                                    "startSession", "stopSession", "disconnect", "body"};
    std::vector<std::pair<std::string, int>> runs;
    for (const std::string &entry : log) {
        const std::string op = opName(entry);
        if (!sessionCalls.count(op))
            continue;
        // Merges neighbours only, and after the filter, so a dropped entry between two pair calls
        // does not split the run.
        if (!runs.empty() && runs.back().first == op)
            ++runs.back().second;
        else
            runs.emplace_back(op, 1);
    }
    std::vector<std::string> ops;
    for (const auto &[op, count] : runs)
        ops.push_back(count == 1 ? op : op + "*" + std::to_string(count));
    return ops;
}

// Builds a script for fakemd_script: repeated(pending, 59, {0}) is 59 pending answers and then one
// success, 60 entries in all.
std::vector<uint32_t> repeated(uint32_t status, size_t count, std::vector<uint32_t> then = {})
{
    // The round brackets choose the count-and-value constructor. Braces would be read as a list of
    // two elements.
    std::vector<uint32_t> statuses(count, status);
    statuses.insert(statuses.end(), then.begin(), then.end());
    return statuses;
}

// A type of its own, so that the test can tell an exception from the body apart from a
// MobileDeviceError raised by the session.
struct BodyFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Holds the three compared fields of a MobileDeviceError as a plain value, so that a whole outcome
// can be compared with one == and a mismatch is printed readably.
struct Thrown {
    quint32 code;
    QString name;
    QString text;
    bool operator==(const Thrown &) const = default;
    // gtest finds this by argument-dependent lookup. The stream is set back to decimal after the
    // code, so that later numbers are not printed in hex.
    friend void PrintTo(const Thrown &t, std::ostream *os)
    {
        *os << "MobileDeviceError(0x" << std::hex << t.code << std::dec << ", " << t.name.toStdString() << ", "
            << t.text.toStdString() << ")";
    }
};

// Without fields any two are equal, so the comparison comes down to which alternative the Outcome
// holds. The text of the exception is not checked.
struct BodyFailed {
    bool operator==(const BodyFailed &) const = default;
    friend void PrintTo(const BodyFailed &, std::ostream *os) { *os << "BodyFailure"; }
};

using Outcome = std::variant<QString, Thrown, BodyFailed>;

// The defaults describe a paired iPhone whose body succeeds, and a case names just what differs.
// Designated initialisers must follow the order of the fields, so moving a field can stop the
// table from compiling.
struct SessionCase {
    std::string name;
    int32_t paired = 1;
    // Statuses by the operation name that fakemd_script knows. The last status repeats, so
    // {pending} alone answers pending for as long as pair is called.
    std::map<std::string, std::vector<uint32_t>> scripts{};
    bool bodyThrows = false;
    QString model = QStringLiteral("iPhone15,2");
    std::vector<std::string> ops{};
    // The calls expected at the handler: the prompt text first, then nullopt once pairing has
    // ended, whether it succeeded or failed. It stays empty if the device was paired already.
    std::vector<std::optional<QString>> handlerCalls{};
    // The number of sleeps. The test also requires each of them to last 1.0 second.
    size_t sleeps = 0;
    Outcome outcome = QStringLiteral("body result");

    friend void PrintTo(const SessionCase &c, std::ostream *os) { *os << c.name; }
};

class DeviceSession : public ::testing::TestWithParam<SessionCase>
{
protected:
    // The members are built before this body runs, so the scope is already in place when the names
    // and texts are registered. An empty text is expected back as QString(), which Qt treats as
    // equal to an empty string.
    DeviceSession()
    {
        fakemd_set_error_info(denied, "kAMDUserDeniedPairingError", "The user denied the pairing request.");
        fakemd_set_error_info(disconnected, "kAMDMuxConnectError", "");
        fakemd_set_error_info(invalidHost, "kAMDInvalidHostIDError", "The host is not paired.");
        fakemd_set_error_info(sessionInactive, "kAMDSessionInactiveError", "");
    }

    // Declared first, so it is set up before the device is added and is destroyed last, after md
    // has been let go.
    FakeMobileDeviceScope scope;
    std::shared_ptr<const MobileDevice> md = fake();
    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
};

TEST_P(DeviceSession, FollowsTheSessionDiscipline)
{
    const SessionCase &c = GetParam();
    fakemd_set_paired(device, c.paired);
    // fakemd_script answers -1 for a name it does not know. The assert stops the case there, as
    // otherwise a misspelt operation would simply succeed and the case would test something else.
    for (const auto &[op, statuses] : c.scripts)
        ASSERT_EQ(fakemd_script(device, op.c_str(), statuses.data(), statuses.size()), 0) << op;

    std::vector<std::optional<QString>> handlerCalls;
    std::vector<double> sleeps;
    // Zero stands for a body that was not entered. That is unambiguous because connect is logged
    // before the body can run.
    size_t logAtBody = 0;
    const auto handler = [&handlerCalls](std::optional<QString> text) { handlerCalls.push_back(std::move(text)); };
    // Records the seconds instead of waiting, so the case with 60 sleeps takes no real time.
    const auto sleep = [&sleeps](double seconds) { sleeps.push_back(seconds); };
    const auto body = [&](DeviceRef ref) {
        EXPECT_EQ(ref.raw, device);
        // The log size on entry is the index for the marker: with four calls logged so far,
        // "body()" goes in at index 4, ahead of stopSession.
        logAtBody = FakeMobileDeviceScope::callLog().size();
        if (c.bodyThrows)
            throw BodyFailure("the lookup went wrong");
        return QStringLiteral("body result");
    };

    // The noun comes from the case's model through deviceNoun, so "iPad13,1" puts "iPad" into both
    // the prompt and the time-out text.
    const QString noun = deviceNoun(DeviceDescriptor{{}, {}, DeviceKind::usb, {}, c.model});
    Outcome outcome;
    try {
        // Just the two exception types below become outcomes. Another type would leave the test
        // body and be reported by gtest as a failure.
        outcome = withDeviceSession(md, DeviceRef{device}, noun, handler, body, sleep);
    } catch (const MobileDeviceError &error) {
        outcome = Thrown{error.code, error.name, error.text};
    } catch (const BodyFailure &) {
        outcome = BodyFailed{};
    }

    // Read after the session has ended, so that stopSession and disconnect are included.
    std::vector<std::string> log = FakeMobileDeviceScope::callLog();
    if (logAtBody > 0)
        log.insert(log.begin() + std::ptrdiff_t(logAtBody), "body()");
    EXPECT_EQ(sessionOps(log), c.ops);
    EXPECT_EQ(handlerCalls, c.handlerCalls);
    // Compares number and length together: 59 expects a vector of 59 entries, each 1.0.
    EXPECT_EQ(sleeps, std::vector<double>(c.sleeps, 1.0));
    EXPECT_EQ(outcome, c.outcome);
}

// The closing calls mirror the opening ones: stopSession undoes startSession, then disconnect
// undoes connect.
const std::vector<std::string> fullSession{"connect",      "isPaired", "validatePairing", "startSession",
                                           "body",         "stopSession", "disconnect"};
const std::vector<std::string> pairedSession{"connect", "isPaired",    "pair",       "validatePairing", "startSession",
                                             "body",    "stopSession", "disconnect"};

// An unscripted operation succeeds, so a case scripts just the step it is about. With 59 pending
// answers the 60th pair succeeds after 59 sleeps; with 60 the session also sleeps after the last
// one and then gives up. Once connect has succeeded, disconnect is expected on each failure, but
// stopSession only if startSession succeeded. gtest allows only letters, digits and underscores in
// case names, hence caseName for names with spaces and apostrophes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSession,
    ::testing::Values(
        SessionCase{.name = "already paired", .ops = fullSession},
        SessionCase{.name = "pairs on the first try",
                    .paired = 0,
                    .scripts = {{"pair", {0}}},
                    .ops = pairedSession,
                    .handlerCalls = {prompt("iPhone"), std::nullopt}},
        SessionCase{.name = "59 pending answers then paired",
                    .paired = 0,
                    .scripts = {{"pair", repeated(pending, 59, {0})}},
                    .ops = {"connect", "isPaired", "pair*60", "validatePairing", "startSession", "body",
                            "stopSession", "disconnect"},
                    .handlerCalls = {prompt("iPhone"), std::nullopt},
                    .sleeps = 59},
        SessionCase{.name = "60 pending answers time out on an iPad",
                    .paired = 0,
                    .scripts = {{"pair", {pending}}},
                    .model = QStringLiteral("iPad13,1"),
                    .ops = {"connect", "isPaired", "pair*60", "disconnect"},
                    .handlerCalls = {prompt("iPad"), std::nullopt},
                    .sleeps = 60,
                    .outcome = Thrown{0xe800000c, QStringLiteral("kAMDPairingTimedOut"),
                                      QStringLiteral("The iPad did not answer the Trust prompt in time.")}},
        SessionCase{.name = "the user taps Don't Trust",
                    .paired = 0,
                    .scripts = {{"pair", {denied}}},
                    .ops = {"connect", "isPaired", "pair", "disconnect"},
                    .handlerCalls = {prompt("iPhone"), std::nullopt},
                    .outcome = Thrown{denied, QStringLiteral("kAMDUserDeniedPairingError"),
                                      QStringLiteral("The user denied the pairing request.")}},
        SessionCase{.name = "Don't Trust after two pending answers",
                    .paired = 0,
                    .scripts = {{"pair", {pending, pending, denied}}},
                    .ops = {"connect", "isPaired", "pair*3", "disconnect"},
                    .handlerCalls = {prompt("iPhone"), std::nullopt},
                    .sleeps = 2,
                    .outcome = Thrown{denied, QStringLiteral("kAMDUserDeniedPairingError"),
                                      QStringLiteral("The user denied the pairing request.")}},
        SessionCase{.name = "connect fails",
                    .scripts = {{"connect", {disconnected}}},
                    .ops = {"connect"},
                    .outcome = Thrown{disconnected, QStringLiteral("kAMDMuxConnectError"), QString()}},
        SessionCase{.name = "validatePairing fails",
                    .scripts = {{"validatePairing", {invalidHost}}},
                    .ops = {"connect", "isPaired", "validatePairing", "disconnect"},
                    .outcome = Thrown{invalidHost, QStringLiteral("kAMDInvalidHostIDError"),
                                      QStringLiteral("The host is not paired.")}},
        SessionCase{.name = "validatePairing fails after pairing",
                    .paired = 0,
                    .scripts = {{"validatePairing", {invalidHost}}},
                    .ops = {"connect", "isPaired", "pair", "validatePairing", "disconnect"},
                    .handlerCalls = {prompt("iPhone"), std::nullopt},
                    .outcome = Thrown{invalidHost, QStringLiteral("kAMDInvalidHostIDError"),
                                      QStringLiteral("The host is not paired.")}},
        SessionCase{.name = "startSession fails",
                    .scripts = {{"startSession", {sessionInactive}}},
                    .ops = {"connect", "isPaired", "validatePairing", "startSession", "disconnect"},
                    .outcome = Thrown{sessionInactive, QStringLiteral("kAMDSessionInactiveError"), QString()}},
        SessionCase{.name = "the body throws its own error",
                    .bodyThrows = true,
                    .ops = fullSession,
                    .outcome = BodyFailed{}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// The device starts unpaired so that the session reaches the point where a handler would be told
// about the prompt. The unscripted pair succeeds at the first try, so the default sleep costs no
// time. The body returns an int here, which shows that the result type follows the body.
TEST(DeviceSessionDefaults, AnEmptyHandlerIsIgnored)
{
    FakeMobileDeviceScope scope;
    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
    fakemd_set_paired(device, 0);
    const auto body = [](DeviceRef) { return 7; };
    EXPECT_EQ(withDeviceSession(fake(), DeviceRef{device}, QStringLiteral("iPhone"), {}, body), 7);
}

struct NounCase {
    std::string name;
    DeviceDescriptor descriptor;
    QString expected;

    friend void PrintTo(const NounCase &c, std::ostream *os) { *os << c.name; }
};

class DeviceNoun : public ::testing::TestWithParam<NounCase> {};

TEST_P(DeviceNoun, FollowsTheModelOrASimulatorsName)
{
    EXPECT_EQ(deviceNoun(GetParam().descriptor), GetParam().expected);
}

// The identifier and system version are fixed, because the cases differ in name, kind and model
// alone.
DeviceDescriptor described(QString name, DeviceKind kind, QString model)
{
    return DeviceDescriptor{QStringLiteral("UDID"), std::move(name), kind, QStringLiteral("18.0"), std::move(model)};
}

// A USB device is judged by its model, even if its name says iPad or the model is empty. Both
// simulators carry the model "Simulator", so there the name decides. The match is case-sensitive
// and whatever does not match falls back to "iPhone", as "ipad13,1" shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceNoun,
    ::testing::Values(
        NounCase{"iPad model", described("Anna's device", DeviceKind::usb, "iPad13,1"), "iPad"},
        NounCase{"iPhone model", described("Anna's iPad", DeviceKind::usb, "iPhone15,2"), "iPhone"},
        NounCase{"USB device named like an iPad", described("iPad Air", DeviceKind::usb, ""), "iPhone"},
        NounCase{"simulator named iPad Air", described("iPad Air", DeviceKind::simulator, "Simulator"), "iPad"},
        NounCase{"simulator named iPhone 16", described("iPhone 16", DeviceKind::simulator, "Simulator"), "iPhone"},
        NounCase{"lower-case model", described("x", DeviceKind::usb, "ipad13,1"), "iPhone"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// The icon-state request, called as a session body would call it.
class IconState : public ::testing::Test
{
protected:
    // Must run before fetchIconState, which consumes the reply. The local reference ends with this
    // function.
    void setReply(const PlistValue &reply)
    {
        const OwnedValue value(valueFromPlist(reply));
        fakemd_set_icon_reply(device, value.get());
    }

    // Drops just the two error-text lookups, which a failing call can add, and keeps everything
    // else. An unexpected call therefore breaks the comparison, and repeats are not merged as in
    // sessionOps.
    static std::vector<std::string> ops()
    {
        std::vector<std::string> names;
        for (const std::string &entry : FakeMobileDeviceScope::callLog()) {
            const std::string op = opName(entry);
            if (op != "errorStringFn" && op != "copyErrorText")
                names.push_back(op);
        }
        return names;
    }

    FakeMobileDeviceScope scope;
    std::shared_ptr<const MobileDevice> md = fake();
    md_device_ref device = fakemd_add_device("00008110-AAA", 1);
};

TEST_F(IconState, SendsTheRequestWithATimeOutAndReadsTheLayout)
{
    // In the array form the first inner list is the dock and the following ones are the pages, so
    // the second list is page 1.
    setReply(pl::array({pl::array({pl::text("com.apple.mobilesafari")}),
                        pl::array({pl::text("com.example.notes")})}));

    const std::optional<HomeScreenLayout> layout = fetchIconState(DeviceRef{device}, *md);

    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->locations.value(QStringLiteral("com.apple.mobilesafari")).place,
              HomeScreenLocation::Place::dock);
    EXPECT_EQ(layout->locations.value(QStringLiteral("com.example.notes")).page, 1);
    EXPECT_EQ(FakeMobileDeviceScope::takeText(fakemd_last_service_name(device)), "com.apple.springboardservices");
    const OwnedValue sent(fakemd_last_sent_message(device));
    // The version is sent as the text "2". An integer 2 would not compare equal.
    EXPECT_EQ(plistFromValue(sent.get()),
              pl::dict({{"command", pl::text("getIconState")}, {"formatVersion", pl::text("2")}}));
    EXPECT_EQ(fakemd_last_send_format(device), 200u);
    // Milliseconds in force at the moment of sending: the ten-second limit has to be set on the
    // socket between connectionSocket and sendMessage.
    EXPECT_EQ(fakemd_rcvtimeo_at_send_ms(device), 10000);
    EXPECT_EQ(ops(), (std::vector<std::string>{"secureStartService", "connectionSocket", "sendMessage",
                                               "receiveMessage", "invalidateConnection"}));
}

// The service start reports success but hands out no connection. The result is an empty optional,
// not an exception, and no invalidateConnection follows as there is nothing to close.
TEST_F(IconState, AStartedServiceWithoutAConnectionGivesNoLayout)
{
    fakemd_set_null_connection(device, 1);
    EXPECT_EQ(fetchIconState(DeviceRef{device}, *md), std::nullopt);
    EXPECT_EQ(ops(), (std::vector<std::string>{"secureStartService"}));
}

TEST_F(IconState, ABadSocketStillSendsAndReceives)
{
    // The receive limit cannot be set on such a socket, yet the request must still go through. The
    // reply uses the dictionary form, where "buttonBar" holds the dock.
    fakemd_set_bad_socket(device, 1);
    setReply(pl::dict({{"buttonBar", pl::array({pl::text("com.apple.mobilesafari")})}}));
    const std::optional<HomeScreenLayout> layout = fetchIconState(DeviceRef{device}, *md);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->locations.contains(QStringLiteral("com.apple.mobilesafari")));
    EXPECT_EQ(ops(), (std::vector<std::string>{"secureStartService", "connectionSocket", "sendMessage",
                                               "receiveMessage", "invalidateConnection"}));
}

TEST_F(IconState, AReplyOfAnotherShapeGivesNoLayout)
{
    // An empty value, an error dictionary and a bare text all arrive with a successful status, so
    // they count as "no layout" and must not throw.
    for (const PlistValue &reply : {PlistValue(), pl::dict({{"error", pl::text("NotAllowed")}}), pl::text("busy")}) {
        setReply(reply);
        EXPECT_EQ(fetchIconState(DeviceRef{device}, *md), std::nullopt) << reply.typeName();
    }
}

struct IconFailureCase {
    std::string name;
    // The name used for scripting, which can differ from the logged one: "startService" here
    // appears as "secureStartService" in ops.
    std::string op;
    std::vector<std::string> ops;

    friend void PrintTo(const IconFailureCase &c, std::ostream *os) { *os << c.name; }
};

// IconState already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class IconStateFailure : public IconState, public ::testing::WithParamInterface<IconFailureCase> {};

TEST_P(IconStateFailure, ThrowsAfterClosingTheConnection)
{
    const uint32_t status = 0xe8000013;
    fakemd_set_error_info(status, "kAMDServiceConnectionError", nullptr);
    ASSERT_EQ(fakemd_script(device, GetParam().op.c_str(), &status, 1), 0);
    // A well-formed reply, so that the scripted status is the only reason for the fetch to fail.
    setReply(pl::array({pl::array({})}));

    try {
        fetchIconState(DeviceRef{device}, *md);
        // Reached only if the fetch returns normally. The failure is recorded without leaving the
        // test, so the calls are still compared below.
        ADD_FAILURE() << "nothing was thrown";
    } catch (const MobileDeviceError &error) {
        EXPECT_EQ(error.code, status);
        EXPECT_EQ(error.name, "kAMDServiceConnectionError");
    }
    EXPECT_EQ(ops(), GetParam().ops);
    // The scope checks that the connection was released exactly once.
}

// A failed start leaves no connection to invalidate. After a failed send the receive is skipped,
// but the connection is still closed.
INSTANTIATE_TEST_SUITE_P(
    Cases, IconStateFailure,
    ::testing::Values(IconFailureCase{"service start", "startService", {"secureStartService"}},
                      IconFailureCase{"send",
                                      "send",
                                      {"secureStartService", "connectionSocket", "sendMessage",
                                       "invalidateConnection"}},
                      IconFailureCase{"receive",
                                      "receive",
                                      {"secureStartService", "connectionSocket", "sendMessage", "receiveMessage",
                                       "invalidateConnection"}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

} // namespace
