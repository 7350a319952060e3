/*
 * Runs a table of address texts through serviceURL() and checks which are refused and how the
 * accepted ones read when written back. A null expectation means no value may come back; otherwise
 * the text of the returned QUrl must match exactly. The accepted rows are https addresses with a
 * host, and plain http ones whose host is a numeric loopback address.
 */
#include "case_name.h"
#include "service_url.h"

#include <gtest/gtest.h>

using namespace brindlecap;

namespace {

struct ServiceURLCase {
    const char *name;
    const char *text;
    // The accepted URL as QUrl writes it back; null when refused.
    const char *accepted;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the struct;
// without it a failure would print raw bytes.
void PrintTo(const ServiceURLCase &c, std::ostream *os)
{
    *os << c.name;
}

class ServiceURLTest : public testing::TestWithParam<ServiceURLCase> {};

TEST_P(ServiceURLTest, AcceptsOnlySafeServiceAddresses)
{
    const auto &c = GetParam();
    const std::optional<QUrl> url = serviceURL(QString::fromUtf8(c.text));
    if (!c.accepted) {
        // The streamed text is evaluated only when the expectation fails, that is when url holds a
        // value, so an empty optional is not dereferenced.
        EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
        return;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toString(), QString::fromUtf8(c.accepted));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceURLTest,
    testing::Values(
        ServiceURLCase{"https with a path", "https://analytics.example/base/", "https://analytics.example/base/"},
        ServiceURLCase{"https with a port", "https://analytics.example:8443", "https://analytics.example:8443"},
        ServiceURLCase{"upper-case scheme", "HTTPS://analytics.example", "https://analytics.example"},
        ServiceURLCase{"http loopback with port", "http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        ServiceURLCase{"http short loopback", "http://127.1", "http://127.0.0.1"},
        ServiceURLCase{"http hex loopback", "http://0x7f000001/", "http://127.0.0.1/"},
        ServiceURLCase{"http other loopback address", "http://127.8.9.10", "http://127.8.9.10"},
        ServiceURLCase{"http IPv6 loopback", "http://[::1]:9000", "http://[::1]:9000"},
        ServiceURLCase{"http localhost is a name", "http://localhost:8080", nullptr},
        ServiceURLCase{"http public host", "http://example.com", nullptr},
        ServiceURLCase{"http private address", "http://192.168.1.10", nullptr},
        ServiceURLCase{"http any address", "http://0.0.0.0", nullptr},
        ServiceURLCase{"ftp", "ftp://x", nullptr},
        ServiceURLCase{"file", "file:///tmp/feed", nullptr},
        ServiceURLCase{"user and password", "https://u:p@x.example", nullptr},
        ServiceURLCase{"user only", "https://u@x.example", nullptr},
        ServiceURLCase{"password only", "https://:p@x.example", nullptr},
        ServiceURLCase{"fragment", "https://x.example#f", nullptr},
        ServiceURLCase{"empty fragment", "https://x.example#", nullptr},
        ServiceURLCase{"no host", "https:///path", nullptr},
        ServiceURLCase{"empty", "", nullptr},
        ServiceURLCase{"bare word", "x", nullptr},
        ServiceURLCase{"invalid in strict mode", "https://x.example/a b", nullptr}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

} // namespace
