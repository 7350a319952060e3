/*
 * Asks before apps are deleted, then runs the deletion and shows its progress. The constructor
 * builds the widgets with placeholder counts; the first show event copies the selected device and
 * the matching rows into the sheet, and the delete request is built from that copy. startDelete()
 * enters the coroutine runDelete(), which awaits the state's deleteApps() while sync() follows the
 * progress signal. As long as m_running is set, the sheet refuses to be dismissed. Afterwards it
 * accepts first and emits its result signals second.
 */
#include "delete_sheet.h"

#include "app_icon_view.h"
#include "app_state.h"
#include "delete_sheet_values.h"
#include "named_color.h"
#include "plain_label.h"
#include "selected_device.h"
#include "symbol_icon.h"
#include "text_styles.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace brindlecap {

DeleteSheet::DeleteSheet(const ViewEnvironment &env, QStringList bundleIDs, QWidget *parent)
    : QDialog(parent)
    , m_env(env)
    , m_bundleIDs(std::move(bundleIDs))
{
    setObjectName(QStringLiteral("deleteSheet"));
    setFixedWidth(440);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    const QFont titleFont = textStyleFont(TextStyle::title3, QFont::DemiBold);
    auto *trash = new PlainLabel;
    setSymbol(trash, Symbol::trash, QFontMetrics(titleFont).height());
    // Zero is a placeholder, as is the total further down: the rows are unknown until takeRows()
    // runs on the first show.
    m_title = new PlainLabel(deleteSheetTitle(0));
    m_title->setObjectName(QStringLiteral("deleteSheetTitle"));
    m_title->setFont(titleFont);
    heading->addWidget(trash);
    heading->addWidget(m_title, 1);
    column->addLayout(heading);

    m_warning = new PlainLabel(deleteWarning(selectedDevice(*m_env.state)));
    m_warning->setObjectName(QStringLiteral("deleteSheetWarning"));
    m_warning->setWordWrap(true);
    setTextColor(m_warning, namedColor(NamedColor::red, palette()));
    column->addWidget(m_warning);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("deleteSheetList"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(120);
    scroll->setMaximumHeight(260);
    auto *listWidget = new QWidget;
    m_list = new QVBoxLayout(listWidget);
    m_list->setContentsMargins(8, 6, 8, 6);
    m_list->setSpacing(6);
    // The trailing stretch pushes a short list to the top. takeRows() counts on it being the last
    // item.
    m_list->addStretch(1);
    scroll->setWidget(listWidget);
    column->addWidget(scroll);

    m_total = new PlainLabel(freesAboutText(0));
    m_total->setObjectName(QStringLiteral("deleteSheetTotal"));
    m_total->setFont(textStyleFont(TextStyle::caption));
    setTextColor(m_total, hierarchical(Hierarchy::secondary, palette()));
    column->addWidget(m_total);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("deleteSheetProgress"));
    m_progress->setTextVisible(false);
    m_progressLabel = new PlainLabel;
    m_progressLabel->setObjectName(QStringLiteral("deleteSheetProgressLabel"));
    column->addWidget(m_progress);
    column->addWidget(m_progressLabel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("deleteSheetCancel"));
    // With autoDefault on, Return would press whichever button has the focus.
    m_cancel->setAutoDefault(false);
    m_delete = new QPushButton(tr("Delete"));
    m_delete->setObjectName(QStringLiteral("deleteSheetDelete"));
    m_delete->setAutoDefault(false);
    // Return triggers Delete, but only once sync() has enabled the button.
    m_delete->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &DeleteSheet::reject);
    connect(m_delete, &QPushButton::clicked, this, &DeleteSheet::startDelete);
    // The signal belongs to the shared state, so it can arrive while this sheet is idle; sync()
    // then leaves the progress widgets hidden.
    connect(m_env.state, &AppState::deleteProgressChanged, this, &DeleteSheet::sync);
    // Sets the first state: no rows yet, so Delete is disabled and the bar is hidden.
    sync();
}

void DeleteSheet::showEvent(QShowEvent *event)
{
    // A dialog can get more than one show event, for instance after being hidden. The flag keeps
    // the rows from being appended twice.
    if (!m_rowsTaken)
        takeRows();
    QDialog::showEvent(event);
}

