/*
 * Checks how a command line becomes a CLICommand, or nothing when it is no command. One table
 * pairs the arguments after the program path with the expected command, and a single parameterised
 * test parses each row. A separate test covers a list without even a program path.
 */
#include "case_name.h"
#include "cli_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

using List = CLICommand::List;
using Delete = CLICommand::Delete;
using Dump = CLICommand::Dump;
using ListDevices = CLICommand::ListDevices;

struct ParseCase {
    std::string name;
    QStringList arguments; // after the program path
    // With nullopt the arguments must not be taken as a command at all.
    std::optional<CLICommand> expected;

    friend void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }
};

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, ReadsOnlyTheFirstArgumentAsTheCommand)
{
    const ParseCase &c = GetParam();
    // The program path is put in front here, so the rows start at the argument that names the
    // command.
    const std::optional<CLICommand> parsed = CLICommand::parse(QStringList{"/usr/bin/brindlecap"} + c.arguments);
    // Stops the test on a mismatch, because the comparison below dereferences both optionals.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (c.expected) {
        EXPECT_TRUE(*parsed == *c.expected) << "variant index " << parsed->value.index();
    }
}

// The --system flag is looked for from the device position onwards. In "--list --system X" it is
// therefore both the device and the flag, which gives List{"--system", true}, and X is ignored.
INSTANTIATE_TEST_SUITE_P(
    CLICommand, Parse,
    ::testing::Values(
        ParseCase{"only the program path", {}, std::nullopt},
        ParseCase{"list devices", {"--list-devices"}, CLICommand{ListDevices{}}},
        ParseCase{"list devices ignores the rest", {"--list-devices", "x", "y"}, CLICommand{ListDevices{}}},
        ParseCase{"list", {"--list", "D"}, CLICommand{List{"D", false}}},
        ParseCase{"list with system", {"--list", "D", "--system"}, CLICommand{List{"D", true}}},
        ParseCase{"system anywhere later", {"--list", "D", "x", "--system"}, CLICommand{List{"D", true}}},
        ParseCase{"system in the device position", {"--list", "--system", "X"}, CLICommand{List{"--system", true}}},
        ParseCase{"system compared exactly", {"--list", "D", "--System", "-system"}, CLICommand{List{"D", false}}},
        ParseCase{"list without a device", {"--list"}, std::nullopt},
        ParseCase{"delete", {"--delete", "D", "com.a", "extra"}, CLICommand{Delete{"D", "com.a"}}},
        ParseCase{"delete without a bundle ID", {"--delete", "D"}, std::nullopt},
        ParseCase{"dump", {"--dump", "D", "out.json"}, CLICommand{Dump{"D", "out.json"}}},
        ParseCase{"dump without a path", {"--dump", "D"}, std::nullopt},
        ParseCase{"options are case-sensitive", {"--LIST", "D"}, std::nullopt},
        ParseCase{"a command only in first place", {"D", "--list-devices"}, std::nullopt},
        ParseCase{"no prefix matching", {"--list-device"}, std::nullopt},
        ParseCase{"empty first argument", {"", "--list-devices"}, std::nullopt},
        ParseCase{"a toolkit option", {"-style", "fusion"}, std::nullopt}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// The list has no element at all here, so the parser must check the length before it reads an
// argument.
TEST(CLICommandParse, AnEmptyVectorIsNoCommand)
{
    EXPECT_EQ(CLICommand::parse({}), std::nullopt);
}

} // namespace
