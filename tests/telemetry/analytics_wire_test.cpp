/*
 * Sends telemetry through the real analytics client to HTTP servers on the loopback interface and
 * checks what arrives there. An event, log line or exception goes in at AnalyticsBackend, passes
 * HttpAnalyticsClient and a network access manager, and is read back from the server's request
 * list. Where the manager is a recording one, its records give the order of sending and show at
 * once that nothing was sent. The backend is set up before its first send in each test. Later
 * tests cover failing or endless answers, traces on disk, and the same path entered through
 * Telemetry.
 */
#include "analytics_backend.h"
#include "case_name.h"
#include "http_analytics_client.h"
#include "iso8601.h"
#include "loopback_http_server.h"
#include "recording_network_access_manager.h"
#include "spin_until.h"
#include "telemetry.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>

using namespace brindlecap;
using brindlecap::test::LoopbackHttpServer;
using brindlecap::test::RecordingNetworkAccessManager;

namespace {

const QString token = QStringLiteral("t0k3n");

// A body that is not a JSON object gives an empty object, so a malformed request shows up as
// failed comparisons and not as a crash.
QJsonObject bodyOf(const LoopbackHttpServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Comparing the full key list catches an extra field as well as a missing one.
QStringList sortedKeys(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// One client over the loopback server, configured the way the application
// does it: through AnalyticsBackend, with the real filter and a channel.
class AnalyticsWireTest : public testing::Test
{
protected:
    void SetUp() override
    {
        client = std::make_shared<HttpAnalyticsClient>(&network);
        // The base address has no path of its own; the targets /v1/events and /v1/logs checked
        // below are added on the way out.
        backend = std::make_unique<AnalyticsBackend>(token, server.url(QString()).toString(),
                                                     QStringLiteral("beta"), client);
        backend->setUp();
    }

    // The requests to one target, in the order they were sent: requests on
    // separate connections may arrive in any order, so they are matched by body.
    QList<LoopbackHttpServer::Request> arrived(qsizetype n)
    {
        // A time-out gives an empty list, so callers must check the size before they index into
        // it.
        if (!server.waitForRequests(n))
            return {};
        QList<LoopbackHttpServer::Request> requests;
        // Walks the records in sending order and looks up each body among the arrivals. Two
        // records with equal bodies would both match the first such arrival, so tests that check
        // the order send bodies that differ.
        for (const auto &record : network.records) {
            const auto it = std::find_if(server.requests().cbegin(), server.requests().cend(),
                                         [&](const auto &request) { return request.body == record.body; });
            if (it != server.requests().cend())
                requests << *it;
        }
        // A record without a matching arrival was skipped above and makes the count fall short
        // here. The count is also wrong when the client has sent more than n requests that
        // arrived.
        EXPECT_EQ(requests.size(), n);
        return requests;
    }

    // Waits for as many requests as were recorded, then reads the one sent last. With nothing
    // recorded or nothing arrived the result is an empty object, so the caller's checks fail on
    // missing values.
    QJsonObject lastEventProperties()
    {
        const auto requests = arrived(network.records.size());
        return requests.isEmpty() ? QJsonObject() : bodyOf(requests.last()).value("properties").toObject();
    }

    LoopbackHttpServer server;
    // Must outlive the client, which was given a raw pointer to it. Members are destroyed in
    // reverse order, so the backend and the client go first.
    RecordingNetworkAccessManager network;
    std::shared_ptr<HttpAnalyticsClient> client;
    std::unique_ptr<AnalyticsBackend> backend;
};

// Pins the whole wire format: two events, then two log lines, with their exact key sets. The
// differing tab values and messages keep the bodies apart, which arrived() needs to restore the
// order.
TEST_F(AnalyticsWireTest, EventsAndLogLinesArriveAsDocumented)
{
    backend->send(QStringLiteral("tab_viewed"), {{"tab", "stale"}});
    backend->send(QStringLiteral("tab_viewed"), {{"tab", "all"}});
    backend->sendLog(QStringLiteral("Some App Store lookups failed"), 3);
    backend->sendLog(QStringLiteral("Some deletes failed"), 4);
    const auto requests = arrived(4);
    // Stops the test here, because the at() calls below need all four entries.
    ASSERT_EQ(requests.size(), 4);

    for (const auto &request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.headerValues("Authorization"), QList<QByteArray>{"Bearer " + token.toUtf8()});
        // Together with the line above this means the token stands in the Authorization header
        // alone: a copy in the request target or in another header would make the count 2.
        EXPECT_EQ(request.head.count(token.toUtf8()), 1) << request.head.toStdString();
        EXPECT_FALSE(request.body.contains(token.toUtf8()));
        EXPECT_EQ(request.headerValues("Content-Type"), QList<QByteArray>{"application/json"});
        EXPECT_TRUE(Iso8601::parse(bodyOf(request).value("timestamp").toString()).has_value())
            << request.body.toStdString();
    }

    EXPECT_EQ(requests.at(0).target, "/v1/events");
    EXPECT_EQ(requests.at(1).target, "/v1/events");
    const QJsonObject first = bodyOf(requests.at(0));
    EXPECT_EQ(sortedKeys(first), QStringList({"event", "properties", "timestamp"}));
    EXPECT_EQ(first.value("event").toString(), QStringLiteral("tab_viewed"));
    const QJsonObject properties = first.value("properties").toObject();
    EXPECT_EQ(sortedKeys(properties),
              QStringList({"$app_version", "$lib", "$os", "$session_id", "channel", "tab"}));
    EXPECT_EQ(properties.value("tab").toString(), QStringLiteral("stale"));
    EXPECT_EQ(properties.value("channel").toString(), QStringLiteral("beta"));
    EXPECT_EQ(properties.value("$lib").toString(), QStringLiteral("brindlecap-linux"));
    EXPECT_EQ(properties.value("$os").toString(), QStringLiteral("Linux"));
    EXPECT_EQ(properties.value("$app_version").toString(), QCoreApplication::applicationVersion());
    const QString session = properties.value("$session_id").toString();
    // fromString() accepts an identifier with or without braces, so the form without them needs
    // its own check on the next line.
    EXPECT_FALSE(QUuid::fromString(session).isNull()) << session.toStdString();
    EXPECT_FALSE(session.startsWith(u'{'));
    // Events sent by one backend share the session identifier.
    EXPECT_EQ(bodyOf(requests.at(1)).value("properties").toObject().value("$session_id").toString(), session);

    EXPECT_EQ(requests.at(2).target, "/v1/logs");
    EXPECT_EQ(requests.at(3).target, "/v1/logs");
    const QJsonObject warning = bodyOf(requests.at(2));
    EXPECT_EQ(sortedKeys(warning), QStringList({"environment", "message", "service", "severity", "timestamp"}));
    EXPECT_EQ(warning.value("service").toString(), QStringLiteral("brindlecap-mac"));
    EXPECT_EQ(warning.value("environment").toString(), QStringLiteral("beta"));
    // Compares with a JSON number, so a severity sent as the string "3" would fail.
    EXPECT_EQ(warning.value("severity"), QJsonValue(3));
    EXPECT_EQ(warning.value("message").toString(), QStringLiteral("Some App Store lookups failed"));
    const QJsonObject error = bodyOf(requests.at(3));
    EXPECT_EQ(error.value("severity"), QJsonValue(4));
    EXPECT_EQ(error.value("message").toString(), QStringLiteral("Some deletes failed"));
}

TEST_F(AnalyticsWireTest, NoRequestNamesTheUsersLanguage)
{
    // A default locale other than English, set before the requests are made, so that a language
    // taken from it would show up in their heads.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    backend->send(QStringLiteral("tab_viewed"), {{"tab", "all"}});
    backend->sendLog(QStringLiteral("Some deletes failed"), 4);
    const auto requests = arrived(2);
    // Set before the ASSERT, which leaves the test on failure; otherwise de_DE would stay the
    // default for later tests in the same process.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    ASSERT_EQ(requests.size(), 2);

    for (const auto &request : requests) {
        // Qt sends the header whatever is asked; only the neutral value is ours.
        EXPECT_EQ(request.headerValues("Accept-Language"), QList<QByteArray>{"*"}) << request.head.toStdString();
        EXPECT_FALSE(request.head.contains("de-DE")) << request.head.toStdString();
        EXPECT_FALSE(request.head.contains("en-US")) << request.head.toStdString();
    }
}

// Two outcomes of filtering: an unknown event name drops the whole event, while an unknown
// property is removed and the event still goes out with the rest.
TEST_F(AnalyticsWireTest, TheFilterDecidesWhatGoesOut)
{
    backend->send(QStringLiteral("not_an_event"), {{"tab", "all"}});
    // Needs no wait, because a request that passes the filter is recorded before send() returns.
    EXPECT_TRUE(network.records.isEmpty()) << "an unknown event is dropped";

    backend->send(QStringLiteral("tab_viewed"), {{"tab", "all"}, {"device_name", "Bob's iPhone"}});
    const QJsonObject properties = lastEventProperties();
    EXPECT_EQ(properties.value("tab").toString(), QStringLiteral("all"));
    EXPECT_FALSE(properties.contains("device_name"));
}

// Adds more steps than an exception report carries and checks that the oldest fall out. The
// description given here arrives unchanged, unlike the free text in the next test.
TEST_F(AnalyticsWireTest, ExceptionsKeepContextAndTheLastTwentySteps)
{
    for (int i = 1; i <= 25; ++i)
        backend->addStep(QStringLiteral("step %1").arg(i));
    backend->sendException(PlatformError(QStringLiteral("MobileDeviceError"), 1,
                                         QStringLiteral("delete: MobileDeviceError 1")),
                           {{"context", "delete"}, {"tab", "all"}});
    const QJsonObject properties = lastEventProperties();

    EXPECT_EQ(properties.value("context").toString(), QStringLiteral("delete"));
    // The filter works per kind of report: "tab" passes for a tab_viewed event but not for an
    // exception, where "context" does.
    EXPECT_FALSE(properties.contains("tab"));
    EXPECT_EQ(properties.value("channel").toString(), QStringLiteral("beta"));
    QJsonArray steps;
    // Of 25 steps the last 20 remain, so the first one kept is 25 - 20 + 1 = 6. The array
    // comparison checks their order too, oldest first.
    for (int i = 6; i <= 25; ++i)
        steps.append(QStringLiteral("step %1").arg(i));
    EXPECT_EQ(properties.value("$breadcrumbs").toArray(), steps);

    const QJsonArray list = properties.value("$exception_list").toArray();
    ASSERT_EQ(list.size(), 1);
    const QJsonObject entry = list.first().toObject();
    EXPECT_EQ(entry.value("type").toString(), QStringLiteral("MobileDeviceError"));
    EXPECT_EQ(entry.value("value").toString(), QStringLiteral("delete: MobileDeviceError 1"));
    EXPECT_EQ(entry.value("mechanism").toObject(), QJsonObject({{"type", "generic"}, {"handled", true}}));
    // Neither a stack trace nor a list of loaded images goes along with the exception.
    EXPECT_FALSE(properties.contains("$stacktrace"));
    EXPECT_FALSE(properties.contains("$debug_images"));
}

// A description can hold a path with a user name in it. The domain is sent in its place as the
// value, and the search over the whole serialized object makes sure that the text did not slip
// into some other property.
TEST_F(AnalyticsWireTest, AFreeTextDescriptionArrivesAsTheDomain)
{
    backend->sendException(PlatformError(QStringLiteral("NSCocoaErrorDomain"), 260,
                                         QStringLiteral("Could not open /home/alice/x")),
                           {{"context", "update"}});
    const QJsonObject properties = lastEventProperties();
    const QJsonObject entry = properties.value("$exception_list").toArray().first().toObject();
    EXPECT_EQ(entry.value("type").toString(), QStringLiteral("NSCocoaErrorDomain"));
    EXPECT_EQ(entry.value("value").toString(), QStringLiteral("NSCocoaErrorDomain"));
    EXPECT_FALSE(QJsonDocument(properties).toJson().contains("alice"));
}

// Covers each of the three ways of sending while opted out. A step added in that time is lost for
// good, whereas the one added before opting out is still there after opting in again, so the
// breadcrumbs are exactly "before".
TEST_F(AnalyticsWireTest, OptingOutStopsSendingAndKeepsNoStepsForLater)
{
    backend->addStep(QStringLiteral("before"));
    backend->optOut();
    backend->addStep(QStringLiteral("while out"));
    backend->send(QStringLiteral("tab_viewed"), {{"tab", "all"}});
    backend->sendException(PlatformError(QStringLiteral("D"), 1, QStringLiteral("update: D 1")), {});
    backend->sendLog(QStringLiteral("Some deletes failed"), 4);
    EXPECT_TRUE(network.records.isEmpty());

    backend->optIn();
    backend->sendException(PlatformError(QStringLiteral("D"), 1, QStringLiteral("update: D 1")), {});
    EXPECT_EQ(lastEventProperties().value("$breadcrumbs").toArray(), QJsonArray({"before"}));
}

// ---- safety ----

TEST_F(AnalyticsWireTest, ARedirectIsNotFollowed)
{
    LoopbackHttpServer elsewhere;
    // A 307 keeps the method and the body, so a client that followed it would post the event,
    // unchanged, to the second server.
    server.enqueue(LoopbackHttpServer::Answer(
        307, {}, {{"Location", elsewhere.url(QStringLiteral("/v1/events")).toString().toUtf8()}}));
    int finished = 0;
    QObject::connect(&network, &QNetworkAccessManager::finished, [&] { ++finished; });

    backend->send(QStringLiteral("tab_viewed"), {{"tab", "all"}});
    // A followed redirect would finish only after the second request.
    ASSERT_TRUE(test::spinUntil([&] { return finished == 1; }));
    EXPECT_EQ(server.requests().size(), 1);
    // Checked after the reply has finished, when a followed redirect would already have reached
    // this server.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

// A Qt message handler is a plain function and cannot capture a test's locals, so the test passes
// its list through these globals.
QtMessageHandler previousHandler = nullptr;
QStringList *capturedMessages = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // With no list set, a message is dropped.
    if (capturedMessages)
        capturedMessages->append(message);
}

// Sends twice to a port nobody listens on. Each request has to finish, the first failure must not
// keep the second event from being sent, and Qt's message log has to stay empty throughout.
TEST(HttpAnalyticsClientSafety, AClosedPortIsDroppedSilentlyAndTheNextEventStillGoesOut)
{
    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes it again at the end of the
        // block, which leaves a port number that refuses connections.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    QStringList messages;
    capturedMessages = &messages;
    // Installed only after the ASSERT above, so that an early return cannot leave the handler in
    // place.
    previousHandler = qInstallMessageHandler(captureMessage);

    RecordingNetworkAccessManager network;
    int finished = 0;
    QObject::connect(&network, &QNetworkAccessManager::finished, [&] { ++finished; });
    auto client = std::make_shared<HttpAnalyticsClient>(&network);
    AnalyticsBackend backend(token, QStringLiteral("http://127.0.0.1:%1").arg(closedPort), QStringLiteral("beta"),
                             client);
    backend.setUp();
    backend.send(QStringLiteral("tab_viewed"), {{"tab", "all"}});
    test::spinUntil([&] { return finished == 1; });
    backend.send(QStringLiteral("tab_viewed"), {{"tab", "all"}});
    // The second request is on record as soon as send() returns, before its connection fails.
    EXPECT_EQ(network.records.size(), 2);
    // Both requests must end while the handler is still installed, or a late warning would go
    // unnoticed.
    test::spinUntil([&] { return finished == 2; });

    // The handler goes first, then the pointer to `messages`, a local list that must not be
    // reached once the test has returned.
    qInstallMessageHandler(previousHandler);
    capturedMessages = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// Answers the client never reads, yet Qt would hold them without end.
struct HostileAnswerCase {
    const char *name;
    LoopbackHttpServer::Answer answer;
    // Limits a case does not name keep their defaults.
    ReplyLimits limits;
};

// gtest finds this by argument type and prints the case's name in its messages instead of the raw
// bytes of the struct.
void PrintTo(const HostileAnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class AnalyticsHostileAnswerTest : public testing::TestWithParam<HostileAnswerCase> {};

// Runs one event against a server whose answer does not come to an end in time by itself, and
// expects the request to finish all the same. The reply's success or failure is left open; only
// the ending counts.
TEST_P(AnalyticsHostileAnswerTest, EndsTheRequestWithinTheLimits)
{
    LoopbackHttpServer server;
    server.enqueue(GetParam().answer);
    QNetworkAccessManager network;
    int finished = 0;
    QObject::connect(&network, &QNetworkAccessManager::finished, [&] { ++finished; });
    auto client = std::make_shared<HttpAnalyticsClient>(&network, GetParam().limits);
    AnalyticsBackend backend(token, server.url(QString()).toString(), QStringLiteral("beta"), client);
    backend.setUp();

    backend.send(QStringLiteral("tab_viewed"), {{"tab", "all"}});

    // Shows that the client connected and sent its request, so the finish awaited below is not
    // that of a failed connection.
    ASSERT_TRUE(server.waitForRequests(1));
    // The idle time-out is far away: only the cap or the deadline can end these.
    EXPECT_TRUE(test::spinUntil([&] { return finished == 1; }, std::chrono::seconds(20)));
}

// Without a Content-Length the body lasts until the connection closes, so an endless one never
// completes by itself.
const QByteArray headWithoutLength = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
const QByteArray headOfAMillion = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n";
// 8388609 is 8 x 1024 x 1024 + 1, so the header alone announces one byte more than 8 MiB.
const QByteArray headPastTheCap = "HTTP/1.1 200 OK\r\nContent-Length: 8388609\r\nConnection: close\r\n\r\n";

// An idle time-out of 60 seconds lies beyond the 20 seconds the test waits, so it cannot be what
// ends a request. The trickle sends something every 5 milliseconds and therefore never counts as
// idle; its deadline of 2 seconds has to stop it. The names go through caseName because gtest
// takes no spaces in the name of a case.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyticsHostileAnswerTest,
    testing::Values(
        HostileAnswerCase{"an endless body", LoopbackHttpServer::Answer::endless(headWithoutLength),
                          {.idleTimeout = std::chrono::seconds(60)}},
        HostileAnswerCase{"a promised length past the cap", LoopbackHttpServer::Answer::raw(headPastTheCap, true),
                          {.idleTimeout = std::chrono::seconds(60)}},
        HostileAnswerCase{"a trickle that never idles",
                          LoopbackHttpServer::Answer::trickle(headOfAMillion, std::chrono::milliseconds(5)),
                          {.idleTimeout = std::chrono::seconds(60), .deadline = std::chrono::seconds(2)}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// Points HOME and the XDG folders at one folder for a scope.
class ScopedHome
{
public:
    // The environment belongs to the whole process, so create this before the code under test
    // looks up its folders and let it go out of scope after that code has ended.
    explicit ScopedHome(const QString &folder)
    {
        for (const char *name : names) {
            // qgetenv() gives an empty value both for an unset and for an empty variable, so
            // whether it was set is kept separately.
            m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            qputenv(name, QFile::encodeName(folder));
        }
    }
    ~ScopedHome()
    {
        // A variable that was unset before is removed again, not left behind as an empty one.
        for (const auto &[name, wasSet, value] : m_saved) {
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

private:
    static constexpr const char *names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                            "XDG_STATE_HOME"};
    struct Saved {
        // Points at a string literal from `names`, so it needs no copy.
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

// Sends each kind of report, with cookies in the answers, and then looks for any file or folder
// under a fresh home. The inner block ends first, so the client, the backend and the old
// environment are dealt with before the folder is listed, and anything written during their
// destruction is seen as well.
TEST(HttpAnalyticsClientSafety, AFullRunWritesNothingToDisk)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    {
        ScopedHome scope(home.path());
        LoopbackHttpServer server;
        // The long Max-Age makes the cookie one that a persistent cookie store would write to
        // disk.
        for (int i = 0; i < 5; ++i)
            server.enqueue(LoopbackHttpServer::Answer(200, "{}", {{"Set-Cookie", "id=1; Max-Age=99999"}}));
        // The client's own network objects, as the application has them.
        auto client = std::make_shared<HttpAnalyticsClient>();
        AnalyticsBackend backend(token, server.url(QString()).toString(), QStringLiteral("beta"), client);
        backend.setUp();
        backend.send(QStringLiteral("tab_viewed"), {{"tab", "all"}});
        backend.addStep(QStringLiteral("refresh started"));
        backend.sendException(PlatformError(QStringLiteral("D"), 1, QStringLiteral("update: D 1")),
                              {{"context", "update"}});
        backend.sendLog(QStringLiteral("Some App Store lookups failed"), 3);
        backend.sendLog(QStringLiteral("Some deletes failed"), 4);
        backend.optOut();
        backend.send(QStringLiteral("tab_viewed"), {{"tab", "all"}});
        // One event, one exception and two log lines make four; the event after optOut() is not
        // counted, and the step is no request of its own.
        ASSERT_TRUE(server.waitForRequests(4));
        // Gives the client time to read the answers, and a late write time to happen.
        test::spinFor(std::chrono::milliseconds(100));
        client.reset();
    }
    // Hidden entries are included because folders such as .config and .cache begin with a dot;
    // without "." and ".." an untouched folder gives an empty list.
    const QStringList left =
        QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

// ---- the telemetry front over the real client ----

TEST(HttpAnalyticsClientFront, TelemetrySendsThroughTheClientWhileEnabled)
{
    LoopbackHttpServer server;
    RecordingNetworkAccessManager network;
    auto client = std::make_shared<HttpAnalyticsClient>(&network);
    const BundleInfo bundle{{BundleKeys::analyticsToken, token},
                            {BundleKeys::analyticsHost, server.url(QString()).toString()},
                            {BundleKeys::telemetryChannel, QString()}};
    const auto telemetry = Telemetry::fromBundle(true, bundle, client);
    ASSERT_NE(telemetry, nullptr);

    telemetry->capture(TelemetryEvent::tabViewed(QStringLiteral("all")));
    ASSERT_TRUE(server.waitForRequests(1));
    const QJsonObject body = bodyOf(server.requests().first());
    EXPECT_EQ(body.value("event").toString(), QStringLiteral("tab_viewed"));
    // A missing key would give an undefined value, which is not equal to an empty string: an empty
    // channel is still sent as a property.
    EXPECT_EQ(body.value("properties").toObject().value("channel"), QJsonValue(QString()));
    EXPECT_EQ(body.value("properties").toObject().value("tab").toString(), QStringLiteral("all"));

    telemetry->setEnabled(false);
    telemetry->capture(TelemetryEvent::tabViewed(QStringLiteral("stale")));
    // Still 1, from the first capture: the one made while disabled left no record, and it is not
    // sent later either, as the count of 2 below shows.
    EXPECT_EQ(network.records.size(), 1);

    telemetry->setEnabled(true);
    telemetry->capture(TelemetryEvent::tabViewed(QStringLiteral("ok")));
    EXPECT_EQ(network.records.size(), 2);
    ASSERT_TRUE(server.waitForRequests(2));
}

} // namespace
