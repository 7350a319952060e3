#include "app_table.h"

#include "app_sort_proxy.h"
#include "app_state.h"
#include "app_table_columns.h"
#include "app_table_delegate.h"
#include "app_table_model.h"
#include "store_links.h"

#include <QAction>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace brindlecap {

namespace {

// Rows above and below the screen whose icons load too, so that a short
// scroll finds them ready.
constexpr int iconMarginRows = 8;

QString idAt(const QModelIndex &index)
{
    return index.data(AppTableModel::IdRole).toString();
}

QString storeLinkMenuText(StoreLink::Kind kind)
{
    switch (kind) {
    case StoreLink::Kind::appStore: return AppTable::tr("Open in App Store");
    case StoreLink::Kind::developerWebsite: return AppTable::tr("Developer Website");
    case StoreLink::Kind::moreBy: return AppTable::tr("More by This Developer");
    }
    return {};
}

} // namespace

AppTable::AppTable(const ViewEnvironment &env, QWidget *parent)
    : QTableView(parent), m_env(env), m_model(new AppTableModel(env, this)),
      m_proxy(new AppSortProxy(m_model, this))
{
    setModel(m_proxy);
    setItemDelegate(new AppTableDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the window's next part; the arrows move
    // between rows. Walking cells with Tab would change the selection, and
    // with it what a delete removes.
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(std::max(36, 2 * fontMetrics().height() + 6));

    QHeaderView *header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(60);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    restoreColumns();
    connect(header, &QHeaderView::sectionMoved, this, &AppTable::saveCurrentColumns);
    connect(header, &QHeaderView::sectionResized, this, &AppTable::sectionResized);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, &AppTable::showColumnMenu);

    // The table starts at Name ascending; the sort is never saved.
    setSortingEnabled(true);
    sortByColumn(int(AppColumn::name), Qt::AscendingOrder);

    // A reset empties the view's selection, and the sort proxy rearranges
    // rows through layout changes: neither is the user's choice.
    connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_selectionGuard = true; });
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] {
        m_selectionGuard = false;
        applyStateSelection();
    });
    connect(m_proxy, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { m_selectionGuard = true; });
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, [this] { m_selectionGuard = false; });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &AppTable::tableSelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                m_currentFromFocus = false;
                // The view repaints only the two cells; the mark spans the row.
                updateRow(previous);
                updateRow(current);
            });
    connect(m_env.state, &AppState::selectionChanged, this, &AppTable::applyStateSelection);
    applyStateSelection();

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &AppTable::showContextMenu);

    auto *deleteAction = new QAction(tr("Delete"), this);
    deleteAction->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)});
    deleteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(deleteAction, &QAction::triggered, this, &AppTable::deleteSelection);
    addAction(deleteAction);

    // Icons load for the rows that come on screen: after a scroll, a resize
    // or a change of the rows' order, once per pass of the event loop.
    m_iconTimer.setSingleShot(true);
    m_iconTimer.setInterval(0);
    connect(&m_iconTimer, &QTimer::timeout, this, &AppTable::loadVisibleIcons);
    const auto scheduleIcons = [this] { m_iconTimer.start(); };
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, scheduleIcons);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, scheduleIcons);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, scheduleIcons);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, scheduleIcons);
    // A new list asks at once, so that its loads are on their way before
    // anything else runs.
    connect(m_model, &AppTableModel::iconsNeeded, this, &AppTable::loadVisibleIcons);
    loadVisibleIcons();
}

void AppTable::loadVisibleIcons()
{
    m_iconTimer.stop();
    const int count = m_proxy->rowCount();
    if (count == 0)
        return;
    const int height = viewport()->height();
    const int top = std::max(0, rowAt(0));
    int bottom = height > 0 ? rowAt(height - 1) : top;
    // Below the last row.
    if (bottom < 0)
        bottom = count - 1;
    const int first = std::max(0, top - iconMarginRows);
    const int last = std::min(count - 1, bottom + iconMarginRows);
    QList<int> positions;
    positions.reserve(last - first + 1);
    for (int row = first; row <= last; ++row)
        positions.append(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
    const int pixelEdge = int(std::ceil(AppTableDelegate::iconSize * devicePixelRatioF()));
    m_model->loadIcons(positions, pixelEdge);
}

void AppTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    m_iconTimer.start();
}

