#pragma once

#include "app_store_lookup.h"
#include "store_listing.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace brindlecap::test {

// A listing with the four required fields and a version.
StoreListing listing(const QString &bundleID, const QString &storefront, const QString &version = "1.0");

// One item of the lookup service's answer, in the service's own key names.
QJsonObject serviceItem(const QString &bundleID, qint64 trackID = 1, const QString &version = "1.0");
// {"resultCount": n, "results": [items…]}
QByteArray serviceAnswer(const QList<QJsonObject> &items);

// A clock the test moves, and a sleeper that records each wait and moves the
// clock by it instead of waiting.
struct TestClock {
    QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(2, 17, 36), Qt::UTC);
    QList<double> sleeps;

    AppStoreLookup::NowFn nowFn();
    AppStoreLookup::SleeperFn sleeperFn();
};

} // namespace brindlecap::test
