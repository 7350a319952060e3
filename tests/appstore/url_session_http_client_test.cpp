/*
 * Runs the HTTP client's get() against a loopback server that the tests load with queued answers,
 * and checks which exchanges come back as a response and which throw HTTPError. Short tests hand
 * the task to test::runTask and look at its result. Tests that act during a request, or that
 * expect it to be cut short, pass the task through capture(), which stores the end in an Outcome,
 * and pump the event loop with spinUntil until done is set. Answers are queued before get() is
 * called, so the server has its reply ready when the request arrives. Three row-driven suites
 * cover status codes, answers that break off, and size or time limits.
 */
#include "url_session_http_client.h"

#include "case_name.h"
#include "loopback_http_server.h"
#include "run_task.h"
#include "spin_until.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace brindlecap {
namespace {

using test::LoopbackHttpServer;

// Drives a request to its end without blocking, so a test can act while it
// is in flight and a request that never ends fails the test instead of
// hanging it.
struct Outcome {
    std::optional<HTTPResponse> response;
    QString error;
    // Set after either ending. An exception other than HTTPError leaves it false, so the waiting
    // test fails at its time limit.
    bool done = false;
};

// Takes the task by value so that the coroutine frame owns it across the suspension. The Outcome
// is only pointed to, so the caller must declare it before the driver task and keep it alive until
// done is set.
QCoro::Task<void> capture(QCoro::Task<HTTPResponse> request, Outcome *outcome)
{
    try {
        outcome->response = co_await std::move(request);
    } catch (const HTTPError &error) {
        outcome->error = error.description();
    }
    outcome->done = true;
}

struct StatusRow {
    std::string name;
    int status;
    QByteArray body;
};

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const StatusRow &row, std::ostream *os)
{
    *os << row.name;
}

class HttpStatusTest : public ::testing::TestWithParam<StatusRow>
{
};

TEST_P(HttpStatusTest, EveryStatusIsAnAnswerWithItsBody)
{
    LoopbackHttpServer server;
    server.enqueue({GetParam().status, GetParam().body});

    // The temporary client lives until the end of the full expression, so it outlasts the request
    // that runTask drives. Splitting this line would need a named client.
    const HTTPResponse response = test::runTask(URLSessionHTTPClient().get(server.url("/x"), {}));

    EXPECT_EQ(response.status, GetParam().status);
    EXPECT_EQ(response.body, GetParam().body);
}

// QNetworkReply reports an error for the 4xx and 5xx rows, so these check that get() goes by the
// status and body instead of throwing. The empty body row shows that having no bytes does not
// count as a failure either.
INSTANTIATE_TEST_SUITE_P(Statuses, HttpStatusTest,
                         ::testing::Values(StatusRow{"ok", 200, R"({"results":[]})"},
                                           StatusRow{"not found keeps its body", 404, "no such page"},
                                           StatusRow{"server error", 500, "boom"},
                                           StatusRow{"forbidden", 403, "denied"},
                                           StatusRow{"a teapot", 418, "short and stout"},
                                           StatusRow{"a 4xx Qt does not name", 422, "unprocessable"},
                                           StatusRow{"bad gateway", 502, "upstream"},
                                           StatusRow{"unavailable", 503, "later"},
                                           StatusRow{"empty body", 429, ""}),
                         [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(URLSessionHTTPClientTest, SendsAGetWithOurUserAgentOnceAndNoOtherHeaderOfOurOwn)
{
    LoopbackHttpServer server;
    server.enqueue({200, "ok"});

    test::runTask(URLSessionHTTPClient().get(server.url("/lookup?bundleId=a%2Bb&country=de"), {}));

    ASSERT_EQ(server.requests().size(), 1);
    const auto &request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    // The target is compared undecoded. If %2B were turned into a plain plus on the way, a server
    // reading the query as form data would see "a b" instead of "a+b".
    EXPECT_EQ(request.target, "/lookup?bundleId=a%2Bb&country=de");
    // Comparing the whole list, not just one value, also catches a second User-Agent header added
    // beside the first.
    EXPECT_EQ(request.headerValues("User-Agent"), QList<QByteArray>{"Brindlecap/0.1 (Linux; +" BRINDLECAP_WEBSITE ")"});
    // Everything else is what Qt adds by itself.
    const QList<QByteArray> qtOwn{"host", "connection", "accept-encoding", "accept-language", "user-agent"};
    // Header names are case-insensitive, so they are lowered before the lookup in the lower-case
    // list.
    for (const auto &[name, value] : request.headers)
        EXPECT_TRUE(qtOwn.contains(name.toLower())) << name.toStdString() << ": " << value.toStdString();
}

TEST(URLSessionHTTPClientTest, FollowsARedirectAndReportsTheFinalStatus)
{
    LoopbackHttpServer server;
    server.enqueue({302, {}, {{"Location", server.url("/moved").toEncoded()}}});
    // A 404 behind the redirect tells the final status apart from both the 302 and an assumed
    // success.
    server.enqueue({404, "gone"});

    const HTTPResponse response = test::runTask(URLSessionHTTPClient().get(server.url("/start"), {}));

    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "gone");
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().at(1).target, "/moved");
}

