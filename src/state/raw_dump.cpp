/*
 * Builds a snapshot of the window's rows, turns it into JSON and back, and writes it to a file.
 * Data flows from makeDump through toJson to writeDump, which encodes the object and hands the
 * bytes to the file writer. fromJson runs the other way and reads the same keys, so a change to
 * the layout has to be made on both sides.
 */
#include "raw_dump.h"

#include "atomic_file_writer.h"
#include "iso8601.h"
#include "json_encoder.h"
#include "json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace brindlecap {

namespace {

const QString appsKey = QStringLiteral("apps");
const QString deviceKey = QStringLiteral("device");
const QString exportedAtKey = QStringLiteral("exportedAt");
const QString storeKey = QStringLiteral("store");

} // namespace

RawDump RawDump::fromJson(const QJsonValue &value)
{
    // The empty path stands for the root. Each nested decoder gets it extended by its key or
    // index, so the third app is decoded at "apps", 2.
    const QStringList path;
    const QJsonObject object = json::asObject(value, path);
    RawDump dump;
    dump.exportedAt = json::requiredDate(object, exportedAtKey, path);
    if (const auto device = json::optionalValue(object, deviceKey))
        dump.device = DeviceDescriptor::fromJson(*device, json::appended(path, deviceKey));

    const QJsonArray apps = json::requiredArray(object, appsKey, path);
    const QStringList appsPath = json::appended(path, appsKey);
    dump.apps.reserve(apps.size());
    for (qsizetype i = 0; i < apps.size(); ++i)
        dump.apps.append(InstalledApp::fromJson(apps.at(i), json::appended(appsPath, i)));

    const QJsonObject store = json::requiredObject(object, storeKey, path);
    const QStringList storePath = json::appended(path, storeKey);
    for (auto it = store.constBegin(); it != store.constEnd(); ++it)
        dump.store.insert(it.key(), StoreStatus::fromJson(it.value(), json::appended(storePath, it.key())));
    return dump;
}

QJsonObject toJson(const RawDump &dump)
{
    QJsonArray apps;
    for (const InstalledApp &app : dump.apps)
        apps.append(toJson(app));
    // QHash iterates in no fixed order, but QJsonObject keeps its keys sorted, so equal dumps give
    // the same object.
    QJsonObject store;
    for (auto it = dump.store.constBegin(); it != dump.store.constEnd(); ++it)
        store.insert(it.key(), toJson(it.value()));

    QJsonObject object{{appsKey, apps}, {exportedAtKey, Iso8601::format(dump.exportedAt)}, {storeKey, store}};
    if (dump.device)
        object.insert(deviceKey, toJson(*dump.device));
    return object;
}

RawDump makeDump(const QList<DeviceDescriptor> &devices, const std::optional<QString> &selectedDeviceID,
                 const QList<AppRow> &rows, const QDateTime &now)
{
    RawDump dump;
    dump.exportedAt = now;
    if (selectedDeviceID) {
        const auto found = std::find_if(devices.cbegin(), devices.cend(), [&](const DeviceDescriptor &device) {
            return device.id == *selectedDeviceID;
        });
        if (found != devices.cend())
            dump.device = *found;
    }
    dump.apps.reserve(rows.size());
    for (const AppRow &row : rows) {
        dump.apps.append(row.app);
        // Inserting replaces an earlier entry: two rows with one bundle identifier give two apps
        // but a single status, the later row's.
        dump.store.insert(row.app.bundleID, row.store);
    }
    return dump;
}

void writeDump(const RawDump &dump, const QString &path, std::function<std::chrono::steady_clock::time_point()> clock)
{
    UserFileOptions options;
    options.waitForReader = false;
    options.clock = std::move(clock);
    // The bytes are complete before the writer is called, so an exception while encoding leaves
    // the file at the path untouched.
    writeUserFile(path, sharedJSONEncoder().encode(QJsonDocument(toJson(dump))), options);
}

} // namespace brindlecap
