/*
 * Replays calls on HttpAnalyticsClient over a recording network manager and checks which of them
 * turn into HTTP requests and what those requests contain. Loopback servers supply the usable host
 * URLs, and the recorded requests are read back as soon as the calls return. The client is given a
 * pointer to the manager, so each test declares the manager first and it outlives the client.
 * Sending needs both an accepted set-up and an opt-in, which the tests perform before they expect
 * any request.
 */
#include "case_name.h"
#include "http_analytics_client.h"
#include "loopback_http_server.h"
#include "privacy_filter.h"
#include "recording_network_access_manager.h"

#include <QNetworkReply>

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::LoopbackHttpServer;
using brindlecap::test::RecordingNetworkAccessManager;

namespace {

// The host is the only part that varies. The token is repeated literally in the request test,
// which expects it in the Authorization header and searches the URL and body for it, so change
// both together.
AnalyticsConfig configFor(const QString &host)
{
    AnalyticsConfig config;
    config.projectToken = QStringLiteral("t0k3n");
    config.host = host;
    config.captureCrashes = true;
    config.logServiceName = QStringLiteral("brindlecap-mac");
    config.logEnvironment = QStringLiteral("production");
    // The real filter is used, so the events sent here need names it lets through, such as
    // tab_viewed; for an unknown name it returns no properties at all.
    config.beforeSend = &sanitizeTelemetry;
    return config;
}

// ---- which calls reach the network, checked as each call returns ----

enum class Step { setUp, setUpOtherHost, setUpLocalhost, setUpWithQuery, optIn, optOut, sendAll };

struct GateCase {
    // Contains blanks and commas, which GoogleTest does not accept in test names, so caseName
    // converts it when the suite is instantiated.
    const char *name;
    QList<Step> steps;
    // One line per request made: "capture /v1/events", "exception /v1/events", "log /v1/logs".
    QStringList requests;
};

// GoogleTest finds this overload through the namespace of GateCase. Without it, a failure would
// print the struct as raw bytes.
void PrintTo(const GateCase &c, std::ostream *os)
{
    *os << c.name;
}

class AnalyticsGateTest : public testing::TestWithParam<GateCase> {};

// Follows the call order of Step::sendAll, because the lists are compared element by element.
const QStringList allThree{"capture /v1/events", "exception /v1/events", "log /v1/logs"};

TEST_P(AnalyticsGateTest, SendsOnlyWhenSetUpWithAUsableHostAndOptedIn)
{
    const auto &c = GetParam();
    LoopbackHttpServer server;
    LoopbackHttpServer other;
    RecordingNetworkAccessManager network;
    HttpAnalyticsClient client(&network);

    QStringList made;
    // Labels whatever records the call added, from the old size up to the new one. No event loop
    // runs in between, so a request the client postponed would be missing from the list.
    const auto run = [&](const QString &label, const std::function<void()> &call) {
        const qsizetype before = network.records.size();
        call();
        for (qsizetype i = before; i < network.records.size(); ++i) {
            const QUrl url = network.records.at(i).request.url();
            // The labels carry only the path, so a request to the second server would look the
            // same in the list; the port tells them apart.
            EXPECT_EQ(url.port(), server.port()) << "sent to a host set up later";
            made << label + u' ' + url.path();
        }
    };

    for (Step step : c.steps) {
        switch (step) {
        case Step::setUp: client.setUp(configFor(server.url(QString()).toString())); break;
        case Step::setUpOtherHost: client.setUp(configFor(other.url(QString()).toString())); break;
        case Step::setUpLocalhost:
            // Uses the running server's port, so the refusal expected in the table comes from the
            // host name and not from a wrong port.
            client.setUp(configFor(QStringLiteral("http://localhost:%1").arg(server.port())));
            break;
        case Step::setUpWithQuery: client.setUp(configFor(server.url(QStringLiteral("/?q=1")).toString())); break;
        case Step::optIn: client.optIn(); break;
        case Step::optOut: client.optOut(); break;
        case Step::sendAll:
            run(QStringLiteral("capture"), [&] { client.capture(QStringLiteral("tab_viewed"), {{"tab", "all"}}); });
            run(QStringLiteral("exception"), [&] {
                client.captureException(PlatformError(QStringLiteral("D"), 1, QStringLiteral("update: D 1")),
                                        {{"context", "update"}});
            });
            run(QStringLiteral("log"), [&] { client.log(QStringLiteral("An update failed"), 4); });
            break;
        }
    }
    EXPECT_EQ(made, c.requests);
}

// Opt-in may come before or after set-up, but the first set-up call is final: a second host is
// ignored, and after a refused host even a good one changes nothing. In the on, off, on case the
// middle round adds no entries, so three, zero and three requests give allThree twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyticsGateTest,
    testing::Values(
        GateCase{"before set-up", {Step::sendAll}, {}},
        GateCase{"opted in before set-up, not set up", {Step::optIn, Step::sendAll}, {}},
        GateCase{"set up but not opted in", {Step::setUp, Step::sendAll}, {}},
        GateCase{"opted in", {Step::setUp, Step::optIn, Step::sendAll}, allThree},
        GateCase{"opted in before set-up", {Step::optIn, Step::setUp, Step::sendAll}, allThree},
        GateCase{"opted out", {Step::setUp, Step::optIn, Step::optOut, Step::sendAll}, {}},
        GateCase{"opted in again", {Step::setUp, Step::optIn, Step::optOut, Step::optIn, Step::sendAll}, allThree},
        GateCase{"on, off, on",
                 {Step::setUp, Step::optIn, Step::sendAll, Step::optOut, Step::sendAll, Step::optIn, Step::sendAll},
                 allThree + allThree},
        GateCase{"second set-up with another host ignored",
                 {Step::setUp, Step::setUpOtherHost, Step::optIn, Step::sendAll},
                 allThree},
        GateCase{"localhost refused", {Step::setUpLocalhost, Step::optIn, Step::sendAll}, {}},
        GateCase{"host with a query refused", {Step::setUpWithQuery, Step::optIn, Step::sendAll}, {}},
        GateCase{"refused host stays inert", {Step::setUpLocalhost, Step::setUp, Step::optIn, Step::sendAll}, {}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// Covers a query, plain http to a named host and credentials in the URL. Each host gets a new
// client, since a client that has refused one host stays inert and would hide whether the next is
// refused too.
TEST(HttpAnalyticsClient, RefusedHostsNeverSend)
{
    for (const QString &host : {QStringLiteral("https://x.example?q=1"), QStringLiteral("http://example.com"),
                               QStringLiteral("https://u:p@x.example"), QString()}) {
        RecordingNetworkAccessManager network;
        HttpAnalyticsClient client(&network);
        client.setUp(configFor(host));
        client.optIn();
        client.capture(QStringLiteral("tab_viewed"), {{"tab", "all"}});
        client.captureException(PlatformError(QStringLiteral("D"), 1, QStringLiteral("update: D 1")), {});
        client.log(QStringLiteral("An update failed"), 4);
        EXPECT_TRUE(network.records.isEmpty()) << host.toStdString();
    }
}

// ---- the request itself ----

TEST(HttpAnalyticsClient, PostsJsonWithTheTokenOnlyInTheAuthorizationHeaderAndFollowsNoRedirect)
{
    LoopbackHttpServer server;
    RecordingNetworkAccessManager network;
    // An unusual value, so finding 1234 on the request shows that the option was passed on and not
    // a default.
    HttpAnalyticsClient client(&network, {.idleTimeout = std::chrono::milliseconds(1234)});
    client.setUp(configFor(server.url(QString()).toString()));
    client.optIn();
    client.capture(QStringLiteral("tab_viewed"), {{"tab", "all"}});
    client.log(QStringLiteral("Some deletes failed"), 4);

    // Stops the test here on a wrong count, as the loop below would pass without checking anything
    // if the list were empty.
    ASSERT_EQ(network.records.size(), 2);
    for (const auto &record : network.records) {
        const QNetworkRequest &request = record.request;
        EXPECT_EQ(record.operation, QNetworkAccessManager::PostOperation);
        EXPECT_EQ(request.header(QNetworkRequest::ContentTypeHeader).toByteArray(), "application/json");
        EXPECT_EQ(request.rawHeader("Authorization"), "Bearer t0k3n");
        // With the manual policy Qt does not follow a redirect by itself, so the bearer token is
        // not sent on to the redirect's target.
        EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
                  QNetworkRequest::ManualRedirectPolicy);
        EXPECT_EQ(request.transferTimeout(), 1234);
        EXPECT_FALSE(request.url().toString().contains(QStringLiteral("t0k3n")));
        EXPECT_FALSE(record.body.contains("t0k3n"));
        // JSON escapes a line break inside a string, so a raw one could only come from indented
        // output.
        EXPECT_FALSE(record.body.contains('\n')) << "bodies are compact JSON";
    }
}

struct EndpointCase {
    const char *name;
    const char *path; // of the configured host
    const char *events;
    const char *logs;
};

void PrintTo(const EndpointCase &c, std::ostream *os)
{
    *os << c.name;
}

class AnalyticsEndpointTest : public testing::TestWithParam<EndpointCase> {};

// A trailing slash on the host must not be doubled: both /base and /base/ lead to /base/v1/events.
// Record 0 is the capture and record 1 the log, in call order.
TEST_P(AnalyticsEndpointTest, AppendsTheEndpointToTheHostsPath)
{
    const auto &c = GetParam();
    LoopbackHttpServer server;
    RecordingNetworkAccessManager network;
    HttpAnalyticsClient client(&network);
    client.setUp(configFor(server.url(QString::fromUtf8(c.path)).toString()));
    client.optIn();
    client.capture(QStringLiteral("tab_viewed"), {{"tab", "all"}});
    client.log(QStringLiteral("Some deletes failed"), 4);
    ASSERT_EQ(network.records.size(), 2);
    EXPECT_EQ(network.records.at(0).request.url().path(), QString::fromUtf8(c.events));
    EXPECT_EQ(network.records.at(1).request.url().path(), QString::fromUtf8(c.logs));
}

INSTANTIATE_TEST_SUITE_P(Cases, AnalyticsEndpointTest,
                         testing::Values(EndpointCase{"no path", "", "/v1/events", "/v1/logs"},
                                         EndpointCase{"root", "/", "/v1/events", "/v1/logs"},
                                         EndpointCase{"base", "/base", "/base/v1/events", "/base/v1/logs"},
                                         EndpointCase{"base with slash", "/base/", "/base/v1/events",
                                                      "/base/v1/logs"}),
                         [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

} // namespace
