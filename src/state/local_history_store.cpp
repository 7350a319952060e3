#include "local_history_store.h"

#include "atomic_file_writer.h"
#include "bounded_file_reader.h"
#include "decoding_error.h"
#include "json_encoder.h"
#include "json_read.h"
#include "state_file_writer.h"

#include <QCoro/QCoroFuture>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPromise>

namespace brindlecap {

namespace {

void recordApp(QHash<QString, HistoryEntry> &history, const InstalledApp &app, const QDateTime &now)
{
    const auto found = history.find(app.bundleID);
    if (found == history.end()) {
        history.insert(app.bundleID, HistoryEntry{now, now, app.version, app.version, std::nullopt});
        return;
    }
    found->lastSeen = now;
    // Both absent is no change; "" and absent differ.
    if (found->lastKnownVersion != app.version) {
        found->lastKnownVersion = app.version;
        found->lastVersionChange = now;
    }
}

} // namespace

LocalHistoryStore::LocalHistoryStore(std::optional<QString> filePath, Loading loading)
    : filePath(std::move(filePath))
{
    if (!this->filePath)
        contents->loaded = true;
    else if (loading == Loading::atOnce)
        load(*contents, *this->filePath);
}

void LocalHistoryStore::load(Contents &contents, const QString &filePath)
{
    contents.loaded = true;
    if (const auto bytes = readBoundedRegularFile(filePath)) {
        if (auto history = decodeHistory(*bytes))
            contents.store = std::move(*history);
    }
}

QString LocalHistoryStore::defaultFilePath(const QString &deviceID, const AppPaths &paths)
{
    return filePathIn(paths.dataFolder, deviceID);
}

QString LocalHistoryStore::filePathIn(const QString &folder, const QString &deviceID)
{
    // A folder that cannot be made shows up as a failed save, which is ignored.
    ensureFolder(folder);
    return folder + u'/' + deviceFileName(u"history-", deviceID);
}

QCoro::Task<QHash<QString, HistoryEntry>> LocalHistoryStore::record(QList<InstalledApp> apps, QDateTime now,
                                                                    Answer answer)
{
    // Held here too: the job must find its contents even if the store is
    // released while the record waits.
    const std::shared_ptr<Contents> held = contents;
    if (!filePath) {
        for (const InstalledApp &app : apps)
            recordApp(held->store, app, now);
        co_return QHash<QString, HistoryEntry>(held->store);
    }
    // Decoded, updated, encoded and written off the main thread: thousands
    // of entries would stall the window. A failed write is dropped there:
    // the history is a convenience, the rows of this refresh show it anyway,
    // and the next refresh tries to write it again. The entries are handed
    // over before the encoding and the write, which take longest: a copy
    // shares them, and nothing changes them until the job has ended.
    auto recorded = std::make_shared<QPromise<QHash<QString, HistoryEntry>>>();
    recorded->start();
    const QFuture<QHash<QString, HistoryEntry>> entries = recorded->future();
    const QFuture<void> written =
        writeStateFile([held, recorded, path = *filePath, apps = std::move(apps), now] {
            if (!held->loaded)
                load(*held, path);
            for (const InstalledApp &app : apps)
                recordApp(held->store, app, now);
            recorded->addResult(held->store);
            recorded->finish();
            writeFileAtomically(path, encodeHistory(held->store));
        });
    if (answer == Answer::beforeSave)
        co_return co_await entries;
    co_await written;
    // A copy on purpose: QCoro 0.8 moves from any non-const lvalue handed
    // to co_return, which would empty the member.
    co_return QHash<QString, HistoryEntry>(held->store);
}

void LocalHistoryStore::save() const
{
    if (!filePath)
        return;
    if (!contents->loaded)
        load(*contents, *filePath);
    writeFileAtomically(*filePath, encodeHistory(contents->store));
}

std::optional<QHash<QString, HistoryEntry>> LocalHistoryStore::decodeHistory(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    QHash<QString, HistoryEntry> history;
    history.reserve(object.size());
    try {
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            history.insert(it.key(), HistoryEntry::fromJson(it.value(), {it.key()}));
    } catch (const DecodingError &) {
        return std::nullopt;
    }
    return history;
}

QByteArray LocalHistoryStore::encodeHistory(const QHash<QString, HistoryEntry> &history)
{
    QJsonObject object;
    for (auto it = history.constBegin(); it != history.constEnd(); ++it)
        object.insert(it.key(), toJson(it.value()));
    return compactJson(QJsonDocument(object));
}

} // namespace brindlecap
