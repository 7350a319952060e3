#pragma once

#include <QString>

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

} // namespace brindlecap
