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

#include <memory>
#include <optional>

namespace brindlecap {

// What the program has seen of each app on one device, kept in one JSON file
// per device. A store lives for one refresh: it loads the file, records one
// read and saves. Confined to the main thread, apart from its file work, and
// shared as a std::shared_ptr.
class LocalHistoryStore
{
public:
    // When the file is read: the window's refresh leaves it to the first
    // record, which reads it off the main thread with the rest of its work.
    enum class Loading { atOnce, onFirstRecord };

    // A missing, unreadable (not a regular file, or over 16 MiB) or
    // undecodable file gives an empty history, which the next save replaces.
    // No path: memory only.
    explicit LocalHistoryStore(std::optional<QString> filePath, Loading loading = Loading::atOnce);

    // <data folder>/history-<device>.json. Creates the folder first,
    // ignoring a failure.
    static QString defaultFilePath(const QString &deviceID, const AppPaths &paths = AppPaths::standard());
    // The same file name in a folder of the caller's choosing, which is
    // created the same way.
    static QString filePathIn(const QString &folder, const QString &deviceID);

    // When record() answers: once the file is written, or as soon as the
    // entries are updated, the write still to come on the state's file
    // writer (stateFilesWritten() covers it).
    enum class Answer { afterSave, beforeSave };

    // Updates the entries of `apps` in list order, saves (dropping any
    // failure, so the rows still show the new history) and returns every
    // entry. With a file, all of it (the deferred load too) runs on the
    // state's file writer, after every save handed to it before, so records
    // of one store run one at a time; the task resumes once it is done, or
    // with beforeSave once the entries are.
    QCoro::Task<QHash<QString, HistoryEntry>> record(QList<InstalledApp> apps, QDateTime now,
                                                     Answer answer = Answer::afterSave);

    // Writes the file atomically; throws FileWriteError. Creates no folder.
    void save() const;

    // Not while a record is running.
    const QHash<QString, HistoryEntry> &entries() const { return contents->store; }
    const std::optional<QString> &path() const { return filePath; }

    // A JSON object of bundle identifier to entry; nullopt when anything in
    // it does not decode.
    static std::optional<QHash<QString, HistoryEntry>> decodeHistory(const QByteArray &bytes);
    static QByteArray encodeHistory(const QHash<QString, HistoryEntry> &history);

private:
    // Shared with the file writer's jobs, which alone touch it while a
    // record runs; the writer runs them one at a time.
    struct Contents {
        QHash<QString, HistoryEntry> store;
        bool loaded = false;
    };

    static void load(Contents &contents, const QString &filePath);

    std::shared_ptr<Contents> contents = std::make_shared<Contents>();
    std::optional<QString> filePath;
};

} // namespace brindlecap
