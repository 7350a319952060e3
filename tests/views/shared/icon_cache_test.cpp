/*
 * Drives IconCache with a fetcher that records its calls and can hold an answer behind a gate, so
 * a test decides when a download ends. Answers and holds are set first, then requests are started,
 * the pending state is checked, the gate is opened and the event loop runs until things settle.
 * image() gives a task that ends with a picture or nothing, load() works in the background and
 * announces success by signal, and cached() looks without waiting. Call counts on the fetcher show
 * which requests were shared, repeated or never made.
 */
#include "icon_cache.h"

#include "qt_print.h"
#include "recording_icon_fetcher.h"
#include "run_task.h"
#include "spin_until.h"

#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace brindlecap::test {
namespace {

class IconCacheTest : public ::testing::Test
{
protected:
    // Declared first and so destroyed last: hold() receives its address, and the cache and fetcher
    // members go before it.
    Gate gate;
    // Shared with the cache, so a test can set answers and read the call counts of the very
    // fetcher the cache uses.
    std::shared_ptr<RecordingIconFetcher> fetcher = std::make_shared<RecordingIconFetcher>();
    IconCache cache{fetcher};
    const QUrl url{QStringLiteral("https://icons.test/a-100.png")};
    const QByteArray png = iconPng(Qt::red, 40);
};

TEST_F(IconCacheTest, DecodesAndKeepsTheImage)
{
    fetcher->answer(url, png);
    const std::optional<QImage> image = runTask(cache.image(url));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(40, 40));
    EXPECT_TRUE(cache.cached(url).has_value());

    // The second request for the same URL must be served from memory, which the call count of 1
    // below confirms.
    EXPECT_TRUE(runTask(cache.image(url)).has_value());
    EXPECT_EQ(fetcher->callCount(url), 1) << "a cached image costs no second request";
    EXPECT_FALSE(cache.isInFlight(url));
}

TEST_F(IconCacheTest, FailuresAreNotRemembered)
{
    // Two kinds of failure are tried: the fixture's URL has no answer registered, while this one
    // delivers bytes that do not decode. Both are asked for twice and must reach the fetcher
    // twice.
    const QUrl notImage(QStringLiteral("https://icons.test/text.png"));
    fetcher->answer(notImage, QByteArrayLiteral("<html>not an image</html>"));
    for (const QUrl &failing : {url, notImage}) {
        EXPECT_EQ(runTask(cache.image(failing)), std::nullopt);
        EXPECT_EQ(runTask(cache.image(failing)), std::nullopt);
        EXPECT_EQ(fetcher->callCount(failing), 2) << failing.toString().toStdString();
        EXPECT_EQ(cache.cached(failing), std::nullopt);
        EXPECT_FALSE(cache.isInFlight(failing));
    }
}

TEST_F(IconCacheTest, FetchesOnlyWebUrls)
{
    for (const QString &text : {QStringLiteral("file:///etc/passwd"), QStringLiteral("qrc:/icons/a.png"),
                                QStringLiteral("data:image/png;base64,AAAA"), QString()}) {
        EXPECT_EQ(runTask(cache.image(QUrl(text))), std::nullopt);
        cache.load(QUrl(text));
    }
    // load() makes its requests later from the event loop, so the pending events must run first;
    // otherwise an empty call list would prove nothing.
    flushQueuedEvents();
    EXPECT_TRUE(fetcher->calls().isEmpty());
}

TEST_F(IconCacheTest, CallersAtTheSameTimeShareOneDownload)
{
    fetcher->answer(url, png);
    fetcher->hold(url, &gate);
    // Both tasks are created before the gate opens, so the second call meets the download that the
    // first one started.
    QCoro::Task<std::optional<QImage>> first = cache.image(url);
    QCoro::Task<std::optional<QImage>> second = cache.image(url);
    EXPECT_TRUE(cache.isInFlight(url));
    gate.open();
    EXPECT_TRUE(runTask(std::move(first)).has_value());
    EXPECT_TRUE(runTask(std::move(second)).has_value());
    EXPECT_EQ(fetcher->callCount(url), 1);
    EXPECT_FALSE(cache.isInFlight(url));
}

TEST_F(IconCacheTest, ASharedFailureReachesEveryCaller)
{
    // No answer is registered, so the held request fails once released. The single call shows that
    // the second caller receives that failure instead of trying again.
    fetcher->hold(url, &gate);
    QCoro::Task<std::optional<QImage>> first = cache.image(url);
    QCoro::Task<std::optional<QImage>> second = cache.image(url);
    gate.open();
    EXPECT_EQ(runTask(std::move(first)), std::nullopt);
    EXPECT_EQ(runTask(std::move(second)), std::nullopt);
    EXPECT_EQ(fetcher->callCount(url), 1);
}

