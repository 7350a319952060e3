/*
 * Runs FeedUpdaterBackend against a loopback HTTP server and checks what it requests, which
 * signals follow from each answer, and how the automatic flag is stored and obeyed. The FeedTest
 * fixture supplies the settings file, the server and a network manager that records requests,
 * while Heard turns the backend's signals into lists to compare. Answers are queued before start,
 * because with the flag on a check begins unasked. A single check moves can-check through true,
 * false, true, so tests of one check spin until three values have come. The last test puts the
 * backend under AppUpdater, with telemetry and a log capture.
 */
#include "app_updater.h"
#include "capturing_log_writer.h"
#include "case_name.h"
#include "feed_updater_backend.h"
#include "loopback_http_server.h"
#include "recording_network_access_manager.h"
#include "recording_telemetry.h"
#include "spin_until.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::LoopbackHttpServer;
using brindlecap::test::RecordingNetworkAccessManager;
using brindlecap::test::RecordingTelemetryBackend;
using brindlecap::test::ScopedLogCapture;
using namespace std::chrono_literals;

namespace {

// Joins the pieces without JSON escaping, so neither argument may contain a quote or a backslash.
QByteArray feed(const char *version, const char *releasePage = "https://brindlecap.example/releases/1.5")
{
    return QByteArray(R"({"version": ")") + version + R"(", "releasePage": ")" + releasePage + R"("})";
}

// What a backend told its listeners, one line per signal, in order.
struct Heard {
    // Must be created before the backend starts, or the first can-check value is missed and a wait
    // for three values never ends. The lambdas hold this object's address, so it must stay where
    // it is, and the backend must not emit once it is gone.
    explicit Heard(UpdaterBackend &backend)
    {
        QObject::connect(&backend, &UpdaterBackend::canCheckForUpdatesChanged,
                         [this](bool value) { canCheck << value; });
        QObject::connect(&backend, &UpdaterBackend::updateAborted, [this](const PlatformError &error) {
            outcomes << QStringLiteral("aborted %1 %2 %3").arg(error.domain()).arg(error.code()).arg(error.description());
        });
        QObject::connect(&backend, &UpdaterBackend::updateFound, [this](const QString &version, const QUrl &page) {
            outcomes << QStringLiteral("found ") + version + u' ' + page.toString();
        });
        QObject::connect(&backend, &UpdaterBackend::upToDate, [this] { outcomes << QStringLiteral("upToDate"); });
        QObject::connect(&backend, &UpdaterBackend::checkFailed, [this](const PlatformError &error) {
            outcomes << QStringLiteral("checkFailed %1").arg(error.code());
        });
    }

    QList<bool> canCheck;
    // The four result signals share one list, so a comparison also checks their order among each
    // other.
    QStringList outcomes;
};

class FeedTest : public testing::Test
{
protected:
    QString settingsPath() const { return folder.filePath(QStringLiteral("settings.ini")); }

    // The limits are long enough that no loaded machine reaches them while
    // the server answers; only a test of a silent or trickling server
    // passes shorter ones.
    std::unique_ptr<FeedUpdaterBackend> backendFor(std::optional<QString> feedURL, QString installed = "1.4.2",
                                                   std::chrono::milliseconds interval = 24h, ReplyLimits limits = {})
    {
        // settings and network belong to the fixture and outlive the backend, which is a local of
        // the test body. The default interval of 24 hours keeps repeated checks out of tests that
        // do not ask for them.
        return std::make_unique<FeedUpdaterBackend>(std::move(feedURL), std::move(installed), settings, &network,
                                                    limits, interval);
    }

    std::unique_ptr<FeedUpdaterBackend> backend()
    {
        return backendFor(server.url(QStringLiteral("/feed")).toString());
    }

    // Declared before settings, which takes its path from this folder. Members are destroyed in
    // reverse order, so the folder still exists when QSettings writes for the last time.
    QTemporaryDir folder;
    QSettings settings{settingsPath(), QSettings::IniFormat};
    LoopbackHttpServer server;
    RecordingNetworkAccessManager network;
};

const QString unreachable = QStringLiteral("aborted BrindlecapUpdater 2001 The update feed could not be reached.");
const QString malformed = QStringLiteral("aborted BrindlecapUpdater 2002 The update feed could not be read.");
// Sent as an abort although nothing failed. On request it is followed by upToDate, not by
// checkFailed.
const QString noneNewer = QStringLiteral("aborted BrindlecapUpdater 1001 No newer version is available.");
// Only a check the user asked for says that it failed.
const QStringList unreachableOnRequest{unreachable, QStringLiteral("checkFailed 2001")};
// The abort comes first, then the failure notice. Automatic rows list the abort alone.
const QStringList malformedOnRequest{malformed, QStringLiteral("checkFailed 2002")};

// ---- one check against the loopback server ----

struct AnswerCase {
    const char *name;
    LoopbackHttpServer::Answer answer;
    bool automatic; // started with the flag on instead of a check on request
    QStringList outcomes;
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

// Uses WithParamInterface because FeedTest already derives from testing::Test, and TestWithParam
// would add a second copy of that base.
class FeedAnswerTest : public FeedTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(FeedAnswerTest, OneGetOfTheFeedGivesTheseSignals)
{
    const auto &c = GetParam();
    server.enqueue(c.answer);
    // Stored before the backend is built and started, as it decides whether start begins a check
    // by itself.
    settings.setValue(FeedUpdaterBackend::automaticChecksKey, c.automatic);
    // Short only for the silent and the trickling server, yet long enough
    // for the request to reach it on a loaded machine.
    ReplyLimits limits;
    // A silent server sends no bytes at all, so the idle limit is enough to end the wait.
    if (c.answer.silent)
        limits.idleTimeout = 2s;
    // A trickling server keeps sending small pieces, so the connection never idles, and only a
    // limit on the whole reply can end it.
    if (c.answer.trickleInterval.count() > 0)
        limits.deadline = 2s;
    auto updater = backendFor(server.url(QStringLiteral("/feed")).toString(), QStringLiteral("1.4.2"), 24h, limits);
    Heard heard(*updater);

    updater->start();
    if (!c.automatic)
        updater->checkForUpdates();
    // The values are true from start, false while the request runs and true once it is over. The
    // flush that follows lets a late extra signal show up before the lists are compared.
    ASSERT_TRUE(test::spinUntil([&] { return heard.canCheck.size() == 3; }));
    test::flushQueuedEvents();

    EXPECT_EQ(heard.canCheck, QList<bool>({true, false, true}));
    EXPECT_TRUE(updater->canCheckForUpdates());
    EXPECT_EQ(heard.outcomes, c.outcomes);
    ASSERT_EQ(network.records.size(), 1) << "one GET, and the release page is never fetched";
    EXPECT_EQ(network.records.first().operation, QNetworkAccessManager::GetOperation);
    EXPECT_EQ(network.records.first().request.rawHeader("Accept"), "application/json");
    // The idle limit is handed to Qt as the request's transfer timeout, in milliseconds, which
    // runs out when no bytes move.
    EXPECT_EQ(network.records.first().request.transferTimeout(), limits.idleTimeout.count());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target, "/feed");
    // Qt sends the header whatever is asked; only the neutral value is ours.
    EXPECT_EQ(server.requests().first().headerValues("Accept-Language"), QList<QByteArray>{"*"})
        << server.requests().first().head.toStdString();
}

using Answer = LoopbackHttpServer::Answer;
// The result of feed("1.5") with its default release page, against the installed 1.4.2.
const QString found15 = QStringLiteral("found 1.5 https://brindlecap.example/releases/1.5");

INSTANTIATE_TEST_SUITE_P(
    Cases, FeedAnswerTest,
    testing::Values(
        AnswerCase{"newer", Answer(200, feed("1.5")), false, {found15}},
        AnswerCase{"newer automatic", Answer(200, feed("1.5")), true, {found15}},
        AnswerCase{"newer by number not text", Answer(200, feed("1.4.10")), false,
                   {"found 1.4.10 https://brindlecap.example/releases/1.5"}},
        AnswerCase{"equal", Answer(200, feed("1.4.2")), false, {noneNewer, "upToDate"}},
        AnswerCase{"equal with trailing zero", Answer(200, feed("1.4.2.0")), false, {noneNewer, "upToDate"}},
        AnswerCase{"equal automatic", Answer(200, feed("1.4.2")), true, {noneNewer}},
        AnswerCase{"older", Answer(200, feed("1.3.9")), false, {noneNewer, "upToDate"}},
        AnswerCase{"500", Answer(500, feed("1.5")), false, unreachableOnRequest},
        AnswerCase{"404", Answer(404, feed("1.5")), false, unreachableOnRequest},
        AnswerCase{"500 automatic", Answer(500, feed("1.5")), true, {unreachable}},
        AnswerCase{"204 without a body", Answer(204), false, unreachableOnRequest},
        AnswerCase{"silent server", Answer::silence(), false, unreachableOnRequest},
        AnswerCase{"an endless body", Answer::endless("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"), false,
                   unreachableOnRequest},
        AnswerCase{"a promised length past the cap",
                   Answer::raw("HTTP/1.1 200 OK\r\nContent-Length: 8388609\r\nConnection: close\r\n\r\n", true),
                   false, unreachableOnRequest},
        AnswerCase{"a trickle that never idles",
                   Answer::trickle("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n", 5ms),
                   true, {unreachable}},
        AnswerCase{"broken JSON", Answer(200, R"({"version": "1.5", )"), false, malformedOnRequest},
        AnswerCase{"not an object", Answer(200, R"(["1.5"])"), false, malformedOnRequest},
        AnswerCase{"not an object automatic", Answer(200, R"(["1.5"])"), true, {malformed}},
        AnswerCase{"no version", Answer(200, R"({"releasePage": "https://brindlecap.example/r"})"), false,
                   malformedOnRequest},
        AnswerCase{"version a number", Answer(200, R"({"version": 2, "releasePage": "https://b.example/r"})"),
                   false, malformedOnRequest},
        AnswerCase{"version not a version", Answer(200, feed("latest")), false, malformedOnRequest},
        AnswerCase{"no release page", Answer(200, R"({"version": "1.5"})"), false, malformedOnRequest},
        AnswerCase{"http release page", Answer(200, feed("1.5", "http://x.example")), false, malformedOnRequest},
        AnswerCase{"script release page", Answer(200, feed("1.5", "javascript:alert(1)")), false, malformedOnRequest},
        AnswerCase{"release page without host", Answer(200, feed("1.5", "https:///r")), false, malformedOnRequest},
        AnswerCase{"extra key",
                   Answer(200, R"({"version": "1.5", "notes": "x", "releasePage": "https://brindlecap.example/releases/1.5"})"),
                   false, {found15}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST_F(FeedTest, ACheckWhileOneRunsIsIgnored)
{
    server.enqueue(Answer(200, feed("1.4.2")));
    auto updater = backend();
    Heard heard(*updater);
    updater->start();
    updater->checkForUpdates();
    // Dropped, not saved for later: after the first check has ended and the queue is flushed,
    // there is still one request.
    updater->checkForUpdates();
    // No event loop has run since the first call, so can-check must turn false inside
    // checkForUpdates itself. This is how a second call in the same turn can be refused.
    EXPECT_FALSE(updater->canCheckForUpdates());
    ASSERT_TRUE(test::spinUntil([&] { return heard.canCheck.size() == 3; }));
    test::flushQueuedEvents();
    EXPECT_EQ(network.records.size(), 1);
    EXPECT_EQ(heard.outcomes, QStringList({noneNewer, "upToDate"}));
}

// ---- unusable backends ----

struct UnusableCase {
    const char *name;
    // nullopt is passed on as no feed, an empty text is swapped for the test server's address, and
    // other text is used as it stands.
    std::optional<QString> feed;
    const char *installed;
};

void PrintTo(const UnusableCase &c, std::ostream *os)
{
    *os << c.name;
}

class FeedUnusableTest : public FeedTest, public testing::WithParamInterface<UnusableCase> {};

TEST_P(FeedUnusableTest, NeverChecks)
{
    const auto &c = GetParam();
    // With the flag on, start would begin a check by itself if the backend were usable. The calls
    // below then try a request and a fresh assignment of the flag.
    settings.setValue(FeedUpdaterBackend::automaticChecksKey, true);
    // The one feed address that could be checked, unless the row says otherwise.
    const QString usable = server.url(QStringLiteral("/feed")).toString();
    auto updater = backendFor(c.feed ? (c.feed->isEmpty() ? usable : *c.feed) : std::optional<QString>(),
                              QString::fromUtf8(c.installed), 10ms);
    Heard heard(*updater);

    updater->start();
    updater->checkForUpdates();
    updater->setAutomaticallyChecksForUpdates(true);
    // Covers about five of the 10 ms intervals, so a repeat timer that was running would have left
    // a request.
    test::spinFor(50ms);

    EXPECT_FALSE(updater->canCheckForUpdates());
    // An unusable backend never announces a can-check value, not even false.
    EXPECT_TRUE(heard.canCheck.isEmpty());
    EXPECT_TRUE(heard.outcomes.isEmpty());
    EXPECT_TRUE(network.records.isEmpty());
}

// Each row spoils a single input. The first four have a good installed version, and the last two a
// good feed address, so either fault alone must be enough to prevent checks.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeedUnusableTest,
    testing::Values(UnusableCase{"no feed", std::nullopt, "1.4.2"},
                    UnusableCase{"http feed", QStringLiteral("http://example.com/feed"), "1.4.2"},
                    UnusableCase{"file feed", QStringLiteral("file:///tmp/feed"), "1.4.2"},
                    UnusableCase{"localhost feed", QStringLiteral("http://localhost/feed"), "1.4.2"},
                    // An empty feed text here stands for the server's own, usable address.
                    UnusableCase{"no installed version", QString(), ""},
                    UnusableCase{"unparsable installed version", QString(), "dev"}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// ---- the automatic flag ----

struct FlagCase {
    const char *name;
    const char *ini; // the settings file as written by hand; null for none
    bool on;
};

void PrintTo(const FlagCase &c, std::ostream *os)
{
    *os << c.name;
}

class FeedFlagTest : public testing::TestWithParam<FlagCase> {};

TEST_P(FeedFlagTest, ReadsOnlyABoolOrItsText)
{
    const auto &c = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    // Without ini text no file is created, so QSettings opens a path that does not exist, as on a
    // first run.
    if (c.ini) {
        // Closed at the end of this block, so the text is on disk before QSettings reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.ini);
    }
    QSettings settings(path, QSettings::IniFormat);
    // Never started: the flag has to be readable from the settings alone.
    FeedUpdaterBackend updater(QStringLiteral("https://brindlecap.example/feed"), QStringLiteral("1.0"), settings);
    EXPECT_EQ(updater.automaticallyChecksForUpdates(), c.on);
}

// An ini file stores plain text, so the flag arrives as a string, and only lower-case "true" turns
// it on. QVariant::toBool would not do, since it also accepts "yes", "1" and "TRUE". QSettings
// keeps keys that have no group under [General].
INSTANTIATE_TEST_SUITE_P(
    Cases, FeedFlagTest,
    testing::Values(FlagCase{"absent", nullptr, false},
                    FlagCase{"true", "[General]\nBrindlecap.updates.automaticChecks=true\n", true},
                    FlagCase{"false", "[General]\nBrindlecap.updates.automaticChecks=false\n", false},
                    FlagCase{"yes", "[General]\nBrindlecap.updates.automaticChecks=yes\n", false},
                    FlagCase{"one", "[General]\nBrindlecap.updates.automaticChecks=1\n", false},
                    FlagCase{"upper case", "[General]\nBrindlecap.updates.automaticChecks=TRUE\n", false},
                    FlagCase{"other key", "[General]\nBrindlecap.settings=true\n", false}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST_F(FeedTest, EveryAssignmentWritesTheFlagAndAnotherProcessReadsIt)
{
    auto updater = backend();
    for (bool on : {false, false, true, true}) {
        // The key is removed before each assignment, so a backend that skipped writing an
        // unchanged value would leave it missing.
        settings.remove(FeedUpdaterBackend::automaticChecksKey);
        updater->setAutomaticallyChecksForUpdates(on);
        ASSERT_TRUE(settings.contains(FeedUpdaterBackend::automaticChecksKey));
        EXPECT_EQ(updater->automaticallyChecksForUpdates(), on);
    }
    settings.sync();
    QSettings later(settingsPath(), QSettings::IniFormat);
    // Built on a second QSettings for the same file. The last value assigned above was true, so
    // that is what it must read.
    FeedUpdaterBackend next(server.url(QStringLiteral("/feed")).toString(), QStringLiteral("1.4.2"), later);
    EXPECT_TRUE(next.automaticallyChecksForUpdates());
}

TEST_F(FeedTest, TheFlagReachesTheFileWithoutASyncByTheCaller)
{
    // A process that ends past its deadline (_Exit) runs no QSettings
    // destructor.
    auto updater = backend();
    updater->setAutomaticallyChecksForUpdates(true);

    // Read as a plain file because QSettings objects in one process see each other's unsaved
    // changes, which would hide a missing write. The fixture's settings are still alive here, so
    // their destructor cannot have written the value.
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Brindlecap.updates.automaticChecks=true"));
}

TEST_F(FeedTest, AutomaticChecksRepeatWhileOnAndStopWhenOff)
{
    // One answer more than the two checks awaited, because a third may already have begun when the
    // flag goes off.
    for (int i = 0; i < 3; ++i)
        server.enqueue(Answer(200, feed("1.4.2")));
    settings.setValue(FeedUpdaterBackend::automaticChecksKey, true);
    auto updater = backendFor(server.url(QStringLiteral("/feed")).toString(), QStringLiteral("1.4.2"), 50ms);
    Heard heard(*updater);
    updater->start();
    // An automatic check of an equal version adds one outcome, the abort, so two outcomes mean two
    // finished checks: the one at start and one repeat.
    ASSERT_TRUE(test::spinUntil([&] { return heard.outcomes.size() == 2; }));
    updater->setAutomaticallyChecksForUpdates(false);
    // A check may still be running when the flag is turned off. Waiting for it to end puts its
    // request into the count taken next.
    ASSERT_TRUE(test::spinUntil([&] { return updater->canCheckForUpdates(); }));
    const qsizetype sent = network.records.size();
    // Four times the 50 ms interval, so a timer that went on running would raise the count.
    test::spinFor(200ms);
    EXPECT_EQ(network.records.size(), sent);
    EXPECT_FALSE(heard.outcomes.contains(QStringLiteral("upToDate")));
}

TEST_F(FeedTest, NothingIsCheckedAutomaticallyWhileTheFlagIsOff)
{
    auto updater = backendFor(server.url(QStringLiteral("/feed")).toString(), QStringLiteral("1.4.2"), 10ms);
    Heard heard(*updater);
    updater->start();
    test::spinFor(50ms);
    // start still announces that checks are possible; with the flag off, the backend just waits
    // for a request.
    EXPECT_EQ(heard.canCheck, QList<bool>({true}));
    EXPECT_TRUE(network.records.isEmpty());
}

// ---- the feed backend under the adapter, with telemetry on ----

struct TogetherCase {
    const char *name;
    Answer answer;
    QStringList telemetryCalls;
    qsizetype logLines;
};

void PrintTo(const TogetherCase &c, std::ostream *os)
{
    *os << c.name;
}

class FeedTogetherTest : public FeedTest, public testing::WithParamInterface<TogetherCase> {};

TEST_P(FeedTogetherTest, ReportsOnlyRealFailures)
{
    const auto &c = GetParam();
    server.enqueue(c.answer);
    auto telemetryBackend = std::make_unique<RecordingTelemetryBackend>();
    RecordingTelemetryBackend *calls = telemetryBackend.get();
    Telemetry telemetry(std::move(telemetryBackend), true);
    calls->recorded.clear();
    ScopedLogCapture log;

    auto feedBackend = backend();
    // Connected before the updater takes the backend, because the updater's constructor starts it
    // and the first value would be missed. Moving the unique_ptr leaves the object in place, so
    // the connections hold.
    Heard heard(*feedBackend);
    // Declared after telemetry and heard and so destroyed before them, which keeps both valid as
    // long as the backend lives.
    AppUpdater updater(std::move(feedBackend), [&] { return &telemetry; });
    // The settings hold no flag, so this is the only check that runs.
    updater.checkForUpdates();
    ASSERT_TRUE(test::spinUntil([&] { return heard.canCheck.size() == 3; }));
    test::flushQueuedEvents();

    EXPECT_EQ(calls->calls(), c.telemetryCalls);
    EXPECT_EQ(log.entries().size(), c.logLines);
}

// Both answers end in an abort. The 500 gives code 2001, which reaches telemetry and the log. The
// equal version gives 1001 in the updater's own domain, which the error reporter passes over, so
// neither gets a line.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeedTogetherTest,
    testing::Values(
        TogetherCase{"500",
                     Answer(500),
                     {R"(sendException BrindlecapUpdater 2001 "update: BrindlecapUpdater 2001" {"context":"update"})",
                      "sendLog 4 An update failed"},
                     1},
        TogetherCase{"equal version", Answer(200, feed("1.4.2")), {}, 0}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

} // namespace