void AppTable::deleteSelection()
{
    const QSet<QString> selection = m_env.state->selection();
    if (selection.isEmpty())
        return;
    emit deleteRequested(QStringList(selection.cbegin(), selection.cend()));
}

void AppTable::startAfresh()
{
    restoreColumns();
    // The header sorts only when the indicator moves, so a table already at
    // Name ascending is not sorted again.
    sortByColumn(int(AppColumn::name), Qt::AscendingOrder);
    // No current row: the focus coming in makes the first row current, as
    // in a new table.
    selectionModel()->clearCurrentIndex();
    applyStateSelection();
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

QMenu *AppTable::contextMenuFor(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    const QString id = idAt(index);
    const QSet<QString> selection = m_env.state->selection();
    const QSet<QString> set = selection.contains(id) ? selection : QSet<QString>{id};
    const QStringList ids(set.cbegin(), set.cend());

    auto *menu = new QMenu(this);
    QAction *deleteItem = menu->addAction(tr("Delete from Device\u2026"));
    // Over the selection, not the menu's rows: a removable row clicked
    // outside a selection that cannot be deleted still offers nothing.
    deleteItem->setEnabled(m_env.state->canDeleteSelection());
    connect(deleteItem, &QAction::triggered, this, [this, ids] { emit deleteRequested(ids); });

    if (set.size() != 1)
        return menu;
    const QList<AppRow> rows = m_env.state->rows();
    const auto row = std::find_if(rows.cbegin(), rows.cend(), [&id](const AppRow &r) { return r.id() == id; });
    if (row == rows.cend())
        return menu;
    Workspace *workspace = m_env.workspace;
    for (const StoreLink &link : storeLinks(*row)) {
        connect(menu->addAction(storeLinkMenuText(link.kind)), &QAction::triggered, this,
                [workspace, link] { openStoreLink(link, *workspace); });
    }
    return menu;
}

QMenu *AppTable::columnMenu()
{
    auto *menu = new QMenu(this);
    const auto &columns = appTableColumns();
    for (int logical = 0; logical < appColumnCount; ++logical) {
        QAction *item = menu->addAction(columnTitle(columns[logical]));
        item->setCheckable(true);
        item->setChecked(!horizontalHeader()->isSectionHidden(logical));
        item->setEnabled(columns[logical].hideable);
        connect(item, &QAction::toggled, this, [this, logical](bool shown) { setColumnShown(logical, shown); });
    }
    return menu;
}

ColumnLayout AppTable::columnLayout() const
{
    ColumnLayout layout;
    const QHeaderView *header = horizontalHeader();
    for (int logical = 0; logical < appColumnCount; ++logical) {
        layout.columns << ColumnState{appTableColumns()[logical].id, !header->isSectionHidden(logical),
                                      m_widths[logical], header->visualIndex(logical)};
    }
    return layout;
}

void AppTable::saveColumns(const ColumnLayout &layout)
{
    // No sync(): a resize sends many changes, and the application flushes
    // what is pending when it quits.
    ColumnCustomizationStore::save(m_env.state->userDefaults(), layout);
}

bool AppTable::marksCurrentRow() const
{
    return m_markCurrent && hasFocus() && currentIndex().isValid();
}

void AppTable::mousePressEvent(QMouseEvent *event)
{
    // The item view would select the clicked row, and the row menu's
    // delete item depends on the selection staying as it was.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    setMarksCurrentRow(false);
    QTableView::mousePressEvent(event);
    // A click on the one row that is already selected changes nothing in
    // the view, but it is the user's choice of exactly that row: selected
    // ids that the search hides are dropped then too.
    tableSelectionChanged();
}

void AppTable::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void AppTable::keyPressEvent(QKeyEvent *event)
{
    setMarksCurrentRow(true);
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The focus made a row current without selecting it: the first arrow
    // selects that row, the one drawn as current, rather than the next.
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && modifiers == Qt::NoModifier && m_currentFromFocus
        && !selectionModel()->hasSelection() && currentIndex().isValid()) {
        selectionModel()->setCurrentIndex(currentIndex(),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_currentFromFocus = false;
        event->accept();
        return;
    }
    // Ctrl would move the current row without selecting it; with or without
    // it, Home and End go to the first and last row.
    if ((key == Qt::Key_Home || key == Qt::Key_End) && (modifiers & Qt::ControlModifier)) {
        QKeyEvent plain(event->type(), key, event->modifiers() & ~Qt::ControlModifier, event->text(),
                        event->isAutoRepeat(), ushort(event->count()));
        QTableView::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex AppTable::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if (cursorAction != MoveHome && cursorAction != MoveEnd)
        return QTableView::moveCursor(cursorAction, modifiers);
    // The table lists rows: Home and End go to the first and last one, in
    // the current column, so the view does not scroll sideways.
    const int rows = m_proxy->rowCount();
    if (rows == 0)
        return {};
    return m_proxy->index(cursorAction == MoveHome ? 0 : rows - 1, currentColumnOrFirst());
}

int AppTable::currentColumnOrFirst() const
{
    if (currentIndex().isValid())
        return currentIndex().column();
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            return header->logicalIndex(visual);
    }
    return 0;
}

void AppTable::focusInEvent(QFocusEvent *event)
{
    // With no current row the view would make the first one current; with
    // rows selected (as after a search ends) the arrows move from those.
    if (!currentIndex().isValid()) {
        const QModelIndexList selected = selectionModel()->selectedRows(currentColumnOrFirst());
        if (!selected.isEmpty()) {
            // Taking the focus moves nothing on screen, as Qt's own choice
            // of the first row does not.
            const bool autoScrolls = hasAutoScroll();
            setAutoScroll(false);
            selectionModel()->setCurrentIndex(selected.first(), QItemSelectionModel::NoUpdate);
            setAutoScroll(autoScrolls);
        }
    }
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid())
        m_currentFromFocus = true;
    switch (event->reason()) {
    case Qt::MouseFocusReason:
        // The clicked row shows by its selection.
        setMarksCurrentRow(false);
        break;
    case Qt::PopupFocusReason:
        // Back from a context menu: as before it opened.
        updateRow(currentIndex());
        break;
    default:
        setMarksCurrentRow(true);
        updateRow(currentIndex());
        break;
    }
}

