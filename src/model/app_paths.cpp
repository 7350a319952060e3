#include "app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace brindlecap {

AppPaths AppPaths::standard()
{
    // The Generic locations: AppDataLocation would depend on the organisation
    // and application names, which the command line and tests do not set.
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
    return QDir().mkpath(path);
}

} // namespace brindlecap
