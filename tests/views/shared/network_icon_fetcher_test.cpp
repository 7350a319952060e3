/*
 * Runs the network fetcher against an HTTP server inside the test and checks when it returns a
 * body and when it returns nothing. For each table row the test queues one prepared answer,
 * fetches one URL and compares the result, the time taken and the request the server saw. The
 * fetcher is built with a deadline and a limit of 1024 bytes, and the rows push against both. A
 * separate test passes URLs that are not web addresses and expects no body for them.
 */
#include "network_icon_fetcher.h"

#include "case_name.h"
#include "loopback_http_server.h"
#include "recording_icon_fetcher.h"
#include "run_task.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace brindlecap::test {
namespace {

using namespace std::chrono_literals;

// Encoded on first use instead of during static initialization; the reference stays valid for the
// rest of the program.
const QByteArray &smallPng()
{
    static const QByteArray png = iconPng(Qt::blue, 8);
    return png;
}

// A readable image on this machine that no fetch may reach; its path, or
// none when it could not be written.
QString writeLocalImage(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("secret.png"));
    QFile file(path);
    // A short write counts as a failure too. The callers assert that the path is not empty, so a
    // missing file cannot make a test pass by accident.
    if (!file.open(QIODevice::WriteOnly) || file.write(smallPng()) != smallPng().size())
        return {};
    return path;
}

// The answer is a function because the redirect row needs the path of a temporary file that exists
// only once the test body runs.
struct FetchCase {
    std::string name;
    // The answer; the server's URL for "/icon.png" is fetched.
    std::function<LoopbackHttpServer::Answer(const QString &localFile)> answer;
    // True expects the body to equal smallPng(); false expects no value at all.
    bool answered;
};

void PrintTo(const FetchCase &row, std::ostream *os)
{
    *os << row.name;
}

class NetworkFetch : public ::testing::TestWithParam<FetchCase>
{
};

TEST_P(NetworkFetch, GivesTheBodyOnlyForASmallSuccess)
{
    const FetchCase &c = GetParam();
    // Removes the directory when it is destroyed, so it must live until the fetch has ended.
    QTemporaryDir dir;
    const QString localFile = writeLocalImage(dir);
    ASSERT_FALSE(localFile.isEmpty());

    LoopbackHttpServer server;
    const LoopbackHttpServer::Answer answer = c.answer(localFile);
    server.enqueue(answer);
    // Only a silent or trickling server should run into the deadline, and
    // not before the request has reached it: on a loaded machine a shorter
    // one ended downloads before they were sent, and would cut off answers.
    const bool stalls = answer.silent || answer.trickleInterval.count() > 0;
    // An answer that does not stall gets 60 seconds, so if it ended only through the deadline, the
    // 5 second check below would fail.
    NetworkIconFetcher fetcher(nullptr, stalls ? 2s : 60s, 1024);

    QElapsedTimer elapsed;
    elapsed.start();
    // The limits are staggered: the fetcher's 2 second deadline comes first, then the 5 second
    // check, and the 10 seconds here are the last stop for a hang.
    const std::optional<QByteArray> body = runTask(fetcher.fetch(server.url(QStringLiteral("/icon.png"))), 10s);
    EXPECT_LT(elapsed.elapsed(), 5000) << "the deadline ends every download";

    if (c.answered)
        EXPECT_EQ(body, smallPng());
    else
        EXPECT_EQ(body, std::nullopt);
    // Also needed for the failing rows: it proves that the request reached the server, so the
    // missing body comes from the answer. A retry would raise the count.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, QByteArrayLiteral("GET"));
}

// The 404 and 500 rows carry a valid image, so the status alone must reject them. The oversized
// body has 2048 bytes against the limit of 1024. The trickle announces 1000 bytes, which is under
// the limit, so size is not what ends it; the deadline is.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkFetch,
    ::testing::Values(
        FetchCase{"ok with an image", [](const QString &) { return LoopbackHttpServer::Answer(200, smallPng()); },
                  true},
        FetchCase{"not found", [](const QString &) { return LoopbackHttpServer::Answer(404, smallPng()); }, false},
        FetchCase{"server error", [](const QString &) { return LoopbackHttpServer::Answer(500, smallPng()); },
                  false},
        FetchCase{"larger than the cap",
                  [](const QString &) { return LoopbackHttpServer::Answer(200, QByteArray(2048, 'x')); }, false},
        FetchCase{"redirect to a local file",
                  [](const QString &localFile) {
                      // The target holds the same readable image, so following the redirect would
                      // return a body where none is expected.
                      return LoopbackHttpServer::Answer(
                          302, {}, {{"Location", QUrl::fromLocalFile(localFile).toEncoded()}});
                  },
                  false},
        FetchCase{"never answers", [](const QString &) { return LoopbackHttpServer::Answer::silence(); }, false},
        FetchCase{"an endless body",
                  [](const QString &) {
                      return LoopbackHttpServer::Answer::endless("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                  },
                  false},
        FetchCase{"a trickle that never idles",
                  [](const QString &) {
                      return LoopbackHttpServer::Answer::trickle(
                          "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n", 5ms);
                  },
                  false}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(NetworkFetch, NeverOpensALocalFile)
{
    QTemporaryDir dir;
    const QString localFile = writeLocalImage(dir);
    ASSERT_FALSE(localFile.isEmpty());

    LoopbackHttpServer server;
    NetworkIconFetcher fetcher(nullptr, 300ms, 1024);
    for (const QUrl &url : {QUrl::fromLocalFile(localFile), QUrl(QStringLiteral("data:image/png;base64,AAAA")),
                            QUrl(QStringLiteral("qrc:/icons/x.png"))}) {
        EXPECT_EQ(runTask(fetcher.fetch(url)), std::nullopt) << url.toString().toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace brindlecap::test
