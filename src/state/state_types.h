#pragma once

#include "app_row.h"
#include "app_sizes.h"
#include "cancellation.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace brindlecap {

// What the window last showed for one device, so that selecting the device
// again shows it at once while a refresh runs. Memory only.
struct DeviceSnapshot {
    QList<AppRow> rows;
    QHash<QString, AppSizes> sizes;
    std::optional<QString> storefront;
    std::optional<QDateTime> lastRefresh;
    std::optional<QDateTime> sizesMeasuredAt;

    bool operator==(const DeviceSnapshot &) const = default;
};

// full: the user's own Refresh and Retry, which measure every size again and
// skip fresh cache entries; incremental: every automatic refresh.
enum class RefreshMode { full, incremental };

// The most recent refresh: its generation, and the token that a newer
// refresh, a disconnect or a delete cancels to end its waits early.
struct RefreshTicket {
    qint64 generation = 0;
    CancellationToken token;
};

// The result of deleting one app: no error means it was removed.
struct DeleteOutcome {
    QString bundleID;
    QString name;
    std::optional<QString> error;

    bool operator==(const DeleteOutcome &) const = default;
};

// Where a delete run is: how many apps it has, how many are done, and the
// name of the one being removed.
struct DeleteProgress {
    qint64 total = 0;
    qint64 done = 0;
    std::optional<QString> current;

    bool operator==(const DeleteProgress &) const = default;
};

inline const QString kDisconnectedBanner = QStringLiteral("The device was disconnected. Reconnect it and refresh.");

// The line above the table that says what went wrong. Its kind, not its
// text, decides what happens next: a disconnected device is read again once
// it is listed, a failed read waits for the user.
struct Banner {
    enum class Kind { disconnected, failure };

    Kind kind = Kind::failure;
    QString message;

    static Banner disconnected() { return Banner{Kind::disconnected, kDisconnectedBanner}; }
    static Banner failure(QString message) { return Banner{Kind::failure, std::move(message)}; }

    bool operator==(const Banner &) const = default;
};

} // namespace brindlecap
