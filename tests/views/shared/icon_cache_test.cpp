#include "icon_cache.h"

#include "qt_print.h"
#include "recording_icon_fetcher.h"
#include "run_task.h"
#include "spin_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

class IconCacheTest : public ::testing::Test
{
protected:
    Gate gate;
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

    EXPECT_TRUE(runTask(cache.image(url)).has_value());
    EXPECT_EQ(fetcher->callCount(url), 1) << "a cached image costs no second request";
    EXPECT_FALSE(cache.isInFlight(url));
}

TEST_F(IconCacheTest, FailuresAreNotRemembered)
{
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
    flushQueuedEvents();
    EXPECT_TRUE(fetcher->calls().isEmpty());
}

TEST_F(IconCacheTest, CallersAtTheSameTimeShareOneDownload)
{
    fetcher->answer(url, png);
    fetcher->hold(url, &gate);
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
    cache.load(url);
    EXPECT_EQ(cache.cached(url), std::nullopt) << "cached() never waits";
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(loaded.first().first().toUrl(), url);
    EXPECT_EQ(fetcher->callCount(url), 1);
    cache.load(url);
    EXPECT_EQ(fetcher->callCount(url), 1) << "a cached URL is not loaded again";

    const QUrl missing(QStringLiteral("https://icons.test/missing.png"));
    cache.load(missing);
    flushQueuedEvents();
    EXPECT_EQ(loaded.count(), 1);
}

} // namespace
} // namespace brindlecap::test
