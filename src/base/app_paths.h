#pragma once

#include <QString>
#include <QStringView>

namespace brindlecap {

// The program's two folders: dataFolder keeps what must survive (version
// history), cacheFolder what can be measured or fetched again (lookup.json,
// measured sizes). Services take an AppPaths rather than asking Qt, so they
// can be pointed at any folder, never only the user's own.
struct AppPaths {
    QString dataFolder;
    QString cacheFolder;

    bool operator==(const AppPaths &) const = default;

    // ~/.local/share/Brindlecap and ~/.cache/Brindlecap, honouring
    // XDG_DATA_HOME and XDG_CACHE_HOME. Only computes; creates nothing.
    static AppPaths standard();
};

// prefix + deviceID + ".json", with every "/" and NUL of the identifier
// replaced by "_". The one place where a device identifier becomes part of a
// path: a "/" would escape into sub-folders and a NUL would cut the path.
QString deviceFileName(QStringView prefix, QStringView deviceID);

// Creates the folder with its missing parents, each readable by the owner
// only (0700), since they hold what is on the user's devices; a folder that
// exists keeps its mode. True when the folder exists afterwards.
bool ensureFolder(const QString &path);

} // namespace brindlecap
