/*
 * Checks AppIconView on top of an IconCache whose downloads come from a recording fetcher, so a
 * test decides what a URL is answered with and when. A view asks the cache, the cache asks the
 * fetcher, and the image arrives through the event loop, which is why tests pump events or poll
 * before they look. A gate holds an answer back until it is opened, which makes the order of late
 * answers repeatable.
 */
#include "app_icon_view.h"

#include "icon_cache.h"
#include "qt_print.h"
#include "recording_icon_fetcher.h"
#include "spin_until.h"

#include <gtest/gtest.h>

#include <memory>

namespace brindlecap::test {
namespace {

using namespace std::chrono_literals;

class AppIconViewTest : public ::testing::Test
{
protected:
    // Both conditions are needed: no image, and the dashed symbol set as a property. Once an image
    // shows, that property is no longer set.
    static bool showsPlaceholder(const AppIconView &view)
    {
        return !view.hasImage() && view.property("symbol").toString() == QStringLiteral("app.dashed");
    }

    // The fetcher is given pointers to the gates. Members are destroyed in reverse order, so the
    // gates outlive the cache and the fetcher declared below them.
    Gate gate;
    Gate secondGate;
    std::shared_ptr<RecordingIconFetcher> fetcher = std::make_shared<RecordingIconFetcher>();
    IconCache cache{fetcher};
    const QUrl first{QStringLiteral("https://icons.test/first-100.png")};
    const QUrl second{QStringLiteral("https://icons.test/second-100.png")};
};

TEST_F(AppIconViewTest, WithoutAUrlShowsThePlaceholderAndAsksNothing)
{
    AppIconView view(cache, 28);
    view.setUrl(std::nullopt);
    flushQueuedEvents();
    EXPECT_TRUE(showsPlaceholder(view));
    EXPECT_TRUE(fetcher->calls().isEmpty());
    EXPECT_EQ(view.size(), QSize(28, 28));
}

TEST_F(AppIconViewTest, ALocalFileIsNeverAsked)
{
    AppIconView view(cache, 28);
    // A file URL is treated like no URL at all: the placeholder shows and the fetcher records no
    // call.
    view.setUrl(QUrl(QStringLiteral("file:///etc/passwd")));
    flushQueuedEvents();
    EXPECT_TRUE(showsPlaceholder(view));
    EXPECT_TRUE(fetcher->calls().isEmpty());
}

TEST_F(AppIconViewTest, AFailedDownloadIsTriedAgainByTheNextView)
{
    const QUrl text(QStringLiteral("https://icons.test/text.png"));
    fetcher->answer(text, QByteArrayLiteral("not an image"));
    // Covers two kinds of failure: `first` has no answer set up, and `text` is answered with bytes
    // that are not an image.
    for (const QUrl &url : {first, text}) {
        AppIconView one(cache, 28);
        one.setUrl(url);
        // Waits for the download to end as well as to start. A second view that asked while it was
        // still in flight would share it, and the count would stay at one.
        ASSERT_TRUE(spinUntil([&] { return fetcher->callCount(url) == 1 && !cache.isInFlight(url); }));
        AppIconView two(cache, 28);
        two.setUrl(url);
        ASSERT_TRUE(spinUntil([&] { return fetcher->callCount(url) == 2 && !cache.isInFlight(url); }));
        EXPECT_TRUE(showsPlaceholder(one));
        EXPECT_TRUE(showsPlaceholder(two));
        EXPECT_EQ(cache.cached(url), std::nullopt);
    }
}

TEST_F(AppIconViewTest, TwoViewsShareOneDownload)
{
    fetcher->answer(first, iconPng(Qt::red));
    // Holding the answer keeps the download in flight while both views ask, so the single call
    // shows sharing and not a hit on a finished image.
    fetcher->hold(first, &gate);
    AppIconView table(cache, 28);
    AppIconView sheet(cache, 20);
    table.setUrl(first);
    sheet.setUrl(first);
    flushQueuedEvents();
    EXPECT_TRUE(showsPlaceholder(table));
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return table.hasImage() && sheet.hasImage(); }));
    EXPECT_EQ(fetcher->callCount(first), 1);
    EXPECT_FALSE(table.property("symbol").isValid());
}

TEST_F(AppIconViewTest, AnImmediateAnswerIsCachedForTheNextView)
{
    fetcher->answer(first, iconPng(Qt::red));
    AppIconView one(cache, 28);
    one.setUrl(first);
    ASSERT_TRUE(spinUntil([&] { return one.hasImage(); }));
    // The size differs from that of the first view, yet no second download follows, so one cached
    // image serves both sizes.
    AppIconView two(cache, 64);
    two.setUrl(first);
    ASSERT_TRUE(spinUntil([&] { return two.hasImage(); }));
    EXPECT_EQ(fetcher->callCount(first), 1);
}

TEST_F(AppIconViewTest, ANewUrlDropsTheLateAnswerOfTheOld)
{
    fetcher->answer(first, iconPng(Qt::red));
    fetcher->answer(second, iconPng(Qt::blue));
    fetcher->hold(first, &gate);
    fetcher->hold(second, &secondGate);
    AppIconView view(cache, 64);
    view.setUrl(first);
    view.setUrl(second);
    EXPECT_TRUE(showsPlaceholder(view));
    EXPECT_EQ(view.url(), second);

    gate.open();
    // Waits until the old answer has reached the cache, then delivers queued events, so that a
    // wrong update of the view would have happened by now. The old image is still cached; the view
    // just ignores it.
    ASSERT_TRUE(spinUntil([&] { return cache.cached(first).has_value(); }));
    flushQueuedEvents();
    EXPECT_TRUE(showsPlaceholder(view)) << "the old URL's image must not show";

    secondGate.open();
    ASSERT_TRUE(spinUntil([&] { return view.hasImage(); }));
}

TEST_F(AppIconViewTest, AViewDeletedWhileWaitingIsLeftAlone)
{
    fetcher->answer(first, iconPng(Qt::red));
    fetcher->hold(first, &gate);
    auto view = std::make_unique<AppIconView>(cache, 28);
    view->setUrl(first);
    // The view goes away while its answer is held. The download still has to complete and be
    // cached, without touching the deleted view.
    view.reset();
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return cache.cached(first).has_value(); }));
}

TEST_F(AppIconViewTest, ThePlaceholderIsHalfTheIcon)
{
    AppIconView view(cache, 64);
    // The margin is a quarter of the side: 64 gives an inset of 16 and a square of 32, and 20
    // gives 5 and 10.
    EXPECT_EQ(view.placeholderRect(), QRectF(16, 16, 32, 32));
    EXPECT_EQ(AppIconView::placeholderRect(QRectF(0, 0, 20, 20)), QRectF(5, 5, 10, 10));
}

} // namespace
} // namespace brindlecap::test
