#pragma once

#include "app_row.h"
#include "state_types.h"
#include "view_environment.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace brindlecap {

// Confirms the deletion of the given apps, runs it, and reports the outcomes
// with deleteFinished once it has closed. Cancelling never reports.
// The caller makes it window-modal, opens it with open() and owns it.
class DeleteSheet : public QDialog
{
    Q_OBJECT

public:
    DeleteSheet(const ViewEnvironment &env, QStringList bundleIDs, QWidget *parent = nullptr);

    // Fixed when the sheet is first shown.
    const QList<AppRow> &rows() const { return m_rows; }
    const std::optional<QString> &deviceID() const { return m_deviceID; }
    bool isRunning() const { return m_running; }

    // Does nothing while a delete runs: Escape would close the sheet and lose
    // the outcomes.
    void reject() override;

    void sync();

signals:
    // Emitted after finished(), so a receiver connected to both hears the
    // close first; a receiver that reacts through a queued connection runs
    // once the sheet has gone.
    void deleteFinished(QList<brindlecap::DeleteOutcome> outcomes);
    // Nothing was sent: the device the delete was confirmed on had gone, or
    // was no longer the one shown, when the delete started. Emitted just
    // before deleteFinished (with no outcomes), with the device's identifier
    // and the name it had when the sheet opened.
    void deleteRefused(QString deviceID, QString deviceName);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void takeRows();
    void startDelete();
    QCoro::Task<> runDelete();

    ViewEnvironment m_env;
    QStringList m_bundleIDs;
    QList<AppRow> m_rows;
    // The device whose rows these are; the delete goes there or nowhere.
    std::optional<QString> m_deviceID;
    // Its name then, for telling the user where nothing was deleted.
    QString m_deviceName;
    bool m_rowsTaken = false;
    bool m_running = false;

    QLabel *m_title = nullptr;
    QLabel *m_warning = nullptr;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_total = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_progressLabel = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace brindlecap
