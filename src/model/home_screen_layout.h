#pragma once

#include "home_screen_location.h"
#include "installed_app.h"
#include "plist_value.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace brindlecap {

// The Home Screen of one device, read from its icon state. No layout (an
// unreadable or unrecognised icon state) is an expected absence: callers
// then leave every app's place absent.
struct HomeScreenLayout {
    QHash<QString, HomeScreenLocation> locations;

    bool operator==(const HomeScreenLayout &) const = default;

    // Either a list (Dock list, then page lists) or a dictionary with a
    // "buttonBar" list and optional "iconLists"; anything else is nothing.
    static std::optional<HomeScreenLayout> fromIconState(const PlistValue &iconState);

    // A simulator's "Library/SpringBoard/IconState.plist" below its data
    // folder, read only when it is a regular file of bounded size.
    static std::optional<HomeScreenLayout> fromSimulatorDataRoot(const QString &dataRoot);

    // The apps in the same order, each with its place set; apps the layout
    // does not list are in the App Library.
    QList<InstalledApp> apply(QList<InstalledApp> apps) const;
};

} // namespace brindlecap