TEST_F(IconCacheTest, LoadAnnouncesOnlyASuccess)
{
    fetcher->answer(url, png);
    fetcher->hold(url, &gate);
    QSignalSpy loaded(&cache, &IconCache::imageLoaded);
    cache.load(url);
    // Repeating a pending load must add neither a request nor a second signal.
    cache.load(url);
    EXPECT_EQ(cache.cached(url), std::nullopt) << "cached() never waits";
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(loaded.first().first().toUrl(), url);
    EXPECT_EQ(fetcher->callCount(url), 1);
    cache.load(url);
    EXPECT_EQ(fetcher->callCount(url), 1) << "a cached URL is not loaded again";

    // Without a registered answer this load fails, and the signal count has to stay at 1.
    const QUrl missing(QStringLiteral("https://icons.test/missing.png"));
    cache.load(missing);
    flushQueuedEvents();
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(IconCacheTest, KeepsTheImageAtTheSizeItIsDrawn)
{
    const QUrl large(QStringLiteral("https://icons.test/large.png"));
    fetcher->answer(large, iconPng(Qt::blue, 60));
    fetcher->answer(url, png);
    // The source is 60 pixels wide and 28 are asked for. The cache keeps the reduced picture, as
    // cached() shows below, and not the full one.
    const std::optional<QImage> reduced = runTask(cache.image(large, 28));
    ASSERT_TRUE(reduced.has_value());
    EXPECT_EQ(reduced->size(), QSize(28, 28));
    EXPECT_EQ(cache.cached(large)->size(), QSize(28, 28));
    // A smaller image is never blown up.
    EXPECT_EQ(runTask(cache.image(url, 56))->size(), QSize(40, 40));
}

TEST(ReducedIcon, PaintsAsTheOriginalScaledDown)
{
    const QImage original = QImage::fromData(iconPng(Qt::darkCyan, 100));
    // All three edges are below the original's 100 pixels, so each one really scales down.
    for (const int edge : {20, 28, 64}) {
        const QImage reduced = reducedIcon(original, edge);
        EXPECT_EQ(reduced.size(), QSize(edge, edge));
        // QImage equality also compares the format, so the reference must use the one that
        // reducedIcon returns.
        QImage direct(edge, edge, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialized pixels, which would shine through wherever the icon is
        // transparent.
        direct.fill(Qt::transparent);
        QPainter painter(&direct);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, edge, edge), original);
        painter.end();
        EXPECT_EQ(reduced, direct) << edge;
    }
    // An edge of 0 sets no limit, and an edge equal to the picture's own leaves nothing to reduce.
    EXPECT_EQ(reducedIcon(original, 0), original);
    EXPECT_EQ(reducedIcon(original, 100), original);
}