void AppTable::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    updateRow(currentIndex());
}

void AppTable::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (!marksCurrentRow())
        return;
    const QRect row = rowRect(currentIndex());
    if (row.isEmpty())
        return;
    // A ring round the whole row: on its edge in the highlight colour on a
    // plain row; on a selected one, where the highlight would not show, a
    // thin line inside it in the highlighted text's colour.
    const bool selected = selectionModel()->isRowSelected(currentIndex().row(), QModelIndex());
    QPainter painter(viewport());
    painter.setBrush(Qt::NoBrush);
    if (selected) {
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::HighlightedText), 1));
        painter.drawRect(QRectF(row).adjusted(2.5, 2.5, -2.5, -2.5));
    } else {
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
        painter.drawRect(QRectF(row).adjusted(1, 1, -1, -1));
    }
}

QRect AppTable::rowRect(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const int top = rowViewportPosition(index.row());
    if (top < 0 && top + rowHeight(index.row()) <= 0)
        return {};
    // From the first column to the last, cut to what the viewport shows.
    const int left = std::max(0, -horizontalOffset());
    const int right = std::min(viewport()->width(), horizontalHeader()->length() - horizontalOffset());
    if (right <= left)
        return {};
    return QRect(left, top, right - left, rowHeight(index.row()));
}

