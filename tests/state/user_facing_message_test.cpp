/*
 * Checks which text userFacingMessage gives for an exception, with one table row for each kind of
 * error it tells apart.
 */
#include "case_name.h"
#include "mobile_device_error.h"
#include "process_runner.h"
#include "qt_print.h"
#include "user_facing_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

struct MessageCase {
    std::string name;
    // A factory rather than a ready exception, so the error is made when the test runs and not
    // while the table is being registered.
    std::function<std::exception_ptr()> error;
    QString message;
};

// Failures name the row, not its bytes.
void PrintTo(const MessageCase &c, std::ostream *os)
{
    *os << c.name;
}

class UserFacingMessage : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P(UserFacingMessage, FollowsTheErrorsKind)
{
    EXPECT_EQ(userFacingMessage(GetParam().error()), GetParam().message);
}

// The first two rows differ in their code: 0xe8000098 has a fixed sentence that replaces "Nope.",
// while 0xe8001234 has none and shows its own text. The thrown int is no std::exception and
// carries no text, so it ends as "Unknown error".
INSTANTIATE_TEST_SUITE_P(
    Errors, UserFacingMessage,
    ::testing::Values(
        MessageCase{"device error with a fixed message",
                    [] { return std::make_exception_ptr(MobileDeviceError(0xe8000098, "kAMDNotRemovable", "Nope.")); },
                    "iOS does not allow removing this app."},
        MessageCase{"device error with only its text",
                    [] { return std::make_exception_ptr(MobileDeviceError(0xe8001234, "kAMDOdd", "Odd thing.")); },
                    "Odd thing."},
        MessageCase{"another error of ours",
                    [] { return std::make_exception_ptr(ProcessRunner::Failure("/usr/bin/du -sk /x", 1, "denied")); },
                    "/usr/bin/du -sk /x failed (1): denied"},
        MessageCase{"standard exception in UTF-8",
                    [] { return std::make_exception_ptr(std::runtime_error("Caf\xc3\xa9 closed")); },
                    QStringLiteral("Caf\u00e9 closed")},
        MessageCase{"anything else", [] { return std::make_exception_ptr(42); }, "Unknown error"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

} // namespace
