#include "raw_dump_export.h"

#include "app_state.h"
#include "raw_dump.h"
#include "user_facing_message.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace brindlecap {

namespace {

struct DumpExportText {
    Q_DECLARE_TR_FUNCTIONS(DumpExport)
};

} // namespace

QString DumpExportSeams::defaultChooseFile(QWidget *parent, const QString &suggestedName)
{
    return QFileDialog::getSaveFileName(parent, DumpExportText::tr("Export Raw Device Data"),
                                        QDir::home().filePath(suggestedName));
}

void DumpExportSeams::defaultShowError(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::Ok, parent);
    // The message may carry a path the user typed; it is never markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void exportDump(AppState &state, QWidget *parent, const DumpExportSeams &seams)
{
    const QString path = seams.chooseFile(parent, QStringLiteral("Brindlecap-dump.json"));
    if (path.isEmpty())
        return;
    // Gathered only now: a refresh may have changed the rows while the dialog
    // was open, and the file holds what the window shows at this moment.
    const QDateTime now = seams.now ? seams.now() : state.now();
    try {
        writeDump(makeDump(state.devices(), state.selectedDeviceID(), state.rows(), now), path, seams.writeClock);
    } catch (...) {
        seams.showError(parent, userFacingMessage(std::current_exception()));
    }
}

} // namespace brindlecap
