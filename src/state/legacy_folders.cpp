#include "legacy_folders.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace brindlecap {

namespace {

// lstat, so a dangling symlink counts as something. A path that cannot be
// examined (no search permission on a parent) counts as nothing.
bool somethingAt(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0;
}

void migrateIn(const QString &root)
{
    if (root.isEmpty())
        return;
    moveLegacyFolder(root + QStringLiteral("/Quenmar"), root + QStringLiteral("/Brindlecap"));
}

} // namespace

void moveLegacyFolder(const QString &from, const QString &to)
{
    const QByteArray oldPath = QFile::encodeName(from);
    const QByteArray newPath = QFile::encodeName(to);
    if (!somethingAt(oldPath) || somethingAt(newPath))
        return;
    // RENAME_NOREPLACE closes the gap between the test and the move, and
    // keeps rename(2) from replacing an empty folder that appeared meanwhile.
    if (::renameat2(AT_FDCWD, oldPath.constData(), AT_FDCWD, newPath.constData(), RENAME_NOREPLACE) == 0)
        return;
    // File systems without the flag: the plain rename, after one more look.
    if ((errno == EINVAL || errno == ENOSYS) && !somethingAt(newPath))
        ::rename(oldPath.constData(), newPath.constData());
}

void migrateLegacyFolders(const QString &dataRoot, const QString &cacheRoot)
{
    migrateIn(dataRoot);
    migrateIn(cacheRoot);
}

void migrateLegacyFolders()
{
    // The generic locations: they depend on no application or organisation
    // name, which nobody has set this early, and they honour XDG_DATA_HOME
    // and XDG_CACHE_HOME.
    migrateLegacyFolders(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                         QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
}

} // namespace brindlecap
