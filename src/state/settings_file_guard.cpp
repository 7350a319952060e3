#include "settings_file_guard.h"

#include "app_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace brindlecap {

bool isUsableSettingsFile(const QString &path, qint64 maxBytes)
{
    struct stat status {};
    // stat follows every link: what counts is what the path finally names.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode) && status.st_size <= maxBytes;
}

QStringList userSettingsFiles()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/';
    const QString organization = QCoreApplication::organizationName();
    return {folder + organization + u'/' + QCoreApplication::applicationName() + QStringLiteral(".conf"),
            folder + organization + QStringLiteral(".conf")};
}

bool useSettingsFilesOnlyIfUsable()
{
    for (const QString &file : userSettingsFiles()) {
        if (isUsableSettingsFile(file))
            continue;
        // A device is not a folder, so no file can exist below it: QSettings
        // finds nothing to read, cannot write, and keeps every change in its
        // own memory for the rest of the run.
        const QString nowhere = QStringLiteral("/dev/null");
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, nowhere);
            QSettings::setPath(format, QSettings::SystemScope, nowhere);
        }
        AppLog::report(AppLog::Level::warning, LogMessage::settingsFileUnusable, nullptr);
        return false;
    }
    return true;
}

} // namespace brindlecap
