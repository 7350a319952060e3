#include "main_window.h"

#include "app_inspector.h"
#include "app_state.h"
#include "app_table.h"
#include "app_updater.h"
#include "content_choice.h"
#include "delete_sheet.h"
#include "device_switcher.h"
#include "empty_state_view.h"
#include "main_window_texts.h"
#include "named_color.h"
#include "plain_label.h"
#include "status_tabs.h"
#include "symbol_icon.h"
#include "toolbar_search.h"
#include "window_place.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlecap {

namespace {

constexpr int kInspectorWidth = 320;
constexpr int kInspectorNarrowest = 260;
constexpr int kInspectorWidest = 480;
constexpr QSize kDefaultSize(1200, 720);
constexpr int kToolbarGap = 8;
constexpr int kBannerSymbolSize = 16;

QWidget *fixedSpacer(int width, QWidget *parent)
{
    auto *spacer = new QWidget(parent);
    spacer->setFixedWidth(width);
    return spacer;
}

// Drops a page from the stack. It goes later, since the page's own button
// may be what changed the state.
void discardPage(QStackedWidget *stack, QWidget *page)
{
    if (!page)
        return;
    stack->removeWidget(page);
    page->hide();
    page->deleteLater();
}

} // namespace

MainWindow::MainWindow(const ViewEnvironment &env, AppUpdater *updater, QWidget *parent)
    : QMainWindow(parent), m_env(env), m_updater(updater), m_inspectorWidth(kInspectorWidth)
{
    setObjectName(QStringLiteral("mainWindow"));
    setMinimumSize(900, 520);
    // The toolbar is part of the window, not something to hide from a menu.
    setContextMenuPolicy(Qt::PreventContextMenu);

    buildToolbar();

    // The top bar spans the inspector too: the status tabs need the width,
    // and at the default size they then all show with their counts.
    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    m_topBar = buildTopBar();
    centralLayout->addWidget(m_topBar);
    m_splitter = new QSplitter(Qt::Horizontal, central);
    centralLayout->addWidget(m_splitter, 1);
    m_splitter->setChildrenCollapsible(false);
    m_content = new QStackedWidget(m_splitter);
    m_content->setObjectName(QStringLiteral("content"));
    m_splitter->addWidget(m_content);
    m_inspector = new AppInspector(m_env, m_splitter);
    m_inspector->hide();
    m_splitter->addWidget(m_inspector);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    setCentralWidget(central);

    m_subtitle = new PlainLabel(this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    statusBar()->addWidget(m_subtitle, 1);

    AppState *state = m_env.state;
    for (auto signal : {&AppState::selectedDeviceIDChanged, &AppState::rowsChanged, &AppState::trustPromptChanged,
                        &AppState::isLoadingChanged, &AppState::bannerChanged, &AppState::searchTextChanged,
                        &AppState::tabChanged, &AppState::devicesChanged})
        connect(state, signal, this, &MainWindow::syncContent);
    for (auto signal : {&AppState::rowsChanged, &AppState::trustPromptChanged, &AppState::bannerChanged})
        connect(state, signal, this, &MainWindow::syncTopBar);
    for (auto signal : {&AppState::isLoadingChanged, &AppState::selectedDeviceIDChanged})
        connect(state, signal, this, &MainWindow::syncLoading);
    for (auto signal : {&AppState::lastRefreshChanged, &AppState::sizesMeasuredAtChanged, &AppState::appSettingsChanged,
                        &AppState::deviceStorefrontChanged, &AppState::devicesChanged,
                        &AppState::selectedDeviceIDChanged})
        connect(state, signal, this, &MainWindow::syncRefreshTooltip);
    for (auto signal : {&AppState::selectionChanged, &AppState::rowsChanged})
        connect(state, signal, this, &MainWindow::syncDeleteAction);
    connect(state, &AppState::progressMessageChanged, this, &MainWindow::syncSubtitle);

    syncContent();
    syncTopBar();
    syncLoading();
    syncRefreshTooltip();
    syncDeleteAction();
    syncSubtitle();
    setInspectorShown(false);
}

MainWindow::~MainWindow() = default;

AppTable *MainWindow::table() const
{
    return m_table && m_content->currentWidget() == m_table ? m_table : nullptr;
}

void MainWindow::buildToolbar()
{
    auto *toolbar = addToolBar(tr("Toolbar"));
    m_toolbar = toolbar;
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);

    m_switcher = new DeviceSwitcher(m_env, toolbar);
    toolbar->addWidget(m_switcher);
    // A bare bar would sit at the top of the toolbar's row; the box centres it.
    auto *spinnerBox = new QWidget(toolbar);
    spinnerBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *spinnerLayout = new QHBoxLayout(spinnerBox);
    spinnerLayout->setContentsMargins(kToolbarGap, 0, 0, 0);
    m_spinner = new QProgressBar(spinnerBox);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(60, 12);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    // Its room is kept while it is hidden, so that nothing after it moves
    // under the pointer when a refresh starts or ends.
    QSizePolicy keepRoom = m_spinner->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_spinner->setSizePolicy(keepRoom);
    toolbar->addWidget(spinnerBox);
    toolbar->addWidget(fixedSpacer(kToolbarGap, toolbar));

    m_refresh = toolbar->addAction(symbolIcon(Symbol::arrowClockwise), tr("Refresh"));
    m_refresh->setProperty("symbol", symbolName(Symbol::arrowClockwise));
    connect(m_refresh, &QAction::triggered, this, [this] { m_env.state->refresh(RefreshMode::full); });
    // The status line's "sizes from 5 min. ago" ages with the clock, so the
    // tooltip is built again whenever it is about to show.
    toolbar->widgetForAction(m_refresh)->installEventFilter(this);

    m_settings = toolbar->addAction(symbolIcon(Symbol::gearshape), tr("Settings"));
    m_settings->setProperty("symbol", symbolName(Symbol::gearshape));
    m_settings->setToolTip(tr("Brindlecap settings"));
    connect(m_settings, &QAction::triggered, this, &MainWindow::settingsRequested);

    auto *stretch = new QWidget(toolbar);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(stretch);
    m_search = new ToolbarSearch(m_env, tr("Name or bundle ID"), this);
    m_search->addTo(toolbar);
    // Back to the rows the search filtered, never to the Delete button that
    // follows the field.
    m_search->setFocusAfterClosing([this]() -> QWidget * { return table(); });
    toolbar->addWidget(fixedSpacer(kToolbarGap, toolbar));

    m_delete = toolbar->addAction(symbolIcon(Symbol::trash), deleteActionText(0));
    m_delete->setProperty("symbol", symbolName(Symbol::trash));
    if (auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(m_delete)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_delete, &QAction::triggered, this, [this] {
        const QSet<QString> selection = m_env.state->selection();
        requestDelete(QStringList(selection.cbegin(), selection.cend()));
    });
    toolbar->addWidget(fixedSpacer(kToolbarGap, toolbar));

    m_inspectorToggle = toolbar->addAction(symbolIcon(Symbol::sidebarTrailing), tr("Inspector"));
    m_inspectorToggle->setProperty("symbol", symbolName(Symbol::sidebarTrailing));
    m_inspectorToggle->setCheckable(true);
    connect(m_inspectorToggle, &QAction::toggled, this, &MainWindow::setInspectorShown);

    // A toolbar makes its buttons for the mouse only; here every one of them
    // is reachable by Tab and shows when it has the focus.
    for (QAction *action : toolbar->actions()) {
        if (auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(action)))
            button->setFocusPolicy(Qt::TabFocus);
    }
}

