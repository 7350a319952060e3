/*
 * Checks how DefaultBrowser::open picks a way to open a page, using a workspace that records calls
 * instead of launching anything. It first probes for a browser, then opens the page with that
 * browser, and falls back to a plain open if there is none or it fails. URLs that are not usable
 * web addresses are dropped before the probe.
 */
#include "default_browser.h"

#include "case_name.h"
#include "recording_workspace.h"
#include "spin_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <ostream>

#include <thread>

namespace brindlecap::test {
namespace {

using namespace std::chrono_literals;

const QUrl kPage(QStringLiteral("https://apps.test/us/developer/id500001"));

// `openWiths` and `opens` are the expected numbers of calls: opening with the found browser, and
// the plain fallback.
struct BrowserCase {
    std::string name;
    std::optional<QString> browser;
    bool browserSucceeds;
    qsizetype openWiths;
    qsizetype opens;
};

void PrintTo(const BrowserCase &row, std::ostream *os)
{
    *os << row.name;
}

class DefaultBrowserOpen : public ::testing::TestWithParam<BrowserCase>
{
};

TEST_P(DefaultBrowserOpen, PrefersTheBrowserAndFallsBackOnce)
{
    const BrowserCase &c = GetParam();
    RecordingWorkspace workspace;
    workspace.browser = c.browser;
    // Leaves the completion pending so that the test can take it and answer later, from another
    // thread.
    workspace.completeAtOnce = false;

    DefaultBrowser::open(kPage, workspace);
    EXPECT_EQ(workspace.probes(), QList<QUrl>{DefaultBrowser::probeUrl()});
    EXPECT_EQ(DefaultBrowser::probeUrl().scheme(), QStringLiteral("https"));

    if (auto completion = workspace.takeCompletion()) {
        // The desktop answers from a thread of its own.
        std::thread answer([&completion, ok = c.browserSucceeds] { completion(ok); });
        // The thread uses `completion` by reference, so it has to finish before that variable goes
        // out of scope.
        answer.join();
    }
    // The fallback arrives through the event loop, so it is awaited when one is expected. The
    // flush below then gives a surplus open the chance to show up.
    if (c.opens > 0) {
        ASSERT_TRUE(spinUntil([&] { return workspace.opens().size() >= c.opens; }));
    }
    flushQueuedEvents();

    EXPECT_EQ(workspace.openWiths().size(), c.openWiths);
    for (const auto &opened : workspace.openWiths())
        EXPECT_EQ(opened, (RecordingWorkspace::Opened{*c.browser, kPage}));
    ASSERT_EQ(workspace.opens().size(), c.opens);
    for (const auto &opened : workspace.opens()) {
        EXPECT_EQ(opened.url, kPage);
        // The answer came from another thread, but the fallback has to run on the application's
        // own thread.
        EXPECT_EQ(opened.thread, QCoreApplication::instance()->thread());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultBrowserOpen,
                         ::testing::Values(BrowserCase{"no browser", std::nullopt, true, 0, 1},
                                           BrowserCase{"browser succeeds", QStringLiteral("firefox.desktop"), true,
                                                       1, 0},
                                           BrowserCase{"browser fails", QStringLiteral("firefox.desktop"), false, 1,
                                                       1}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(DefaultBrowser, OpensNothingButWebUrls)
{
    RecordingWorkspace workspace;
    workspace.browser = QStringLiteral("firefox.desktop");
    for (const QString &text : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:x"),
                                QStringLiteral("ftp://a.example"), QStringLiteral("https://"), QString()}) {
        DefaultBrowser::open(QUrl(text), workspace);
    }
    flushQueuedEvents();
    EXPECT_TRUE(workspace.probes().isEmpty());
    EXPECT_TRUE(workspace.openWiths().isEmpty());
    EXPECT_TRUE(workspace.opens().isEmpty());
}

} // namespace
} // namespace brindlecap::test
