#pragma once

#include "app_row.h"
#include "device_descriptor.h"
#include "state_types.h"

#include <QList>
#include <QString>

#include <optional>

// What the delete sheet says, derived from its rows, the selected device and
// the published progress; free of widgets so that each text is checked alone.
namespace brindlecap {

// "Delete 2 apps?"; only exactly one app drops the plural.
QString deleteSheetTitle(qsizetype count);

// Names the iPad or iPhone only for a USB device; a simulator, or a selection
// that no listed device has, gets the simulator sentence.
QString deleteWarning(const std::optional<DeviceDescriptor> &selected);

// The bytes the row's app takes, or -1 when nothing was measured.
qint64 deletedBytes(const AppRow &row);
// The measured rows added up, saturating at the 64-bit maximum.
qint64 totalBytes(const QList<AppRow> &rows);
// The row's size column: "—" without a measured size.
QString deletedBytesText(const AppRow &row);
QString freesAboutText(qint64 bytes);

struct DeleteProgressDisplay {
    int maximum = 1;
    int value = 0;
    QString label;

    bool operator==(const DeleteProgressDisplay &) const = default;
};

// The bar never has an empty range, so it reads as a determinate bar even
// before the flow publishes its first step.
DeleteProgressDisplay deleteProgressDisplay(const std::optional<DeleteProgress> &progress, qsizetype rowCount);

} // namespace brindlecap