QWidget *MainWindow::buildTopBar()
{
    auto *bar = new QWidget(this);
    auto *layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bannerRow = new QWidget(bar);
    m_bannerRow->setObjectName(QStringLiteral("bannerRow"));
    m_bannerRow->setBackgroundRole(QPalette::Window);
    m_bannerRow->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_bannerRow);
    row->setContentsMargins(8, 8, 8, 8);
    m_bannerSymbol = new PlainLabel(m_bannerRow);
    m_bannerSymbol->setObjectName(QStringLiteral("bannerSymbol"));
    row->addWidget(m_bannerSymbol, 0, Qt::AlignVCenter);
    m_bannerMessage = new PlainLabel(m_bannerRow);
    m_bannerMessage->setObjectName(QStringLiteral("bannerMessage"));
    m_bannerMessage->setWordWrap(true);
    // The message itself is the flexible space: it takes the row's width and
    // wraps only when that is not enough, with Retry at the far end.
    row->addWidget(m_bannerMessage, 1, Qt::AlignVCenter);
    m_retry = new QPushButton(tr("Retry"), m_bannerRow);
    m_retry->setAutoDefault(false);
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_env.state->refresh(RefreshMode::full); });
    layout->addWidget(m_bannerRow);

    m_tabs = new StatusTabs(m_env, bar);
    layout->addWidget(m_tabs);
    return bar;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first appearance: a restore after minimising is spontaneous,
    // and closing this window ends the program, so it never reappears.
    if (event->spontaneous() || m_appeared)
        return;
    m_appeared = true;
    // The list present now is the baseline, never handled itself.
    m_lastDevices = m_env.state->devices();
    connect(m_env.state, &AppState::devicesChanged, this, &MainWindow::devicesChanged);
    QTimer::singleShot(0, this, &MainWindow::firstAppearance);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || std::exchange(m_activated, true))
        return;
    // Qt gives the first stop, the device switcher, a focus it does not
    // mark. Until the rows show, the focus stays there, marked as the
    // keyboard's; once they show, the table has it.
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != m_switcher)
        return;
    QWidget *target = table() ? static_cast<QWidget *>(table()) : m_switcher;
    // Only a shortcut reason marks the focus outside a real Tab key.
    target->setFocus(Qt::ShortcutFocusReason);
}

