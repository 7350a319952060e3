/*
 * Checks the text shown after a batch of apps has been deleted. Each row pairs a list of outcomes
 * with the exact message deleteFinishedMessage must return for it. Without a failure the message
 * is a single count; otherwise it gives both counts and one line per failure.
 */
#include "case_name.h"
#include "main_window_texts.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace brindlecap;
using brindlecap::test::caseName;

namespace {

DeleteOutcome deleted(const QString &name)
{
    // An empty optional in the last field marks success; the message code tells failures apart by
    // it.
    return DeleteOutcome{QStringLiteral("com.example.") + name.toLower(), name, std::nullopt};
}

DeleteOutcome failed(const QString &name, const QString &error)
{
    return DeleteOutcome{QStringLiteral("com.example.") + name.toLower(), name, error};
}

struct MessageCase {
    std::string name;
    QList<DeleteOutcome> outcomes;
    QString expected;
};

void PrintTo(const MessageCase &row, std::ostream *os)
{
    *os << row.name;
}

class DeleteFinishedMessage : public ::testing::TestWithParam<MessageCase>
{};

TEST_P(DeleteFinishedMessage, CountsOrListsTheFailures)
{
    EXPECT_EQ(deleteFinishedMessage(GetParam().outcomes), GetParam().expected);
}

// Rows with failures pin their order: Zed stays before Ant, unsorted. Ant's error is an empty
// string, yet it counts as a failure because the optional holds a value.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, DeleteFinishedMessage,
    ::testing::Values(
        MessageCase{"one", {deleted("Alpha")}, "Deleted 1 app."},
        MessageCase{"two", {deleted("Alpha"), deleted("Beta")}, "Deleted 2 apps."},
        MessageCase{"none", {}, "Deleted 0 apps."},
        MessageCase{"one of three failed",
                    {deleted("Alpha"), failed("Beta", "The device is locked."), deleted("Gamma")},
                    "Deleted 2, failed 1:\nBeta: The device is locked."},
        MessageCase{"failures in outcome order, texts as they are",
                    {failed("Zed", "%1 <b>gone</b>"), deleted("Alpha"), failed("Ant", "")},
                    "Deleted 1, failed 2:\nZed: %1 <b>gone</b>\nAnt: "},
        MessageCase{"all failed", {failed("Alpha", "No.")}, "Deleted 0, failed 1:\nAlpha: No."}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

} // namespace
