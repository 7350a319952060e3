#include "delete_sheet_values.h"

#include "app_row_values.h"
#include "format_file_bytes.h"

#include "translations.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace brindlecap {

namespace {

struct DeleteSheetText {
    Q_DECLARE_TR_FUNCTIONS(DeleteSheet)
};

// QProgressBar counts in int; a run never holds more ids than that, but a
// clamp keeps a corrupt count from wrapping into a negative range.
int barNumber(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

QString deletingLabel(const QString &current)
{
    return DeleteSheetText::tr("Deleting %1…").arg(current);
}

} // namespace

QString deleteSheetTitle(qsizetype count)
{
    // %n is a plain number: "Delete 1000 apps?", never grouped.
    return DeleteSheetText::tr("Delete %n app(s)?", nullptr, numerusCount(count));
}

QString deleteWarning(const std::optional<DeviceDescriptor> &selected)
{
    if (selected && selected->kind == DeviceKind::usb) {
        // By the model, not the name: a user may call an iPhone "iPad of Ada".
        return isIPad(*selected)
                   ? DeleteSheetText::tr("Deletes the app and all of its data on the iPad. This cannot be undone.")
                   : DeleteSheetText::tr("Deletes the app and all of its data on the iPhone. This cannot be undone.");
    }
    return DeleteSheetText::tr("Deletes the app and all of its data from the simulator. This cannot be undone.");
}

qint64 deletedBytes(const AppRow &row)
{
    return sizeSortKey(row);
}

qint64 totalBytes(const QList<AppRow> &rows)
{
    qint64 total = 0;
    for (const AppRow &row : rows) {
        const qint64 bytes = deletedBytes(row);
        if (bytes <= 0)
            continue;
        total = bytes > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max()
                                                                  : total + bytes;
    }
    return total;
}

QString deletedBytesText(const AppRow &row)
{
    const qint64 bytes = deletedBytes(row);
    return bytes < 0 ? QStringLiteral("\u2014") : formatFileBytes(bytes);
}

QString freesAboutText(qint64 bytes)
{
    return DeleteSheetText::tr("Frees about %1.").arg(formatFileBytes(bytes));
}

DeleteProgressDisplay deleteProgressDisplay(const std::optional<DeleteProgress> &progress, qsizetype rowCount)
{
    if (!progress)
        return DeleteProgressDisplay{std::max(barNumber(rowCount), 1), 0, deletingLabel(QString())};
    return DeleteProgressDisplay{std::max(barNumber(progress->total), 1), barNumber(progress->done),
                                 deletingLabel(progress->current.value_or(QString()))};
}

} // namespace brindlecap
