#pragma once

#include <QString>

namespace brindlecap {

// Earlier versions kept their data under "Quenmar". At every start, before
// anything reads its stores, the data and cache folders move to
// "Brindlecap", one rename per location and never merged. Nothing here
// fails or reports: whatever cannot be moved stays where it is.
void migrateLegacyFolders();

// The same for given data and cache roots (the generic data and cache
// locations in the program).
void migrateLegacyFolders(const QString &dataRoot, const QString &cacheRoot);

// Renames `from` to `to` when something (a folder, a file, a symlink) is at
// `from` and nothing, not even a dangling symlink, is at `to`.
void moveLegacyFolder(const QString &from, const QString &to);

} // namespace brindlecap
