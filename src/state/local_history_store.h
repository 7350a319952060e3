#pragma once

#include "app_paths.h"
#include "history_entry.h"
#include "installed_app.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace brindlecap {

// What the program has seen of each app on one device, kept in one JSON file
// per device. A store lives for one refresh: it loads the file when made,
// records one read and saves. Confined to the main thread, apart from its
// writes, and shared as a std::shared_ptr.
class LocalHistoryStore
{
public:
    // Loads the file at once. A missing, unreadable (not a regular file, or
    // over 16 MiB) or undecodable file gives an empty history, which the next
    // save replaces. No path: memory only.
    explicit LocalHistoryStore(std::optional<QString> filePath);

    // <data folder>/history-<device>.json. Creates the folder first,
    // ignoring a failure.
    static QString defaultFilePath(const QString &deviceID, const AppPaths &paths = AppPaths::standard());
    // The same file name in a folder of the caller's choosing, which is
    // created the same way.
    static QString filePathIn(const QString &folder, const QString &deviceID);

    // Updates the entries of `apps` in list order, saves (dropping any
    // failure, so the rows still show the new history) and returns every
    // entry. The save is encoded and written on the state's file writer,
    // after every save handed to it before; the task resumes once it is done.
    QCoro::Task<QHash<QString, HistoryEntry>> record(QList<InstalledApp> apps, QDateTime now);

    // Writes the file atomically; throws FileWriteError. Creates no folder.
    void save() const;

    const QHash<QString, HistoryEntry> &entries() const { return store; }
    const std::optional<QString> &path() const { return filePath; }

    // A JSON object of bundle identifier to entry; nullopt when anything in
    // it does not decode.
    static std::optional<QHash<QString, HistoryEntry>> decodeHistory(const QByteArray &bytes);
    static QByteArray encodeHistory(const QHash<QString, HistoryEntry> &history);

private:
    QHash<QString, HistoryEntry> store;
    std::optional<QString> filePath;
};

} // namespace brindlecap
