#pragma once

#include "app_row.h"
#include "device_descriptor.h"
#include "installed_app.h"
#include "store_status.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace brindlecap {

// Everything the window knows about the selected device's apps, written for
// the user to keep or inspect. The program never reads it back.
struct RawDump {
    QDateTime exportedAt;
    // Absent when the selection is not among the listed devices.
    std::optional<DeviceDescriptor> device;
    QList<InstalledApp> apps;
    QHash<QString, StoreStatus> store;

    bool operator==(const RawDump &) const = default;

    // "device" is optional, the other keys required. Throws DecodingError.
    static RawDump fromJson(const QJsonValue &value);
};

// "device" is left out when absent.
QJsonObject toJson(const RawDump &dump);

// The dump of the current rows: each row's app (with its measured sizes) in
// row order, each row's store status under its bundle identifier, and the
// first listed device whose id is the selection.
RawDump makeDump(const QList<DeviceDescriptor> &devices, const std::optional<QString> &selectedDeviceID,
                 const QList<AppRow> &rows, const QDateTime &now);

// Writes the dump through the shared JSON encoder, replacing a regular file
// at `path` atomically and keeping its permissions; a FIFO or a device is
// written in place, but never waits on the program at its other end for more
// than maxReaderTime in all, measured on `clock` (null: the steady clock):
// the window calls this on its own thread. Throws FileWriteError, whose
// description is meant for the user; an existing regular file is then left
// as it was.
void writeDump(const RawDump &dump, const QString &path,
               std::function<std::chrono::steady_clock::time_point()> clock = {});

} // namespace brindlecap
