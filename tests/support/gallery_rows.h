#pragma once

#include "app_row.h"
#include "installed_app.h"
#include "store_status.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUrl>

namespace brindlecap::test {

// The screenshots' device: the catalogue plus generated apps, 30 in all,
// with every status, three system apps and sizes on most, so that a window
// looks lived in. Rows come from makeRows over statuses built in code: no
// lookup and no network.
QList<InstalledApp> galleryApps();
QHash<QString, StoreStatus> galleryStatuses(const QDateTime &now);
QList<AppRow> galleryRows(const QDateTime &now);

// The artwork of the generated apps, coloured PNGs made here (the
// catalogue's own comes from catalogueArtwork()).
QHash<QUrl, QByteArray> galleryArtwork();

class ViewFixture;

// Puts the fixture on Ada's iPhone with the gallery's rows and artwork, a
// finished refresh and the app with an update selected.
void showGalleryDevice(ViewFixture &fixture);

} // namespace brindlecap::test
