/*
 * Builds the sample data the lookup tests share, in our own form and in that of the service, and a
 * clock that moves when a test sleeps on it. For the same bundle ID, listing and serviceItem give
 * the same names and default track ID.
 */
#include "lookup_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace brindlecap::test {

namespace {

QCoro::Task<void> finished()
{
    co_return;
}

} // namespace

StoreListing listing(const QString &bundleID, const QString &storefront, const QString &version)
{
    StoreListing result;
    result.trackID = 1;
    result.trackName = bundleID + " app";
    result.bundleID = bundleID;
    result.version = version;
    result.storefront = storefront;
    return result;
}

QJsonObject serviceItem(const QString &bundleID, qint64 trackID, const QString &version)
{
    return QJsonObject{{"trackId", trackID},
                       {"trackName", bundleID + " app"},
                       {"bundleId", bundleID},
                       {"version", version}};
}

QByteArray serviceAnswer(const QList<QJsonObject> &items)
{
    QJsonArray results;
    for (const QJsonObject &item : items)
        results.append(item);
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}})
        .toJson(QJsonDocument::Compact);
}

AppStoreLookup::NowFn TestClock::nowFn()
{
    // Reads the clock through a pointer, so the TestClock must outlive the function.
    return [this] { return now; };
}

AppStoreLookup::SleeperFn TestClock::sleeperFn()
{
    // Not a coroutine itself: it does its work at once and hands back a task
    // that has already finished.
    return [this](double seconds, CancellationToken) {
        sleeps.append(seconds);
        // Rounds to whole milliseconds: a wait of 0.25 seconds moves the clock by 250.
        now = now.addMSecs(qRound64(seconds * 1000));
        return finished();
    };
}

} // namespace brindlecap::test