// A 20 × 20 image counts 4 bytes per pixel, 1600 in all, so the limit of 4800 holds exactly three.
// Images 0, 1 and 2 fill it, reading 0 makes it the most recent, and loading 3 must then push out
// 1.
TEST_F(IconCacheTest, DropsTheLeastRecentlyUsedOnceOverItsBytes)
{
    // Room for three 20 × 20 images.
    IconCache small(fetcher, nullptr, 3 * 20 * 20 * 4);
    QList<QUrl> urls;
    for (int i = 0; i < 4; ++i) {
        urls << QUrl(QStringLiteral("https://icons.test/lru-%1.png").arg(i));
        fetcher->answer(urls.last(), iconPng(Qt::red, 20));
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(runTask(small.image(urls.at(i))).has_value());
    // Exactly at the limit is still allowed; only going over it evicts.
    EXPECT_EQ(small.cachedBytes(), 3 * 20 * 20 * 4);
    // Painting the first marks it used.
    EXPECT_TRUE(small.cached(urls.at(0)).has_value());
    ASSERT_TRUE(runTask(small.image(urls.at(3))).has_value());

    EXPECT_TRUE(small.cached(urls.at(0)).has_value());
    EXPECT_FALSE(small.cached(urls.at(1)).has_value()) << "the least recently used goes first";
    EXPECT_TRUE(small.cached(urls.at(2)).has_value());
    EXPECT_TRUE(small.cached(urls.at(3)).has_value());
    EXPECT_EQ(small.cachedBytes(), 3 * 20 * 20 * 4);
    // An evicted image is downloaded again.
    ASSERT_TRUE(runTask(small.image(urls.at(1))).has_value());
    EXPECT_EQ(fetcher->callCount(urls.at(1)), 2);
}

TEST_F(IconCacheTest, RunsAFewDownloadsAtOnceAndStartsAFewPerPass)
{
    QList<QUrl> urls;
    // Three times the running limit, so two thirds of the loads have to wait in the queue.
    for (int i = 0; i < 3 * IconCache::maxRunning; ++i) {
        urls << QUrl(QStringLiteral("https://icons.test/bound-%1.png").arg(i));
        fetcher->answer(urls.last(), png);
        fetcher->hold(urls.last(), &gate);
        cache.load(urls.last());
    }
    EXPECT_TRUE(fetcher->calls().isEmpty()) << "no request is made inside load()";
    QCoreApplication::processEvents();
    // A single pass may start fewer downloads than the limit, hence an upper bound and not an
    // exact count.
    EXPECT_LE(fetcher->calls().size(), IconCache::startsPerPass);
    ASSERT_TRUE(spinUntil([&] { return fetcher->waiting() == IconCache::maxRunning; }));
    // Gives the cache a chance to start too many; with the gate closed the number of calls must
    // stay at the limit.
    flushQueuedEvents();
    EXPECT_EQ(fetcher->calls().size(), IconCache::maxRunning);
    EXPECT_EQ(cache.queued(), urls.size() - IconCache::maxRunning);
    // In the order asked.
    EXPECT_EQ(fetcher->calls(), urls.mid(0, IconCache::maxRunning));

    gate.open();
    ASSERT_TRUE(spinUntil([&] { return std::all_of(urls.cbegin(), urls.cend(), [&](const QUrl &each) {
        return cache.cached(each).has_value();
    }); }));
    // Each URL is cached by now, so a total equal to the number of URLs means one request apiece.
    EXPECT_EQ(fetcher->calls().size(), urls.size());
}

TEST_F(IconCacheTest, TakesBackOnlyALoadThatNobodyWaitsFor)
{
    QList<QUrl> urls;
    // The first maxRunning loads take all the slots. The two extra ones stay queued: one to be
    // withdrawn, the last to gain a waiter.
    for (int i = 0; i < IconCache::maxRunning + 2; ++i) {
        urls << QUrl(QStringLiteral("https://icons.test/back-%1.png").arg(i));
        fetcher->answer(urls.last(), png);
        fetcher->hold(urls.last(), &gate);
        cache.load(urls.last());
    }
    ASSERT_TRUE(spinUntil([&] { return fetcher->waiting() == IconCache::maxRunning; }));
    const QUrl running = urls.first();
    const QUrl queued = urls.at(IconCache::maxRunning);
    const QUrl awaited = urls.last();
    // Asking for a URL that load() has already queued adds a waiter to that entry, which is what
    // protects it from withdraw().
    QCoro::Task<std::optional<QImage>> view = cache.image(awaited);

    EXPECT_FALSE(cache.withdraw(running)) << "a started download runs on";
    EXPECT_TRUE(cache.withdraw(queued));
    EXPECT_FALSE(cache.isInFlight(queued));
    EXPECT_FALSE(cache.withdraw(awaited)) << "a view waits for it";

    gate.open();
    EXPECT_TRUE(runTask(std::move(view)).has_value());
    // Waits until nothing runs or is queued, so a withdrawn load that was still going to start
    // would have shown up in the call count.
    ASSERT_TRUE(spinUntil([&] { return cache.running() == 0 && cache.queued() == 0; }));
    EXPECT_EQ(fetcher->callCount(queued), 0);
    EXPECT_FALSE(cache.cached(queued).has_value());
    EXPECT_TRUE(cache.cached(running).has_value());
}

TEST_F(IconCacheTest, HoldsTheMemoryTrimOffWhileDownloadsArePending)
{
    IdleMemoryTrim &trim = IdleMemoryTrim::shared();
    // The trim object is shared, so holds are compared with the count found here rather than with
    // zero.
    const int before = trim.holds();
    fetcher->answer(url, png);
    fetcher->hold(url, &gate);
    const QUrl other(QStringLiteral("https://icons.test/other.png"));
    cache.load(url);
    cache.load(other);
    // Two pending downloads take one hold together, not one each.
    EXPECT_EQ(trim.holds(), before + 1);
    EXPECT_FALSE(trim.isPending());
    // Another's failure ends its download, not the wave.
    ASSERT_TRUE(spinUntil([&] { return !cache.isInFlight(other); }));
    EXPECT_EQ(trim.holds(), before + 1);

    gate.open();
    ASSERT_TRUE(spinUntil([&] { return !cache.isInFlight(url); }));
    EXPECT_EQ(trim.holds(), before);
    // With holds left from elsewhere the trim would rightly not be pending, so it is checked only
    // when there were none before.
    if (before == 0)
        EXPECT_TRUE(trim.isPending()) << "the trim follows the last download";
}

} // namespace
} // namespace brindlecap::test