void MainWindow::restorePlace(const QList<QRect> &screens)
{
    const std::optional<WindowPlace> stored = WindowPlaceStore::load(m_env.state->userDefaults());
    setGeometry(openingGeometry(stored ? std::optional(stored->geometry) : std::nullopt, screens, kDefaultSize));
    if (!stored)
        return;
    m_inspectorWidth = std::clamp(stored->inspectorWidth, kInspectorNarrowest, kInspectorWidest);
    if (stored->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::restorePlace()
{
    restorePlace(availableScreenAreas());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    savePlace();
    QMainWindow::closeEvent(event);
}

void MainWindow::savePlace()
{
    if (m_inspector->isVisible())
        m_inspectorWidth = m_splitter->sizes().value(1, m_inspectorWidth);
    WindowPlaceStore::save(m_env.state->userDefaults(),
                           WindowPlace{normalGeometry(), isMaximized(), m_inspectorWidth});
}

void MainWindow::firstAppearance()
{
    AppState *state = m_env.state;
    state->registry()->start();
    state->recordLaunch(m_updater ? m_updater->automaticallyChecksForUpdates() : false, state->userDefaults());
    setInspectorShown(true);
}

void MainWindow::devicesChanged()
{
    // Assigning an equal list of test providers signals too; only a real
    // change of the list counts.
    const QList<DeviceDescriptor> devices = m_env.state->devices();
    if (devices == m_lastDevices)
        return;
    m_lastDevices = devices;
    m_env.state->handleDeviceListChange(devices);
}

void MainWindow::syncContent()
{
    const std::optional<EmptyStateContent> content = chooseContent(ContentInputs::of(*m_env.state));
    if (!content) {
        if (table())
            return;
        if (!m_table) {
            m_table = new AppTable(m_env, m_content);
            connect(m_table, &AppTable::deleteRequested, this, &MainWindow::requestDelete);
            m_content->addWidget(m_table);
        } else {
            // Back after an empty page, it shows as a new table would.
            m_table->startAfresh();
        }
        m_content->setCurrentWidget(m_table);
        discardPage(m_content, std::exchange(m_emptyPage, nullptr));
        // The first rows are where the user acts: the table takes the focus
        // unless the user has already moved it from where the window put it.
        if (!std::exchange(m_tableShown, true)) {
            QWidget *focused = focusWidget();
            if (!focused || focused == m_switcher)
                m_table->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (m_emptyPage && m_emptyPage->content() == *content)
        return;
    std::function<void()> action;
    if (content->id == QLatin1String("error"))
        action = [state = m_env.state] { state->refresh(RefreshMode::full); };
    auto *page = new EmptyStateView(*content, std::move(action), m_content);
    m_content->addWidget(page);
    m_content->setCurrentWidget(page);
    discardPage(m_content, std::exchange(m_emptyPage, page));
}

void MainWindow::syncTopBar()
{
    const AppState &state = *m_env.state;
    const bool rowsEmpty = state.rows().isEmpty();
    const std::optional<BannerRowContent> banner = bannerRow(rowsEmpty, state.trustPrompt(), state.banner());
    m_bannerRow->setVisible(banner.has_value());
    if (banner) {
        const bool trust = banner->kind == BannerRowContent::Kind::trustPrompt;
        const QColor tint =
            trust ? palette().color(QPalette::Highlight) : namedColor(NamedColor::orange, palette());
        setSymbol(m_bannerSymbol, trust ? Symbol::handRaisedFill : Symbol::exclamationmarkTriangleFill,
                  kBannerSymbolSize, tint);
        m_bannerMessage->setText(banner->message);
        m_retry->setVisible(!trust);
    }
    m_tabs->setVisible(!rowsEmpty);
}

void MainWindow::syncLoading()
{
    const AppState &state = *m_env.state;
    m_spinner->setVisible(state.isLoading());
    m_refresh->setEnabled(!state.isLoading() && state.selectedDeviceID().has_value());
}

void MainWindow::syncRefreshTooltip()
{
    m_refresh->setToolTip(refreshTooltip(m_env.state->statusLine()));
}

void MainWindow::syncDeleteAction()
{
    const AppState &state = *m_env.state;
    const qsizetype selected = state.selection().size();
    const bool canDelete = state.canDeleteSelection();
    m_delete->setText(deleteActionText(selected));
    m_delete->setToolTip(deleteActionTooltip(canDelete));
    m_delete->setEnabled(selected > 0 && canDelete);
}

void MainWindow::syncSubtitle()
{
    m_subtitle->setText(m_env.state->progressMessage().value_or(QString()));
}

void MainWindow::setInspectorShown(bool shown)
{
    const bool firstOpening = shown && !m_inspectorSized;
    if (!shown && m_inspector->isVisible())
        m_inspectorWidth = m_splitter->sizes().value(1, m_inspectorWidth);
    m_inspector->setVisible(shown);
    {
        const QSignalBlocker blocker(m_inspectorToggle);
        m_inspectorToggle->setChecked(shown);
    }
    m_inspectorToggle->setToolTip(inspectorToggleTooltip(shown));
    if (firstOpening) {
        m_inspectorSized = true;
        const int total = m_splitter->width() - m_splitter->handleWidth();
        m_splitter->setSizes({total - m_inspectorWidth, m_inspectorWidth});
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        syncRefreshTooltip();
    return QMainWindow::eventFilter(watched, event);
}

QList<QWidget *> MainWindow::focusParts() const
{
    return {m_toolbar, m_topBar, m_content, m_inspector};
}

bool MainWindow::focusNextPrevChild(bool next)
{
    const QList<QWidget *> parts = focusParts();
    QWidget *current = QApplication::focusWidget();
    const auto partOf = [&parts](QWidget *widget) -> qsizetype {
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (widget == parts[i] || parts[i]->isAncestorOf(widget))
                return i;
        }
        return -1;
    };
    const auto takesTab = [this](QWidget *widget) {
        return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled()
            && widget->isVisibleTo(this) && widget->window() == this;
    };
    // Within a part the focus chain follows the order its widgets were made
    // in, which is the order they are seen; the parts themselves are made
    // and remade in any order (the table, a new empty page, a rebuilt
    // inspector).
    QList<QList<QWidget *>> byPart(parts.size());
    for (QWidget *widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        const qsizetype part = partOf(widget);
        if (part >= 0 && (takesTab(widget) || widget == current))
            byPart[part].append(widget);
    }
    QList<QWidget *> order;
    for (const QList<QWidget *> &widgets : std::as_const(byPart))
        order += widgets;
    qsizetype stops = 0;
    for (QWidget *widget : std::as_const(order))
        stops += takesTab(widget) ? 1 : 0;
    if (stops == 0)
        return QMainWindow::focusNextPrevChild(next);

    qsizetype at = order.indexOf(current);
    if (at < 0)
        at = next ? -1 : order.size();
    QWidget *target = nullptr;
    for (qsizetype step = 1; step <= order.size() && !target; ++step) {
        const qsizetype i = ((at + (next ? step : -step)) % order.size() + order.size()) % order.size();
        if (takesTab(order[i]))
            target = order[i];
    }
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A part that scrolls brings the focused widget into view.
    for (QWidget *parent = target->parentWidget(); parent && parent != this; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent))
            area->ensureWidgetVisible(target);
    }
    return true;
}

void MainWindow::requestDelete(QStringList bundleIDs)
{
    const QString identity = bundleIDs.join(u',');
    if (m_sheet) {
        if (identity == m_sheetIdentity)
            return;
        // A running delete cannot be stopped, and its outcomes must reach
        // the alert: the new request is dropped.
        if (m_sheet->isRunning())
            return;
        m_sheet->reject();
    }
    auto *sheet = new DeleteSheet(m_env, bundleIDs, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet != sheet)
            return;
        m_sheet = nullptr;
        m_sheetIdentity.clear();
    });
    // Queued: the alert comes after the sheet has gone.
    connect(sheet, &DeleteSheet::deleteFinished, this, &MainWindow::showDeleteFinished, Qt::QueuedConnection);
    connect(sheet, &DeleteSheet::deleteRefused, this, &MainWindow::showDeleteRefused, Qt::QueuedConnection);
    m_sheet = sheet;
    m_sheetIdentity = identity;
    sheet->open();
}

