/*
 * Checks where AppLog::report sends a message: to the installed log writer at each level, and to
 * telemetry only for warnings and errors while sharing is on. The parameterized test runs each row
 * through a recording telemetry backend and a ScopedLogCapture, then compares both records. A
 * later fixture swaps Qt's message handler to see what the default writer emits. The writer and
 * the Qt handler are shared by the whole process, so tests put back what they replace.
 */
#include "app_log.h"
#include "capturing_log_writer.h"
#include "case_name.h"
#include "recording_telemetry.h"
#include "telemetry.h"

#include <QList>

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::CapturingLogWriter;
using brindlecap::test::RecordingTelemetryBackend;
using brindlecap::test::ScopedLogCapture;
using Level = AppLog::Level;

namespace {

// none passes a null sink to report and dormant a Telemetry constructed disabled. optedOut is
// constructed enabled and then switched off, so it covers a transition that dormant does not.
enum class SinkState { none, dormant, sharing, optedOut };

struct ReportCase {
    const char *name;
    Level level;
    LogMessage message;
    SinkState sink;
    // Backend calls expected after setup, in the recorder's text form: "sendLog 3" plus the text
    // for a warning, "sendLog 4" for an error.
    QStringList forwarded;
};

void PrintTo(const ReportCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppLogReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(AppLogReportTest, WritesAlwaysAndForwardsOnlyWhileEnabled)
{
    const auto &c = GetParam();
    auto backend = std::make_unique<RecordingTelemetryBackend>();
    // Taken before the move: afterwards backend is null, and the recorded calls can be reached
    // only through this pointer.
    RecordingTelemetryBackend *calls = backend.get();
    Telemetry telemetry(std::move(backend), c.sink == SinkState::sharing || c.sink == SinkState::optedOut);
    if (c.sink == SinkState::optedOut)
        telemetry.setEnabled(false);
    // Drops whatever construction and the opt-out recorded, so the comparison sees only what
    // report causes.
    calls->recorded.clear();

    ScopedLogCapture capture;
    AppLog::report(c.level, c.message, c.sink == SinkState::none ? nullptr : &telemetry);

    // One entry with its level unchanged is expected whatever the telemetry state.
    const QList<CapturingLogWriter::Entry> written{{c.level, text(c.message)}};
    EXPECT_EQ(capture.entries(), written);
    EXPECT_EQ(calls->calls(), c.forwarded);
}

// An info message forwards nothing even while sharing, so the level counts as well as the sink.
// Two different warnings both give 3 and two different errors both give 4: the number follows the
// level, not the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppLogReportTest,
    testing::Values(
        ReportCase{"info without sink", Level::info, LogMessage::deviceReadFailed, SinkState::none, {}},
        ReportCase{"info dormant", Level::info, LogMessage::deviceReadFailed, SinkState::dormant, {}},
        ReportCase{"info sharing", Level::info, LogMessage::deviceReadFailed, SinkState::sharing, {}},
        ReportCase{"warning without sink", Level::warning, LogMessage::deviceReadFailed, SinkState::none, {}},
        ReportCase{"warning dormant", Level::warning, LogMessage::deviceReadFailed, SinkState::dormant, {}},
        ReportCase{"warning opted out", Level::warning, LogMessage::appStoreLookupsFailed, SinkState::optedOut, {}},
        ReportCase{"warning sharing", Level::warning, LogMessage::appStoreLookupsFailed, SinkState::sharing,
                   {"sendLog 3 Some App Store lookups failed"}},
        ReportCase{"error without sink", Level::error, LogMessage::deletesFailed, SinkState::none, {}},
        ReportCase{"error dormant", Level::error, LogMessage::deletesFailed, SinkState::dormant, {}},
        ReportCase{"error sharing", Level::error, LogMessage::updateFailed, SinkState::sharing,
                   {"sendLog 4 An update failed"}},
        ReportCase{"device read error sharing", Level::error, LogMessage::deviceReadFailed, SinkState::sharing,
                   {"sendLog 4 Reading apps from a device failed"}},
        ReportCase{"deletes warning sharing", Level::warning, LogMessage::deletesFailed, SinkState::sharing,
                   {"sendLog 3 Some deletes failed"}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// ---- the default writer, seen through Qt's message handler ----

struct HandledMessage {
    QtMsgType type;
    QString category;
    QString text;
};

// At namespace scope because qInstallMessageHandler takes a plain function pointer, which cannot
// carry a capture.
QList<HandledMessage> handledMessages;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    handledMessages.append({type, QString::fromUtf8(context.category), text});
}

class DefaultLogWriterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        handledMessages.clear();
        m_previous = qInstallMessageHandler(&recordMessage);
    }
    void TearDown() override { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous = nullptr;
};

// A warning and an error share QtCriticalMsg, so the Qt type alone cannot tell them apart. The
// exact text comparisons also fail if the writer streams a QString with Qt's default quoting.
TEST_F(DefaultLogWriterTest, InfoAsInfoOthersAsCriticalWithoutQuotes)
{
    AppLog::report(Level::info, LogMessage::deviceReadFailed, nullptr);
    AppLog::report(Level::warning, LogMessage::appStoreLookupsFailed, nullptr);
    AppLog::report(Level::error, LogMessage::deletesFailed, nullptr);

    // Stops the test on a wrong count, since the indexing below needs three entries.
    ASSERT_EQ(handledMessages.size(), 3);
    const QString category = QStringLiteral("com.durmane.brindlecap.app");
    EXPECT_EQ(handledMessages[0].type, QtInfoMsg);
    EXPECT_EQ(handledMessages[0].text, QStringLiteral("Reading apps from a device failed"));
    EXPECT_EQ(handledMessages[1].type, QtCriticalMsg);
    EXPECT_EQ(handledMessages[1].text, QStringLiteral("Some App Store lookups failed"));
    EXPECT_EQ(handledMessages[2].type, QtCriticalMsg);
    EXPECT_EQ(handledMessages[2].text, QStringLiteral("Some deletes failed"));
    for (const auto &message : handledMessages)
        EXPECT_EQ(message.category, category);
}

TEST_F(DefaultLogWriterTest, NullWriterRestoresTheDefault)
{
    // Kept in a shared_ptr here as well, so its entries can still be read after the writer has
    // been replaced.
    auto captured = std::make_shared<CapturingLogWriter>();
    AppLog::setWriter(captured);
    AppLog::setWriter(nullptr);
    AppLog::report(Level::warning, LogMessage::updateFailed, nullptr);
    EXPECT_TRUE(captured->entries.isEmpty());
    ASSERT_EQ(handledMessages.size(), 1);
    EXPECT_EQ(handledMessages[0].text, QStringLiteral("An update failed"));
}

// The inner capture takes over for its block, and its destructor hands back to outer, not to the
// default writer. So outer holds the error alone.
TEST(ScopedLogCapture, RestoresThePreviousWriter)
{
    ScopedLogCapture outer;
    {
        ScopedLogCapture inner;
        AppLog::report(Level::info, LogMessage::deletesFailed, nullptr);
        EXPECT_EQ(inner.entries().size(), 1);
    }
    AppLog::report(Level::error, LogMessage::updateFailed, nullptr);
    const QList<CapturingLogWriter::Entry> expected{{Level::error, QStringLiteral("An update failed")}};
    EXPECT_EQ(outer.entries(), expected);
}

} // namespace