// The list is what the user saw when asked: later changes of the rows (a
// refresh finishing behind the sheet) do not change what gets deleted, and
// a change of the selected device does not move the delete to another one.
void DeleteSheet::takeRows()
{
    m_rowsTaken = true;
    m_deviceID = m_env.state->selectedDeviceID();
    // Keeps naming the device the delete would go to, also once it has gone.
    const std::optional<DeviceDescriptor> device = selectedDevice(*m_env.state);
    m_warning->setText(deleteWarning(device));
    // Without a listed device the identifier serves as the name, and without an identifier the
    // name is empty.
    m_deviceName = device ? device->name : m_deviceID.value_or(QString());
    // The rows keep the state's order, and an identifier without a row drops out. Asked for b, x,
    // a with rows a, b, c, the sheet lists a, b and deletes just those.
    const QSet<QString> wanted(m_bundleIDs.cbegin(), m_bundleIDs.cend());
    for (const AppRow &row : m_env.state->rows()) {
        if (wanted.contains(row.app.bundleID))
            m_rows.append(row);
    }

    for (const AppRow &row : std::as_const(m_rows)) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *icon = new AppIconView(*m_env.icons, 20);
        const StoreListing *listing = row.store.listing();
        icon->setUrl(listing ? listing->artworkURL60 : std::nullopt);
        auto *name = new PlainLabel(row.app.displayName);
        name->setObjectName(QStringLiteral("deleteSheetName"));
        auto *size = new PlainLabel(deletedBytesText(row));
        size->setObjectName(QStringLiteral("deleteSheetSize"));
        setTextColor(size, hierarchical(Hierarchy::secondary, palette()));
        line->addWidget(icon, 0, Qt::AlignVCenter);
        line->addWidget(name, 0, Qt::AlignVCenter);
        line->addStretch(1);
        line->addWidget(size, 0, Qt::AlignVCenter);
        // Inserts before the stretch: with two lines in place the count is 3, so the third goes in
        // at index 2.
        m_list->insertLayout(m_list->count() - 1, line);
    }
    m_title->setText(deleteSheetTitle(m_rows.size()));
    m_total->setText(freesAboutText(totalBytes(m_rows)));
    sync();
}

void DeleteSheet::sync()
{
    m_cancel->setEnabled(!m_running);
    // If none of the requested apps has a row, Delete stays disabled and the user can only cancel.
    m_delete->setEnabled(!m_running && !m_rows.isEmpty());
    m_progress->setVisible(m_running);
    m_progressLabel->setVisible(m_running);
    if (!m_running)
        return;
    // The row count gives the bar its range until the state publishes a first progress value.
    const DeleteProgressDisplay display = deleteProgressDisplay(m_env.state->deleteProgress(), m_rows.size());
    m_progress->setRange(0, display.maximum);
    m_progress->setValue(display.value);
    m_progressLabel->setText(display.label);
}

void DeleteSheet::reject()
{
    if (m_running)
        return;
    QDialog::reject();
}

// The window manager's close button closes any dialog, also mid-delete.
void DeleteSheet::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void DeleteSheet::startDelete()
{
    // Guards against a second start. runDelete() sets m_running before it first suspends, so a
    // repeated click finds it set.
    if (m_running || m_rows.isEmpty())
        return;
    // The returned task is dropped on purpose: a QCoro task starts at once and carries on without
    // its handle.
    runDelete();
}

QCoro::Task<> DeleteSheet::runDelete()
{
    // Set before deleteApps() is called, so that progress published right away is shown and the
    // sheet can no longer be dismissed.
    m_running = true;
    sync();
    QStringList ids;
    for (const AppRow &row : std::as_const(m_rows))
        ids.append(row.app.bundleID);

    // The parent window may close while the device works; the outcomes then
    // have nobody to go to.
    const QPointer<DeleteSheet> self(this);
    QCoro::Task<QList<DeleteOutcome>> deleting = m_env.state->deleteApps(ids, m_deviceID);
    const QList<DeleteOutcome> outcomes = co_await std::move(deleting);
    // Nothing of the sheet may be touched after the await until this check has passed; the pointer
    // itself lives in the coroutine frame.
    if (!self)
        co_return;

    // Cleared before accept(), so a receiver of finished() already sees isRunning() as false.
    m_running = false;
    sync();
    // Copies: a receiver of finished() may delete the sheet.
    const QString deviceID = m_deviceID.value_or(QString());
    const QString deviceName = m_deviceName;
    accept();
    // The run always asks for at least one app, so no outcome at all means
    // the flow refused to send anything.
    if (self && outcomes.isEmpty())
        emit deleteRefused(deviceID, deviceName);
    // Checked again because a receiver of deleteRefused() may have deleted the sheet too. The
    // outcomes are a local of the coroutine and outlive it.
    if (self)
        emit deleteFinished(outcomes);
}

} // namespace brindlecap
