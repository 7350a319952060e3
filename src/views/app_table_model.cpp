/*
 * Presents the state's visible rows as a flat, read-only table. Signals from AppState lead to
 * reload(), which takes a fresh copy of the rows, or to deviceChanged(), which touches one column.
 * Cell content is computed on request from the copied row and the cached m_onIPad flag. Each new
 * list also asks the icon cache for its artwork, and the cache's imageLoaded signal comes back as
 * a repaint of the matching name cells.
 */
#include "app_table_model.h"

#include "app_state.h"
#include "app_table_columns.h"
#include "icon_cache.h"
#include "plain_label.h"
#include "selected_device.h"

#include <QSet>

#include <algorithm>

namespace brindlecap {

namespace {

// Order counts as well as content: the same apps in another order are not the same list, and
// reload() then resets the model.
bool sameIDs(const QList<AppRow> &left, const QList<AppRow> &right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](const AppRow &l, const AppRow &r) { return l.id() == r.id(); });
}

} // namespace

std::optional<QUrl> artworkURL(const AppRow &row)
{
    const StoreListing *listing = row.store.listing();
    return listing ? listing->artworkURL60 : std::nullopt;
}

AppTableModel::AppTableModel(const ViewEnvironment &env, QObject *parent)
    : QAbstractTableModel(parent), m_env(env), m_rows(env.state->visibleRows()),
      m_onIPad(selectedDeviceIsIPad(*env.state))
{
    AppState *state = m_env.state;
    connect(state, &AppState::rowsChanged, this, &AppTableModel::reload);
    connect(state, &AppState::tabChanged, this, &AppTableModel::reload);
    connect(state, &AppState::searchTextChanged, this, &AppTableModel::reload);
    connect(state, &AppState::devicesChanged, this, &AppTableModel::deviceChanged);
    connect(state, &AppState::selectedDeviceIDChanged, this, &AppTableModel::deviceChanged);
    if (m_env.icons)
        connect(m_env.icons, &IconCache::imageLoaded, this, &AppTableModel::imageLoaded);
    // The first list never passes through reload(), so its icons are requested here, after
    // imageLoaded has been connected.
    loadIcons();
}

int AppTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells in a table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AppTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : appColumnCount;
}

QVariant AppTableModel::data(const QModelIndex &index, int role) const
{
    // Also refuses an index of another model or one beyond the current rows, so the at() below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const AppRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return cellContent(index.column(), row, m_onIPad).text;
    case Qt::ToolTipRole:
        return escapeTooltip(cellContent(index.column(), row, m_onIPad).tooltip);
    case Qt::TextAlignmentRole:
        return int(cellContent(index.column(), row, m_onIPad).alignment);
    case IdRole:
        return row.id();
    default:
        return {};
    }
}

QVariant AppTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= appColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return columnTitle(appTableColumns()[section]);
    return {};
}

Qt::ItemFlags AppTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void AppTableModel::reload()
{
    QList<AppRow> rows = m_env.state->visibleRows();
    // Raised before a signal goes out: the sort proxy may sort again as soon as it hears one, and
    // with an unchanged revision and row count it would reuse its old keys.
    ++m_revision;
    if (sameIDs(rows, m_rows)) {
        // A refresh sets the rows several times with the same apps; a reset
        // each time would lose the current row and the scroll position.
        m_rows = std::move(rows);
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, appColumnCount - 1));
    } else {
        // The rows must change between the two calls, so that views and proxies drop their old
        // indexes before the new list is visible.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    loadIcons();
}

void AppTableModel::deviceChanged()
{
    m_onIPad = selectedDeviceIsIPad(*m_env.state);
    // With no rows the last index would have row -1 and be invalid.
    if (m_rows.isEmpty())
        return;
    const int column = int(AppColumn::deviceFamily);
    emit dataChanged(index(0, column), index(int(m_rows.size()) - 1, column));
}

void AppTableModel::loadIcons()
{
    // Failures are not remembered by the cache, so loads start here, once
    // per list, and never from painting.
    if (!m_env.icons)
        return;
    // Rows can share an artwork address; the set limits each address to one request per pass.
    QSet<QUrl> requested;
    for (const AppRow &row : std::as_const(m_rows)) {
        const std::optional<QUrl> url = artworkURL(row);
        // The cache skips what it holds, is loading or may not fetch; a
        // fetch that fails at once is asked for once all the same.
        if (!url || requested.contains(*url))
            continue;
        requested.insert(*url);
        m_env.icons->load(*url);
    }
}

void AppTableModel::imageLoaded(const QUrl &url)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        // The loop goes on after a match because several rows may show the same image. A row
        // without artwork yields nullopt, which equals no address.
        if (artworkURL(m_rows.at(i)) == url) {
            const QModelIndex cell = index(i, int(AppColumn::name));
            emit dataChanged(cell, cell, {Qt::DecorationRole});
        }
    }
}

} // namespace brindlecap