void MainWindow::showDeleteFinished(const QList<DeleteOutcome> &outcomes)
{
    if (outcomes.isEmpty())
        return;
    openDeleteAlert(QStringLiteral("deleteFinishedAlert"), QMessageBox::Information, tr("Delete finished"),
                    deleteFinishedMessage(outcomes));
}

void MainWindow::showDeleteRefused(const QString &deviceID, const QString &deviceName)
{
    const QList<DeviceDescriptor> devices = m_env.state->devices();
    const bool listed = std::any_of(devices.cbegin(), devices.cend(),
                                    [&deviceID](const DeviceDescriptor &device) { return device.id == deviceID; });
    openDeleteAlert(QStringLiteral("deleteRefusedAlert"), QMessageBox::Warning, tr("No app was deleted"),
                    deleteRefusedMessage(deviceName, listed));
}

void MainWindow::openDeleteAlert(const QString &objectName, QMessageBox::Icon icon, const QString &title,
                                 const QString &message)
{
    auto *alert = new QMessageBox(this);
    alert->setObjectName(objectName);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(icon);
    alert->setText(title);
    alert->setInformativeText(message);
    alert->setStandardButtons(QMessageBox::Ok);
    // The informative label guesses rich text and opens links; app and
    // device names and error texts come from the device and must show as
    // written.
    for (QLabel *label : alert->findChildren<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
    alert->open();
}

} // namespace brindlecap
