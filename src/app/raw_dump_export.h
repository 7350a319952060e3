#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>

class QWidget;

namespace brindlecap {

class AppState;

// The dialogs around a dump, replaceable so that the export can be driven
// without a modal window.
struct DumpExportSeams {
    // The chosen path, or "" when the user cancelled.
    std::function<QString(QWidget *parent, const QString &suggestedName)> chooseFile = defaultChooseFile;
    std::function<void(QWidget *parent, const QString &message)> showError = defaultShowError;
    // Null: the state's own clock.
    std::function<QDateTime()> now;
    // What the time allowed a slow reader of a FIFO is measured on; null:
    // the steady clock.
    std::function<std::chrono::steady_clock::time_point()> writeClock;

    // The desktop's save dialog in the home folder. Its options are left as
    // they are, so it asks before replacing a file and can make folders.
    static QString defaultChooseFile(QWidget *parent, const QString &suggestedName);
    // A modal warning with the message as plain text and one "OK".
    static void defaultShowError(QWidget *parent, const QString &message);
};

// Asks for a file, then writes the dump of the rows as they are once the
// dialog has closed. A failure is shown to the user; nothing is shown on
// success or when the user cancels.
void exportDump(AppState &state, QWidget *parent, const DumpExportSeams &seams = {});

} // namespace brindlecap