TEST(URLSessionHTTPClientTest, SilentServerTimesOut)
{
    LoopbackHttpServer server;
    server.enqueue(LoopbackHttpServer::Answer::silence());

    // Long enough for the request to reach the server on a loaded machine.
    EXPECT_THROW(test::runTask(URLSessionHTTPClient({.idleTimeout = 2s}).get(server.url("/x"), {}), 10s), HTTPError);
    // One request shows that the exchange timed out after reaching the server, and that the client
    // did not send it again.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(URLSessionHTTPClientTest, ClosedPortThrows)
{
    // Listening on port 0 lets the system pick a free port. The probe closes at the end of the
    // block, so nothing listens on that port when the client connects and the connection is
    // refused.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/x").arg(port));

    EXPECT_THROW(test::runTask(URLSessionHTTPClient().get(url, {}), 10s), HTTPError);
}

TEST(URLSessionHTTPClientTest, CancellingAnOpenRequestThrowsAtOnce)
{
    LoopbackHttpServer server;
    server.enqueue(LoopbackHttpServer::Answer::silence());
    CancellationToken token;
    Outcome outcome;
    URLSessionHTTPClient client;

    auto driver = capture(client.get(server.url("/x"), token), &outcome);
    // Cancelling before the server has seen the request would test a different case, so the token
    // waits until the request is really open.
    ASSERT_TRUE(test::spinUntil([&] { return server.requests().size() == 1; }));
    token.cancel();

    ASSERT_TRUE(test::spinUntil([&] { return outcome.done; }, 5s));
    EXPECT_FALSE(outcome.response);
    EXPECT_FALSE(outcome.error.isEmpty());
}

// Answers that break off after their status line.
struct BrokenAnswerRow {
    std::string name;
    QByteArray bytes;
    // True keeps the connection open after the bytes are sent, so the row has to end by timeout or
    // cancellation and not by a lost connection.
    bool holdOpen;
    bool cancelAfterHead;
    // Rows that should not end by timeout use 60s, far past the 10s the test waits, so an idle
    // timeout cannot pass for the expected failure. Only the silence row uses a short 300ms.
    std::chrono::milliseconds timeout;
    std::optional<int> status; // none: get() throws
    QByteArray body;
};

void PrintTo(const BrokenAnswerRow &row, std::ostream *os)
{
    *os << row.name;
}

// True once the process-wide manager holds a reply that has its status.
bool aReplyHasItsStatus()
{
    // Finds the manager among the application object's descendants. It may not exist before the
    // first request, and a null result simply means that there is no status yet.
    const auto *manager = QCoreApplication::instance()->findChild<QNetworkAccessManager *>();
    if (!manager)
        return false;
    const QList<QNetworkReply *> replies = manager->findChildren<QNetworkReply *>();
    // The status attribute stays invalid until the status line has been parsed, which makes it a
    // sign that the head has arrived even while the body is still open.
    return std::any_of(replies.cbegin(), replies.cend(), [](const QNetworkReply *reply) {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    });
}

class BrokenAnswerTest : public ::testing::TestWithParam<BrokenAnswerRow>
{
};

TEST_P(BrokenAnswerTest, FailsLikeNoAnswerUnlessTheAnswerIsWhole)
{
    const BrokenAnswerRow &row = GetParam();
    LoopbackHttpServer server;
    server.enqueue(LoopbackHttpServer::Answer::raw(row.bytes, row.holdOpen));
    CancellationToken token;
    Outcome outcome;
    URLSessionHTTPClient client({.idleTimeout = row.timeout});

    auto driver = capture(client.get(server.url("/x"), token), &outcome);
    // Waiting for the status puts the cancellation between head and end of body, where a client
    // could mistake the partial body for a finished answer.
    if (row.cancelAfterHead) {
        ASSERT_TRUE(test::spinUntil(aReplyHasItsStatus));
        token.cancel();
    }

    ASSERT_TRUE(test::spinUntil([&] { return outcome.done; }, 10s));
    if (row.status) {
        ASSERT_TRUE(outcome.response) << outcome.error.toStdString();
        EXPECT_EQ(outcome.response->status, *row.status);
        EXPECT_EQ(outcome.response->body, row.body);
    } else {
        // The streamed operands are evaluated only when the expectation fails, that is, when a
        // response exists, so dereferencing the optional here is valid.
        EXPECT_FALSE(outcome.response) << "status " << outcome.response->status << ", "
                                       << outcome.response->body.size() << " bytes";
        EXPECT_FALSE(outcome.error.isEmpty());
    }
}

// The head of an answer that promises a body of 100 bytes.
QByteArray headOf(int status, const QByteArray &reason)
{
    // Rows send 0 or 12 bytes after this head, so the body is at least 88 bytes short of its
    // promise.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Length: 100\r\nConnection: close\r\n\r\n";
}

// The head of an answer whose 12 bytes of body claim to be gzip.
QByteArray gzipHeadOf(int status, const QByteArray &reason)
{
    // The length matches "twelve bytes" exactly, so the transfer is complete by count and only the
    // decompression can fail.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Encoding: gzip\r\nContent-Length: 12\r\nConnection: close\r\n\r\n";
}

// A whole answer of two bytes, sent deflated: its Content-Length counts the
// longer compressed form.
QByteArray deflatedOk()
{
    // What remains after the four length bytes is a zlib stream, the format that HTTP calls
    // deflate. Its header and checksum alone take six bytes, more than the two bytes of "ok", so
    // comparing the decoded size with Content-Length would wrongly report a cut-off body.
    const QByteArray zlibStream = qCompress("ok").mid(4); // qCompress puts the length first
    return "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + QByteArray::number(zlibStream.size())
        + "\r\nConnection: close\r\n\r\n" + zlibStream;
}

const QByteArray headOf100 = headOf(200, "OK");
const QByteArray twelveBytes = "twelve bytes";

INSTANTIATE_TEST_SUITE_P(
    Answers, BrokenAnswerTest,
    ::testing::Values(
        BrokenAnswerRow{"connection lost after the head", headOf100 + twelveBytes, false, false, 60s, std::nullopt, {}},
        BrokenAnswerRow{"silence after the head times out", headOf100, true, false, 300ms, std::nullopt, {}},
        BrokenAnswerRow{"cancelled after the head", headOf100 + twelveBytes, true, true, 60s, std::nullopt, {}},
        BrokenAnswerRow{"a body that does not decompress", gzipHeadOf(200, "OK") + twelveBytes, false, false, 60s,
                        std::nullopt, {}},
        // Qt gives a status of 400 and up an error of its own: the broken
        // body must still count, not the status.
        BrokenAnswerRow{"a 404 cut off after the head", headOf(404, "Not Found") + twelveBytes, false, false, 60s,
                        std::nullopt, {}},
        BrokenAnswerRow{"a 500 cut off after the head", headOf(500, "Internal Server Error") + twelveBytes, false,
                        false, 60s, std::nullopt, {}},
        BrokenAnswerRow{"a 404 body that does not decompress", gzipHeadOf(404, "Not Found") + twelveBytes, false,
                        false, 60s, std::nullopt, {}},
        BrokenAnswerRow{"a 500 body that does not decompress", gzipHeadOf(500, "Internal Server Error") + twelveBytes,
                        false, false, 60s, std::nullopt, {}},
        BrokenAnswerRow{"a whole 404 is an answer",
                        "HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\nConnection: close\r\n\r\nmissing",
                        false, false, 60s, 404, "missing"},
        BrokenAnswerRow{"a whole deflated answer, shorter than its length once inflated", deflatedOk(), false, false,
                        60s, 200, "ok"}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

// Answers that would hold memory or the waiting user without end.
struct LimitRow {
    std::string name;
    LoopbackHttpServer::Answer answer;
    ReplyLimits limits;
    std::optional<qsizetype> bodySize; // none: get() throws
    // Tells the size limit from the deadline, since both end in HTTPError. It is not looked at
    // when bodySize is set.
    QString errorMentions;
};

void PrintTo(const LimitRow &row, std::ostream *os)
{
    *os << row.name;
}

class AnswerLimitTest : public ::testing::TestWithParam<LimitRow>
{
};

TEST_P(AnswerLimitTest, AnAnswerPastTheLimitsIsNoAnswer)
{
    const LimitRow &row = GetParam();
    LoopbackHttpServer server;
    server.enqueue(row.answer);
    Outcome outcome;
    URLSessionHTTPClient client(row.limits);

    auto driver = capture(client.get(server.url("/x"), {}), &outcome);

    // Without the limits, none of the hostile answers would end here.
    ASSERT_TRUE(test::spinUntil([&] { return outcome.done; }, 20s));
    EXPECT_EQ(server.requests().size(), 1);
    if (row.bodySize) {
        ASSERT_TRUE(outcome.response) << outcome.error.toStdString();
        EXPECT_EQ(outcome.response->status, 200);
        // The servers fill their bodies with 'x', so the expected size alone determines every
        // byte.
        EXPECT_EQ(outcome.response->body, QByteArray(*row.bodySize, 'x'));
    } else {
        EXPECT_FALSE(outcome.response) << "status " << outcome.response->status << ", "
                                       << outcome.response->body.size() << " bytes";
        EXPECT_TRUE(outcome.error.contains(row.errorMentions)) << outcome.error.toStdString();
    }
}

// The default is 8 * 1024 * 1024 = 8388608 bytes. The endless body row spells that number out in
// its expected message, so the two must change together.
const qint64 cap = ReplyLimits::defaultMaxBodyBytes;

QByteArray headPromising(qint64 length)
{
    // With cap + 1 = 8388609 and no body sent on a connection held open, the refusal has to come
    // from the promised length alone, as no excess byte ever arrives.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
}

// Ends when the connection closes, as HTTP/1.1 allows.
const QByteArray headWithoutLength = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";

// A few kilobytes on the wire that inflate to this many bytes of filler.
QByteArray deflatedFiller(qint64 size)
{
    // The Content-Length describes only the small compressed form, so a check of the header would
    // let cap + 1 bytes through. The limit has to count the bytes after inflation.
    const QByteArray zlibStream = qCompress(QByteArray(size, 'x'), 9).mid(4);
    return "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: "
        + QByteArray::number(zlibStream.size()) + "\r\nConnection: close\r\n\r\n" + zlibStream;
}

// Answering servers get the real limits; a trickle gets a deadline short
// enough for the test yet long enough to send the request on a loaded
// machine.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerLimitTest,
    ::testing::Values(
        LimitRow{"an endless body", LoopbackHttpServer::Answer::endless(headWithoutLength), {}, std::nullopt,
                 "larger than 8388608 bytes"},
        LimitRow{"a promised length past the cap", LoopbackHttpServer::Answer::raw(headPromising(cap + 1), true),
                 {}, std::nullopt, "larger than"},
        LimitRow{"a promise of ten gigabytes", LoopbackHttpServer::Answer::endless(headPromising(10'000'000'000)),
                 {}, std::nullopt, "larger than"},
        LimitRow{"a compressed body that inflates past the cap",
                 LoopbackHttpServer::Answer::raw(deflatedFiller(cap + 1)), {}, std::nullopt, "larger than"},
        LimitRow{"a compressed body that inflates to the cap", LoopbackHttpServer::Answer::raw(deflatedFiller(cap)),
                 {}, cap, {}},
        LimitRow{"a body of exactly the cap", LoopbackHttpServer::Answer(200, QByteArray(cap, 'x')), {}, cap, {}},
        LimitRow{"a body longer than promised ends at the promise",
                 LoopbackHttpServer::Answer::endless(headPromising(100)), {}, 100, {}},
        LimitRow{"a trickle that never idles", LoopbackHttpServer::Answer::trickle(headPromising(1'000'000), 5ms),
                 {.deadline = 2s}, std::nullopt, "timed out"}),
    [](const auto &info) { return test::caseName(info.param.name, info.index); });

TEST(URLSessionHTTPClientTest, AlreadyCancelledTokenThrowsWithoutSending)
{
    LoopbackHttpServer server;
    CancellationToken token;
    token.cancel();

    EXPECT_THROW(test::runTask(URLSessionHTTPClient().get(server.url("/x"), token), 10s), HTTPError);
    // Keeps the event loop running for a moment so that a request sent by mistake would reach the
    // server before the list is checked.
    test::spinFor(50ms);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(URLSessionHTTPClientTest, FileUrlGivesItsBytesWithStatusZero)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("answer.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"results":[]})");
    // Closing flushes QFile's buffer. Without it the client could read an empty file.
    file.close();

    const HTTPResponse response = test::runTask(URLSessionHTTPClient().get(QUrl::fromLocalFile(file.fileName()), {}));

    // A file URL has no HTTP exchange and therefore no status code, and the client reports that as
    // 0.
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.body, R"({"results":[]})");
}

} // namespace
} // namespace brindlecap
