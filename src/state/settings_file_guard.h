#pragma once

#include <QObject>
#include <QString>

class QSettings;

namespace brindlecap {

// A settings file is a few kilobytes; far more is no file of ours.
inline constexpr qint64 maxSettingsFileBytes = 1024 * 1024;

// Whether QSettings may read and replace the file at `path`: it is missing
// (the first save makes it), or it is, links followed, a regular file of at
// most `maxBytes`. A FIFO would hang the read, a device such as /dev/zero
// would be read without end and then replaced by a file on the first save,
// and a huge file would stall the start.
bool isUsableSettingsFile(const QString &path, qint64 maxBytes = maxSettingsFileBytes);

// The files QSettings() of this application reads in the user's scope: the
// application's own, then the organisation's. Needs the organisation and
// application names set.
QStringList userSettingsFiles();

// For the window mode, before any QSettings exists. When one of the user's
// settings files is not usable, every QSettings() of the run starts from the
// defaults and keeps its changes in memory: nothing is read from or written
// to any file. Logs one line then. Returns whether the files are used.
bool useSettingsFilesOnlyIfUsable();

// QSettings, when it saves, reads its file back if it changed and then
// replaces it through a new file, following links. A file swapped while the
// program runs for a FIFO would hang the window in that read; one swapped for
// a link to a device would see the device node replaced by a regular file.
// So what each file names is looked at again right before every save.

// Whether `settings` may read and write its files at this moment: each of the
// user's files it uses is usable (above). A file found unusable stays refused
// for the rest of the run, and its settings object keeps every change in
// memory; one line is logged the first time. Main thread.
bool settingsFilesUsableNow(const QSettings &settings);

// QSettings::sync(), when settingsFilesUsableNow(settings). Main thread.
void syncSettingsIfUsable(QSettings &settings);

// For the end of the window process: writes what the QSettings() of the run
// still hold, when the user's files are usable, and answers whether they
// were. Main thread.
bool syncUserSettingsIfUsable();

// Holds back the writes that a QSettings object makes by itself, a moment
// after a change, and those asked for by sending it QEvent::UpdateRequest,
// while settingsFilesUsableNow() says no. Filters the events of the
// application object it is made with, for as long as it lives.
class SettingsSaveGuard : public QObject
{
    Q_OBJECT

public:
    explicit SettingsSaveGuard(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace brindlecap
