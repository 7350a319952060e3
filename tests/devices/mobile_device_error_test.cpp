/*
 * Checks how a numeric status of the device framework turns into the texts an error shows. One
 * parameterized test loads the fake library, plants a name and a text for a code and builds the
 * error from that code, so it follows the path from the framework's strings to description(),
 * userMessage() and what(). The other tests need no library: they construct the errors directly or
 * call the static friendlyMessage(), whose answer userMessage() prefers over the framework's text.
 */
#include "case_name.h"
#include "fake_mobile_device_scope.h"
#include "mobile_device.h"
#include "mobile_device_error.h"

#include <gtest/gtest.h>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// The path macro has to expand to a plain string literal, since QStringLiteral takes nothing else.
std::shared_ptr<const MobileDevice> fake()
{
    return MobileDevice::load(QStringLiteral(FAKE_MD_PATH));
}

// The name and the text can each be null or, as the table does for the text, empty. Both states
// have to end in the same output, so the table lists them as separate cases.
struct ErrorTextCase {
    std::string name;
    quint32 code;
    const char *frameworkName;  // nullptr: the framework knows none
    const char *frameworkText;  // nullptr: the framework has none
    QString description;
    QString userMessage;

    friend void PrintTo(const ErrorTextCase &c, std::ostream *os) { *os << c.name; }
};

class MobileDeviceErrorText : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(MobileDeviceErrorText, ComesFromTheFrameworkAndReleasesItsText)
{
    const auto &c = GetParam();
    FakeMobileDeviceScope scope;
    const auto md = fake();
    fakemd_set_error_info(c.code, c.frameworkName, c.frameworkText);
    // Counted after the planting, so whatever the fake allocated for its own strings is in the
    // baseline and only objects left behind by fromStatus() can change the number.
    const int64_t live = bc_live_objects();

    const auto error = MobileDeviceError::fromStatus(c.code, *md);

    // The error is still in scope here, so an equal count also shows that it keeps copies of the
    // texts and not the framework's own objects.
    EXPECT_EQ(bc_live_objects(), live);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.description().toStdString(), c.description.toStdString());
    EXPECT_EQ(error.userMessage().toStdString(), c.userMessage.toStdString());
    EXPECT_EQ(error.what(), c.description.toStdString());
}