void AppTable::updateRow(const QModelIndex &index)
{
    const QRect row = rowRect(index);
    if (!row.isEmpty())
        viewport()->update(row);
}

void AppTable::setMarksCurrentRow(bool marked)
{
    if (m_markCurrent == marked)
        return;
    m_markCurrent = marked;
    updateRow(currentIndex());
}

void AppTable::restoreColumns()
{
    const AppliedColumnLayout applied =
        applyColumnLayout(ColumnCustomizationStore::load(m_env.state->userDefaults()), widestRestoredColumn());
    const QScopedValueRollback restoring(m_restoring, true);
    QHeaderView *header = horizontalHeader();
    for (int logical = 0; logical < appColumnCount; ++logical) {
        // The header ignores a width above its own maximum and would leave
        // the column at its default, below the minimum of some.
        const int width = std::min(applied.width[logical], header->maximumSectionSize());
        m_widths[logical] = width;
        header->resizeSection(logical, width);
        header->setSectionHidden(logical, !applied.visible[logical]);
    }
    for (int visual = 0; visual < appColumnCount; ++visual)
        header->moveSection(header->visualIndex(applied.visualOrder[visual]), visual);
}

void AppTable::sectionResized(int logical, int, int newSize)
{
    QHeaderView *header = horizontalHeader();
    // Hidden sections report 0; their last visible width is kept.
    if (m_restoring || m_clamping || newSize == 0 || header->isSectionHidden(logical))
        return;
    // Qt has one minimum for all sections; each column's own is a clamp.
    const int minimum = appTableColumns()[logical].minWidth;
    if (newSize < minimum) {
        const QScopedValueRollback clamping(m_clamping, true);
        header->resizeSection(logical, minimum);
    }
    m_widths[logical] = std::max(newSize, minimum);
    saveCurrentColumns();
}

void AppTable::setColumnShown(int logical, bool shown)
{
    if (!shown && !appTableColumns()[logical].hideable)
        return;
    QHeaderView *header = horizontalHeader();
    {
        const QScopedValueRollback restoring(m_restoring, true);
        header->setSectionHidden(logical, !shown);
        if (shown)
            header->resizeSection(logical, m_widths[logical]);
    }
    saveCurrentColumns();
}

void AppTable::saveCurrentColumns()
{
    if (!m_restoring)
        saveColumns(columnLayout());
}

void AppTable::tableSelectionChanged()
{
    if (m_selectionGuard)
        return;
    // The table writes exactly what it shows: selected ids that the search
    // hides are dropped once the user changes the selection.
    QSet<QString> ids;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        ids.insert(idAt(index));
    m_env.state->setSelection(ids);
}

void AppTable::applyStateSelection()
{
    const QSet<QString> wanted = m_env.state->selection();
    QItemSelection selection;
    QSet<QString> shown;
    int runStart = -1;
    const int rows = m_proxy->rowCount();
    const auto endRun = [&](int end) {
        if (runStart >= 0)
            selection.select(m_proxy->index(runStart, 0), m_proxy->index(end, appColumnCount - 1));
        runStart = -1;
    };
    for (int row = 0; row < rows; ++row) {
        const QString id = idAt(m_proxy->index(row, 0));
        if (wanted.contains(id)) {
            shown.insert(id);
            if (runStart < 0)
                runStart = row;
        } else {
            endRun(row - 1);
        }
    }
    endRun(rows - 1);

    QSet<QString> current;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        current.insert(idAt(index));
    // Re-selecting what the user just selected would break a Shift-click
    // that extends it.
    if (current == shown)
        return;
    const QScopedValueRollback guard(m_selectionGuard, true);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void AppTable::showContextMenu(const QPoint &pos)
{
    // No menu over the empty part of the table.
    QMenu *menu = contextMenuFor(indexAt(pos));
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(pos));
}

void AppTable::showColumnMenu(const QPoint &pos)
{
    QMenu *menu = columnMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(horizontalHeader()->mapToGlobal(pos));
}

} // namespace brindlecap
