#include "settings_file_guard.h"

#include "app_log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSet>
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

namespace {

// A device is not a folder, so no file can exist below it: QSettings finds
// nothing to read there, cannot write, and keeps every change in its own
// memory for the rest of the run.
const QString nowhere = QStringLiteral("/dev/null");

// The files found unusable during the run.
QSet<QString> &refusedFiles()
{
    static QSet<QString> files;
    return files;
}

QStringList filesOf(const QSettings &settings)
{
    QStringList files{settings.fileName()};
    // QSettings() also reads the organisation's file, and reads it again
    // when it saves.
    const QStringList user = userSettingsFiles();
    if (settings.fallbacksEnabled() && files.first() == user.first())
        files = user;
    return files;
}

// Whether these files may be read and written now. One found unusable is
// refused for good, and said once.
bool filesUsableNow(const QStringList &files)
{
    bool usable = true;
    bool newlyRefused = false;
    for (const QString &file : files) {
        if (file.isEmpty())
            continue;
        // Where the start sent them after one of its checks failed: that
        // was said then, and nothing can be written there.
        if (refusedFiles().contains(file) || file.startsWith(nowhere + u'/')) {
            usable = false;
            continue;
        }
        if (isUsableSettingsFile(file))
            continue;
        refusedFiles().insert(file);
        newlyRefused = true;
        usable = false;
    }
    if (newlyRefused)
        AppLog::report(AppLog::Level::warning, LogMessage::settingsFileUnusable, nullptr);
    return usable;
}

} // namespace

bool settingsFilesUsableNow(const QSettings &settings)
{
    return filesUsableNow(filesOf(settings));
}

void syncSettingsIfUsable(QSettings &settings)
{
    if (settingsFilesUsableNow(settings))
        settings.sync();
}

bool syncUserSettingsIfUsable()
{
    // Checked before QSettings() is made: making one reads the files.
    if (!filesUsableNow(userSettingsFiles()))
        return false;
    QSettings().sync();
    return true;
}

SettingsSaveGuard::SettingsSaveGuard(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool SettingsSaveGuard::eventFilter(QObject *watched, QEvent *event)
{
    // A QSettings object writes its changes when this event reaches it; the
    // event posted after a change is not posted again until a write has
    // happened, so the changes wait in memory for the next save allowed.
    if (event->type() == QEvent::UpdateRequest) {
        if (const auto *settings = qobject_cast<const QSettings *>(watched); settings && !settingsFilesUsableNow(*settings))
            return true;
    }
    return false;
}

bool useSettingsFilesOnlyIfUsable()
{
    for (const QString &file : userSettingsFiles()) {
        if (isUsableSettingsFile(file))
            continue;
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, nowhere);
            QSettings::setPath(format, QSettings::SystemScope, nowhere);
        }
        for (const QString &refused : userSettingsFiles())
            refusedFiles().insert(refused);
        AppLog::report(AppLog::Level::warning, LogMessage::settingsFileUnusable, nullptr);
        return false;
    }
    return true;
}

} // namespace brindlecap