// The description is the name, the code in parentheses and, when there is a text, a colon and that
// text. Without a name the hex code takes its place, so 0x5 gives "0x5 (0x5)". An empty text
// counts as none and leaves no dangling colon. The user message is the friendly one if the code
// has it, else the framework's text, else the same "name (code)" form: 0xe8000003 shows "It
// failed.", while 0xe8000095 hides "The user said no." behind its friendly sentence.
INSTANTIATE_TEST_SUITE_P(
    Cases, MobileDeviceErrorText,
    ::testing::Values(
        ErrorTextCase{"no name no text", 0xe8000001, nullptr, nullptr, "0xe8000001 (0xe8000001)",
                      "0xe8000001 (0xe8000001)"},
        ErrorTextCase{"small code has no leading zeros", 0x5, nullptr, nullptr, "0x5 (0x5)", "0x5 (0x5)"},
        ErrorTextCase{"name with empty text", 0xe8000002, "kAMDReadError", "", "kAMDReadError (0xe8000002)",
                      "kAMDReadError (0xe8000002)"},
        ErrorTextCase{"name without text", 0xe8000002, "kAMDReadError", nullptr, "kAMDReadError (0xe8000002)",
                      "kAMDReadError (0xe8000002)"},
        ErrorTextCase{"text without friendly message", 0xe8000003, "kAMDSomething", "It failed.",
                      "kAMDSomething (0xe8000003): It failed.", "It failed."},
        ErrorTextCase{"friendly code with text", 0xe8000095, "kAMDUserDeniedPairingError", "The user said no.",
                      "kAMDUserDeniedPairingError (0xe8000095): The user said no.",
                      "You tapped Don't Trust on the iPhone. Reconnect the cable to try again."},
        ErrorTextCase{"name decoded as UTF-8", 0xe8000004, "k\xc3\x84rger", nullptr, "k\u00c4rger (0xe8000004)",
                      "k\u00c4rger (0xe8000004)"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// 0xe800000c has no friendly message, so userMessage() falls through to the text given to the
// constructor.
TEST(MobileDeviceError, PairingTimeOutBuiltDirectlyShowsItsText)
{
    const MobileDeviceError error(0xe800000c, QStringLiteral("kAMDPairingTimedOut"),
                                  QStringLiteral("The iPhone did not answer the Trust prompt in time."));
    EXPECT_EQ(error.description(),
              "kAMDPairingTimedOut (0xe800000c): The iPhone did not answer the Trust prompt in time.");
    EXPECT_EQ(error.userMessage(), "The iPhone did not answer the Trust prompt in time.");
    EXPECT_EQ(error.typeName(), "MobileDeviceError");
}

// Both answers are asked for through the base class, because code that catches Error sees nothing
// else.
TEST(MobileDeviceUnavailable, DescribesItselfByItsReason)
{
    const MobileDeviceUnavailable error(QStringLiteral("MobileDevice.framework is missing AMDeviceConnect"));
    const Error &asError = error;
    EXPECT_EQ(asError.description(), "MobileDevice.framework is missing AMDeviceConnect");
    EXPECT_EQ(asError.typeName(), "MobileDeviceUnavailable");
}

struct FriendlyCase {
    quint32 code;
    QString message;

    // Prints the code in hex, the way the table below writes it, so that a failure can be matched
    // to its row.
    friend void PrintTo(const FriendlyCase &c, std::ostream *os) { *os << std::hex << "0x" << c.code; }
};

class FriendlyMessage : public ::testing::TestWithParam<FriendlyCase> {};

TEST_P(FriendlyMessage, MapsTheWellKnownCodes)
{
    EXPECT_EQ(MobileDevice::friendlyMessage(GetParam().code), GetParam().message);
}

const QString disconnected = QStringLiteral("The iPhone was disconnected. Reconnect it and refresh.");
const QString tapTrust =
    QStringLiteral("Tap Trust on your iPhone when it asks whether to trust this computer, then refresh.");
const QString managed = QStringLiteral("A management profile on the iPhone prohibits this.");
const QString unlock = QStringLiteral("Unlock your iPhone and try again.");

// The test name suffix is the bare hex code, such as e800000b. GoogleTest wants suffixes that are
// unique and made of letters, digits and underscores, so a code may be listed only once.
INSTANTIATE_TEST_SUITE_P(
    Codes, FriendlyMessage,
    ::testing::Values(
        FriendlyCase{0xe800000b, disconnected}, FriendlyCase{0xe800006b, disconnected},
        FriendlyCase{0xe8000084, disconnected}, FriendlyCase{0xe800001c, tapTrust},
        FriendlyCase{0xe8000025, tapTrust}, FriendlyCase{0xe800005c, tapTrust},
        FriendlyCase{0xe8000083, managed}, FriendlyCase{0xe800009a, managed}, FriendlyCase{0xe800009b, managed},
        FriendlyCase{0xe8000016, unlock}, FriendlyCase{0xe800001a, unlock}, FriendlyCase{0xe80000e2, unlock},
        FriendlyCase{0xe8000082, QStringLiteral("Pairing only works over USB. Connect the iPhone with a cable.")},
        FriendlyCase{0xe8000095,
                     QStringLiteral("You tapped Don\u0027t Trust on the iPhone. Reconnect the cable to try again.")},
        FriendlyCase{0xe8000096, QStringLiteral("Waiting for you to tap Trust on your iPhone\u2026")},
        FriendlyCase{0xe8000098, QStringLiteral("iOS does not allow removing this app.")},
        FriendlyCase{0xe8000081, QStringLiteral("Unlock your iPhone once after restarting it, then try again.")}),
    [](const auto &info) { return QString::number(info.param.code, 16).toStdString(); });

TEST(FriendlyMessage, OtherCodesHaveNone)
{
    // 0xe800000a and 0xe800000c surround the mapped 0xe800000b, and 0xe8000097 lies between two
    // mapped codes. 0x800000b differs from 0xe800000b only by the missing top digit, so the
    // look-up has to compare the whole value.
    for (quint32 code : {0u, 0xe800000cu, 0xe8000097u, 0xe800000au, 0x800000bu})
        EXPECT_EQ(MobileDevice::friendlyMessage(code), std::nullopt) << std::hex << code;
}

TEST(FriendlyMessage, OnlyTheTrustWaitEndsInAnEllipsisAndNoneUsesACurlyApostrophe)
{
    // The range includes both ends and covers every code of the mapping table above, the highest
    // of which is 0xe80000e2. A message added later for a code in this range is checked without
    // touching the test.
    for (quint32 code = 0xe8000000; code <= 0xe8000100; ++code) {
        const auto message = MobileDevice::friendlyMessage(code);
        if (!message)
            continue;
        // Comparing two booleans tests both directions at once: 0xe8000096 must have the ellipsis
        // and any other code with a message must not. Were 0xe8000096 to lose its message, the
        // loop would skip it, and the mapping test would be the one to fail.
        EXPECT_EQ(message->contains(QChar(0x2026)), code == 0xe8000096) << std::hex << code;
        EXPECT_FALSE(message->contains(QChar(0x2019))) << std::hex << code;
    }
}

} // namespace
