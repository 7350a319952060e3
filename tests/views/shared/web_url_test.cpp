/*
 * Runs one table of addresses through both isWebUrl and openLink, so that what the predicate
 * accepts and what the workspace is asked to open are held to the same answer.
 */
#include "web_url.h"

#include "case_name.h"
#include "recording_workspace.h"

#include <gtest/gtest.h>

#include <ostream>

namespace brindlecap::test {
namespace {

struct UrlCase {
    std::string name;
    QString url;
    bool web;
};

void PrintTo(const UrlCase &row, std::ostream *os)
{
    *os << row.name;
}

class IsWebUrl : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(IsWebUrl, AcceptsOnlyHttpAndHttpsWithAHost)
{
    const UrlCase &c = GetParam();
    const QUrl url(c.url);
    EXPECT_EQ(isWebUrl(url), c.web) << c.url.toStdString();

    // A new recorder for each row keeps the count to that row's own call: the http row must leave
    // one open behind, the javascript row none. Either way openWiths stays empty, so a refused
    // address does not slip out by the other route.
    RecordingWorkspace workspace;
    openLink(url, workspace);
    EXPECT_EQ(workspace.opens().size(), c.web ? 1 : 0);
    EXPECT_TRUE(workspace.openWiths().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsWebUrl,
    ::testing::Values(UrlCase{"https", "https://apps.test/us/app/id1", true},
                      UrlCase{"http", "http://a.example/", true},
                      UrlCase{"upper-case scheme and host", "HTTPS://A.EXAMPLE/x", true},
                      UrlCase{"local file", "file:///etc/passwd", false},
                      UrlCase{"script", "javascript:alert(1)", false}, UrlCase{"ftp", "ftp://a.example/", false},
                      UrlCase{"no host", "https://", false}, UrlCase{"data", "data:text/plain,x", false},
                      UrlCase{"resource", "qrc:/icons/x.png", false}, UrlCase{"relative", "/etc/passwd", false},
                      UrlCase{"empty", "", false}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

} // namespace
} // namespace brindlecap::test
