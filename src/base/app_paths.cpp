#include "app_paths.h"

#include <QByteArrayList>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace brindlecap {

AppPaths AppPaths::standard()
{
    // The Generic locations: AppDataLocation would depend on the organisation
    // and application names, which the command line does not set.
    const QString folderName = QStringLiteral("/Brindlecap");
    return AppPaths{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + folderName,
                    QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + folderName};
}

QString deviceFileName(QStringView prefix, QStringView deviceID)
{
    QString name;
    name.reserve(prefix.size() + deviceID.size() + 5);
    name += prefix;
    for (const QChar c : deviceID)
        name += (c == u'/' || c == QChar(u'\0')) ? QChar(u'_') : c;
    name += QStringLiteral(".json");
    return name;
}

bool ensureFolder(const QString &path)
{
    const auto isFolder = [](const QByteArray &name) {
        struct stat status {};
        return ::stat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode);
    };
    QByteArray name = QFile::encodeName(path);
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    if (name.isEmpty())
        return false;

    QByteArrayList missing;
    for (QByteArray current = name; !current.isEmpty();) {
        struct stat status {};
        if (::stat(current.constData(), &status) == 0 || errno != ENOENT)
            break;
        missing.prepend(current);
        const qsizetype slash = current.lastIndexOf('/');
        current = slash <= 0 ? QByteArray() : current.left(slash);
    }
    for (const QByteArray &folder : std::as_const(missing)) {
        // Made by the program, readable by the owner only whatever the
        // umask; another process may have made it meanwhile.
        if (::mkdir(folder.constData(), 0700) == 0)
            ::chmod(folder.constData(), 0700);
        else if (errno != EEXIST)
            return false;
    }
    return isFolder(name);
}

} // namespace brindlecap
