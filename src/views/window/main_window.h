#pragma once

#include "device_descriptor.h"
#include "state_types.h"
#include "view_environment.h"

#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QStringList>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolBar;

namespace brindlecap {

class AppInspector;
class AppTable;
class AppUpdater;
class DeleteSheet;
class EmptyStateView;
class StatusTabs;
class ToolbarSearch;

// The main window: the toolbar, the banner row and status tabs over either
// the app table or an empty page, the inspector pane, the subtitle, and the
// delete sheet with its "Delete finished" alert. It reads everything from
// the state again whenever the state signals.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // `updater` may be null; it only tells the launch event whether update
    // checks are on.
    MainWindow(const ViewEnvironment &env, AppUpdater *updater, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The table while it shows; null while an empty page shows. The window
    // keeps one table for its whole life and hides it behind the pages.
    AppTable *table() const;

    // Takes the size, position, maximised state and inspector width stored
    // when a main window last closed, fitted to these screen areas (the
    // primary first); without a stored place that fits, 1200 by 720 centred.
    // Called before the first show.
    void restorePlace(const QList<QRect> &screens);
    void restorePlace();

    // Opens the delete sheet for these apps, unless a sheet for the same apps
    // is open or a delete is running.
    void requestDelete(QStringList bundleIDs);

signals:
    void settingsRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Shift+Tab go from part to part of the window in the order they
    // are seen, whatever order the parts were built in.
    bool focusNextPrevChild(bool next) override;

private:
    void buildToolbar();
    QWidget *buildTopBar();
    void firstAppearance();
    void devicesChanged();
    void syncContent();
    void syncTopBar();
    void syncLoading();
    void syncRefreshTooltip();
    void syncDeleteAction();
    void syncSubtitle();
    void setInspectorShown(bool shown);
    void savePlace();
    void showDeleteFinished(const QList<DeleteOutcome> &outcomes);
    void showDeleteRefused(const QString &deviceID, const QString &deviceName);
    void openDeleteAlert(const QString &objectName, QMessageBox::Icon icon, const QString &title,
                         const QString &message);
    // The parts Tab visits, in the order they are seen.
    QList<QWidget *> focusParts() const;

    ViewEnvironment m_env;
    AppUpdater *m_updater;

    QProgressBar *m_spinner = nullptr;
    QAction *m_refresh = nullptr;
    QAction *m_settings = nullptr;
    QAction *m_delete = nullptr;
    QAction *m_inspectorToggle = nullptr;
    ToolbarSearch *m_search = nullptr;
    QWidget *m_switcher = nullptr;

    QToolBar *m_toolbar = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_topBar = nullptr;
    QWidget *m_bannerRow = nullptr;
    QLabel *m_bannerSymbol = nullptr;
    QLabel *m_bannerMessage = nullptr;
    QPushButton *m_retry = nullptr;
    StatusTabs *m_tabs = nullptr;
    QStackedWidget *m_content = nullptr;
    AppTable *m_table = nullptr;
    EmptyStateView *m_emptyPage = nullptr;
    AppInspector *m_inspector = nullptr;
    QLabel *m_subtitle = nullptr;

    bool m_appeared = false;
    bool m_tableShown = false;
    bool m_activated = false;
    bool m_inspectorSized = false;
    // The inspector's width while it is hidden or not yet laid out.
    int m_inspectorWidth;
    QList<DeviceDescriptor> m_lastDevices;

    // The open sheet and the apps it was asked for.
    QPointer<DeleteSheet> m_sheet;
    QString m_sheetIdentity;
};

} // namespace brindlecap
