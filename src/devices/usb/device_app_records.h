#pragma once

#include "app_sizes.h"
#include "installed_app.h"
#include "plist_value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The USB application lookup's records as installed apps, and the rules the
// simulator records share with them. Nothing here fails: a missing key or a
// value of another kind gives the field's default.
namespace brindlecap::DeviceAppRecords {

// What a full read asks the device for: the device's own keys, then the
// Info.plist keys the capability reader needs. Sizes are asked for apart.
const QStringList &requestedAttributes();

// "SBAppTags" entries that keep an app off the list.
const QStringList &hiddenTags();

// Keys too bulky or too private to show among an app's raw attributes.
const QStringList &rawExcludedKeys();

// Every app record of a lookup result (keyed by bundle identifier), in
// display-name order. Entries that are not records are dropped.
QList<InstalledApp> apps(const QVariantMap &fromLookup);

// One record; the bundle identifier is the lookup's key, whatever the
// record claims.
InstalledApp app(const QString &bundleID, const QVariantMap &record);

// One line for the inspector. Strings stay as they are; containers get a
// compact description cut to 200 user-perceived characters and "…".
QString rawAttributeText(const PlistValue &value);

// The sizes of a size-only lookup; records without either size get no entry.
QHash<QString, AppSizes> sizes(const QVariantMap &fromLookup);

// Stable, by display name, case-insensitively in the current locale.
void sortByDisplayName(QList<InstalledApp> &apps);

} // namespace brindlecap::DeviceAppRecords
