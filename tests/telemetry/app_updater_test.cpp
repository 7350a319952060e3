/*
 * Drives AppUpdater with a fake backend to pin down how it mirrors state, forwards checks, relays
 * results and hands aborts to the error reporter. Can-check values arrive through the event loop,
 * so tests spin or flush before reading them, while results and aborts are passed on inside the
 * backend's emit. The automatic flag is read from the backend once and written back on each
 * assignment. Reporter tests pair a recording telemetry backend with a log capture, because a
 * reported abort leaves a log line in any telemetry state but telemetry calls only when enabled.
 */
#include "app_updater.h"
#include "capturing_log_writer.h"
#include "case_name.h"
#include "fake_updater_backend.h"
#include "recording_telemetry.h"
#include "spin_until.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::CapturingLogWriter;
using brindlecap::test::FakeUpdaterBackend;
using brindlecap::test::RecordingTelemetryBackend;
using brindlecap::test::ScopedLogCapture;

namespace {

// Telemetry provider for tests that do not look at reporting. AppUpdater takes a function instead
// of a pointer, and a null result means there is no sink.
Telemetry *noTelemetry()
{
    return nullptr;
}

// Each spy entry holds the arguments of one emission. Turning them into one list lets a single
// comparison check values, count and order.
QList<bool> boolsOf(const QSignalSpy &spy)
{
    QList<bool> values;
    for (const QList<QVariant> &arguments : spy)
        values << arguments.at(0).toBool();
    return values;
}

// ---- mirroring and the automatic flag ----

TEST(AppUpdater, StartsTheBackendOnceReadsTheFlagOnceAndMirrorsCanCheckLater)
{
    auto backend = std::make_unique<FakeUpdaterBackend>();
    FakeUpdaterBackend *fake = backend.get();
    // Set before the updater is built, because its constructor already starts the backend and
    // reads the flag.
    fake->automatic = true;
    fake->canCheckOnStart = true;

    AppUpdater updater(std::move(backend), &noTelemetry);
    // Attached after construction, yet it still sees the first value, which waits in the queue
    // until the event loop runs.
    QSignalSpy canCheck(&updater, &AppUpdater::canCheckForUpdatesChanged);

    EXPECT_EQ(fake->calls.count(QStringLiteral("start")), 1);
    EXPECT_EQ(fake->calls.count(QStringLiteral("automaticallyChecksForUpdates")), 1);
    // The flag read must come after start, so start has to be the first recorded call.
    EXPECT_EQ(fake->calls.first(), QStringLiteral("start"));
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    EXPECT_FALSE(updater.canCheckForUpdates()) << "false until the first value is delivered";

    ASSERT_TRUE(test::spinUntil([&] { return updater.canCheckForUpdates(); }));
    EXPECT_EQ(boolsOf(canCheck), QList<bool>({true}));

    // From true, the values sent are false, false, true, true, false. Dropping each one equal to
    // its predecessor leaves false, true, false, which with the first true makes four
    // notifications.
    fake->changeCanCheck(false);
    EXPECT_TRUE(updater.canCheckForUpdates()) << "delivered through the event loop";
    fake->changeCanCheck(false);
    fake->changeCanCheck(true);
    fake->changeCanCheck(true);
    fake->changeCanCheck(false);
    ASSERT_TRUE(test::spinUntil([&] { return canCheck.size() == 4; }));
    // A fifth notification could still be queued when the size reaches four; the flush lets it
    // arrive before the lists are compared.
    test::flushQueuedEvents();
    EXPECT_EQ(boolsOf(canCheck), QList<bool>({true, false, true, false})) << "repeated values notify nothing";
    EXPECT_FALSE(updater.canCheckForUpdates());
    // Counted again to show that later changes neither restart the backend nor reread the flag.
    EXPECT_EQ(fake->calls.count(QStringLiteral("start")), 1);
    EXPECT_EQ(fake->calls.count(QStringLiteral("automaticallyChecksForUpdates")), 1);
}

// The mirror begins as false, and the fake with its default settings delivers nothing that
// differs, so even a full flush must not notify.
TEST(AppUpdater, ABackendThatCannotCheckLeavesTheMirrorFalseWithoutNotifying)
{
    auto backend = std::make_unique<FakeUpdaterBackend>();
    AppUpdater updater(std::move(backend), &noTelemetry);
    QSignalSpy canCheck(&updater, &AppUpdater::canCheckForUpdatesChanged);
    test::flushQueuedEvents();
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_TRUE(canCheck.isEmpty());
}

TEST(AppUpdater, DestroyedBeforeDeliveryDropsTheQueuedValues)
{
    auto backend = std::make_unique<FakeUpdaterBackend>();
    FakeUpdaterBackend *fake = backend.get();
    fake->canCheck = true;
    auto updater = std::make_unique<AppUpdater>(std::move(backend), &noTelemetry);
    fake->changeCanCheck(false);
    fake->changeCanCheck(true);
    // Destroys the backend along with the updater, so fake must not be used from here on. The two
    // values sent above are still queued at this point.
    updater.reset();
    test::flushQueuedEvents();
    // There is no value to compare: the test passes when the flush delivers nothing to the
    // destroyed updater and so does not crash.
    SUCCEED();
}

struct AssignmentCase {
    const char *name;
    bool initial;
    // Must not be empty, because the test reads its last element.
    QList<bool> assigned;
    // The assigned values that differ from the one before them, with initial standing before the
    // first.
    QList<bool> notified;
};

void PrintTo(const AssignmentCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppUpdaterAssignmentTest : public testing::TestWithParam<AssignmentCase> {};

TEST_P(AppUpdaterAssignmentTest, WritesTheBackendEveryTimeAndNotifiesOnlyOnChange)
{
    const auto &c = GetParam();
    auto backend = std::make_unique<FakeUpdaterBackend>();
    FakeUpdaterBackend *fake = backend.get();
    // Has to be set before construction, since the updater takes its starting value there and
    // compares later assignments with it.
    fake->automatic = c.initial;
    AppUpdater updater(std::move(backend), &noTelemetry);
    QSignalSpy notified(&updater, &AppUpdater::automaticallyChecksForUpdatesChanged);

    for (bool on : c.assigned)
        updater.setAutomaticallyChecksForUpdates(on);

    EXPECT_EQ(boolsOf(notified), c.notified);
    // The backend receives repeats too. In the "sequence" row, starting from false, five
    // assignments give five writes but only three notifications: true, false, true.
    EXPECT_EQ(fake->flagWrites, c.assigned);
    EXPECT_EQ(updater.automaticallyChecksForUpdates(), c.assigned.last());
}

INSTANTIATE_TEST_SUITE_P(Cases, AppUpdaterAssignmentTest,
                         testing::Values(AssignmentCase{"off, same", false, {false}, {}},
                                         AssignmentCase{"off, new", false, {true}, {true}},
                                         AssignmentCase{"on, same", true, {true}, {}},
                                         AssignmentCase{"on, new", true, {false}, {false}},
                                         AssignmentCase{"sequence", false, {true, true, false, false, true},
                                                        {true, false, true}}),
                         [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(AppUpdater, ForwardsChecksAndPassesResultsOn)
{
    auto backend = std::make_unique<FakeUpdaterBackend>();
    FakeUpdaterBackend *fake = backend.get();
    AppUpdater updater(std::move(backend), &noTelemetry);
    QSignalSpy found(&updater, &AppUpdater::updateFound);
    QSignalSpy upToDate(&updater, &AppUpdater::upToDate);

    updater.checkForUpdates();
    EXPECT_EQ(fake->calls.last(), QStringLiteral("checkForUpdates"));

    // Emitted straight from the fake. The spies are checked with no event loop in between, so the
    // updater must relay both results before emit returns.
    emit fake->updateFound(QStringLiteral("2.0"), QUrl(QStringLiteral("https://x.example/2.0")));
    emit fake->upToDate();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().at(0).toString(), QStringLiteral("2.0"));
    EXPECT_EQ(found.first().at(1).toUrl(), QUrl(QStringLiteral("https://x.example/2.0")));
    EXPECT_EQ(upToDate.size(), 1);
}

// Needs to be the first use of createShared in the process, because it begins by expecting null.
// The instance stays in place afterwards, and a later createShared call gets this same one.
TEST(AppUpdater, SharedIsMadeOnceAndKept)
{
    EXPECT_EQ(AppUpdater::shared(), nullptr);
    AppUpdater &first = AppUpdater::createShared(std::make_unique<FakeUpdaterBackend>());
    EXPECT_EQ(AppUpdater::shared(), &first);

    auto second = std::make_unique<FakeUpdaterBackend>();
    // A QPointer turns null when its object is destroyed, which shows that the rejected backend is
    // already gone when createShared returns.
    QPointer<FakeUpdaterBackend> discarded = second.get();
    EXPECT_EQ(&AppUpdater::createShared(std::move(second)), &first);
    EXPECT_TRUE(discarded.isNull()) << "the second backend is neither started nor kept";
    EXPECT_EQ(AppUpdater::shared(), &first);
}

// ---- the error reporter ----

enum class TelemetryState { absent, dormant, enabled };

struct ReporterCase {
    const char *name;
    QString domain;
    qint64 code;
    // absent makes the provider return null, dormant gives a Telemetry constructed disabled, and
    // enabled gives one that sends.
    TelemetryState telemetry;
    bool reported; // an exception event (only while enabled) and the log line
};

void PrintTo(const ReporterCase &c, std::ostream *os)
{
    *os << c.name;
}

class UpdaterErrorReporterTest : public testing::TestWithParam<ReporterCase> {};

// The comparison with this domain is case-sensitive: the row that spells it in lower case counts
// as a foreign domain and is reported.
const QString own = UpdaterBackend::errorDomain;

TEST_P(UpdaterErrorReporterTest, ReportsAndLogsEverySignificantAbort)
{
    const auto &c = GetParam();
    auto backend = std::make_unique<RecordingTelemetryBackend>();
    RecordingTelemetryBackend *calls = backend.get();
    Telemetry telemetry(std::move(backend), c.telemetry == TelemetryState::enabled);
    calls->recorded.clear();
    ScopedLogCapture log;

    // The reporter gets its sink by calling this function, so the same code path meets a null, a
    // dormant and an enabled sink.
    UpdaterErrorReporter reporter(
        [&]() -> Telemetry * { return c.telemetry == TelemetryState::absent ? nullptr : &telemetry; });
    // The description holds a file path, while the expected calls are built from domain and code
    // alone. If any of this text reached telemetry, the comparison would fail.
    reporter.updaterDidAbort(PlatformError(c.domain, c.code, QStringLiteral("Feed at /home/alice/feed failed")));

    QStringList expectedCalls;
    QList<CapturingLogWriter::Entry> expectedLines;
    if (c.reported) {
        expectedLines = {{AppLog::Level::error, QStringLiteral("An update failed")}};
        if (c.telemetry == TelemetryState::enabled) {
            // For the own domain and code 2001 this gives "update: BrindlecapUpdater 2001".
            const QString description = QStringLiteral("update: ") + c.domain + u' ' + QString::number(c.code);
            // The exception must come before the log call, as the lists are compared in order. The
            // multi-argument arg fills all markers in one pass, so a percent sign inside a value
            // is not taken for another marker.
            expectedCalls = {QStringLiteral("sendException %1 %2 \"%3\" {\"context\":\"update\"}")
                                 .arg(c.domain, QString::number(c.code), description),
                             QStringLiteral("sendLog 4 An update failed")};
        }
    }
    EXPECT_EQ(calls->calls(), expectedCalls);
    EXPECT_EQ(log.entries(), expectedLines);
}

// Codes 1001 and 4007 are passed over only in the updater's own domain; under another domain the
// same numbers are reported. 2001 and 2002 are reported even in the own domain. Reported rows with
// absent or dormant telemetry still expect the log line, so logging does not depend on the sink.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterErrorReporterTest,
    testing::Values(ReporterCase{"own 1001 absent", own, 1001, TelemetryState::absent, false},
                    ReporterCase{"own 1001 dormant", own, 1001, TelemetryState::dormant, false},
                    ReporterCase{"own 1001 enabled", own, 1001, TelemetryState::enabled, false},
                    ReporterCase{"own 4007 absent", own, 4007, TelemetryState::absent, false},
                    ReporterCase{"own 4007 dormant", own, 4007, TelemetryState::dormant, false},
                    ReporterCase{"own 4007 enabled", own, 4007, TelemetryState::enabled, false},
                    ReporterCase{"own 2001 absent", own, 2001, TelemetryState::absent, true},
                    ReporterCase{"own 2001 dormant", own, 2001, TelemetryState::dormant, true},
                    ReporterCase{"own 2001 enabled", own, 2001, TelemetryState::enabled, true},
                    ReporterCase{"own 2002 enabled", own, 2002, TelemetryState::enabled, true},
                    ReporterCase{"other 1001 absent", "OtherDomain", 1001, TelemetryState::absent, true},
                    ReporterCase{"other 1001 enabled", "OtherDomain", 1001, TelemetryState::enabled, true},
                    ReporterCase{"other 4007 dormant", "OtherDomain", 4007, TelemetryState::dormant, true},
                    ReporterCase{"own name in other case", "brindlecapupdater", 1001, TelemetryState::enabled, true},
                    ReporterCase{"negative code", "OtherDomain", -1, TelemetryState::enabled, true}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// Nothing runs the event loop between the emit and the checks, so the abort has to be handled
// before emit returns. A queued connection would leave both records empty here.
TEST(AppUpdater, AnAbortIsReportedInsideTheBackendsCallback)
{
    auto telemetryBackend = std::make_unique<RecordingTelemetryBackend>();
    RecordingTelemetryBackend *calls = telemetryBackend.get();
    Telemetry telemetry(std::move(telemetryBackend), true);
    calls->recorded.clear();
    ScopedLogCapture log;

    auto backend = std::make_unique<FakeUpdaterBackend>();
    FakeUpdaterBackend *fake = backend.get();
    // The lambda refers to telemetry, which is declared earlier and therefore destroyed after the
    // updater.
    AppUpdater updater(std::move(backend), [&] { return &telemetry; });
    emit fake->updateAborted(PlatformError(own, UpdaterBackend::feedUnreachable, QStringLiteral("x")));

    EXPECT_EQ(calls->calls(), QStringList({R"(sendException BrindlecapUpdater 2001 "update: BrindlecapUpdater 2001" {"context":"update"})",
                                           "sendLog 4 An update failed"}));
    EXPECT_EQ(log.entries().size(), 1);
}

} // namespace
