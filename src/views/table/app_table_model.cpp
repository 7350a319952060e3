#include "app_table_model.h"

#include "app_state.h"
#include "app_table_columns.h"
#include "icon_cache.h"
#include "plain_label.h"
#include "selected_device.h"

#include <QSet>

#include <algorithm>

namespace brindlecap {

std::optional<QUrl> artworkURL(const AppRow &row)
{
    const StoreListing *listing = row.store.listing();
    return listing ? listing->artworkURL60 : std::nullopt;
}

AppTableModel::AppTableModel(const ViewEnvironment &env, QObject *parent)
    : QAbstractTableModel(parent), m_env(env), m_rows(env.state->rows()), m_onIPad(selectedDeviceIsIPad(*env.state))
{
    m_visible = visiblePositions(m_rows);
    updateShownAt();
    m_iconRequested.fill(false, m_rows.size());
    m_rowStamps.fill(m_revision, m_rows.size());
    AppState *state = m_env.state;
    connect(state, &AppState::rowsChanged, this, &AppTableModel::rowsChanged);
    connect(state, &AppState::tabChanged, this, &AppTableModel::filterChanged);
    connect(state, &AppState::searchTextChanged, this, &AppTableModel::filterChanged);
    connect(state, &AppState::devicesChanged, this, &AppTableModel::deviceChanged);
    connect(state, &AppState::selectedDeviceIDChanged, this, &AppTableModel::deviceChanged);
    if (m_env.icons)
        connect(m_env.icons, &IconCache::imageLoaded, this, &AppTableModel::imageLoaded);
    loadIcons();
}

int AppTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int AppTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : appColumnCount;
}

QVariant AppTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const AppRow &row = rowAt(index.row());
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

QList<int> AppTableModel::visiblePositions(const QList<AppRow> &rows) const
{
    const RowFilter filter = m_env.state->visibleRowFilter();
    QList<int> visible;
    visible.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        if (filter.accepts(rows.at(i)))
            visible.append(i);
    }
    return visible;
}

void AppTableModel::updateShownAt()
{
    m_shownAt.fill(-1, m_rows.size());
    for (int position = 0; position < m_visible.size(); ++position)
        m_shownAt[m_visible.at(position)] = position;
}

void AppTableModel::rowsChanged()
{
    QList<AppRow> rows = m_env.state->rows();
    QList<int> visible = visiblePositions(rows);
    ++m_revision;
    m_artworkMapStale = true;
    m_rowsByArtwork.clear();

    const auto sameID = [](const AppRow &left, const AppRow &right) { return left.id() == right.id(); };
    const bool sameApps = std::equal(m_visible.cbegin(), m_visible.cend(), visible.cbegin(), visible.cend(),
                                     [&](int before, int after) { return sameID(m_rows.at(before), rows.at(after)); });
    if (!sameApps) {
        beginResetModel();
        m_rows = std::move(rows);
        m_visible = std::move(visible);
        updateShownAt();
        m_iconRequested.fill(false, m_rows.size());
        m_rowStamps.fill(m_revision, m_rows.size());
        endResetModel();
        loadIcons();
        return;
    }

    // A refresh sets the rows several times with the same apps; a reset
    // each time would lose the current row and the scroll position, and
    // only the rows whose values changed need their keys and cells again.
    const bool sameOrder = std::equal(m_rows.cbegin(), m_rows.cend(), rows.cbegin(), rows.cend(), sameID);
    const QList<AppRow> before = std::exchange(m_rows, std::move(rows));
    const QList<int> visibleBefore = std::exchange(m_visible, std::move(visible));
    updateShownAt();
    m_iconRequested.fill(false, m_rows.size());
    QList<bool> changed(m_rows.size(), true);
    if (sameOrder) {
        for (int row = 0; row < m_rows.size(); ++row) {
            changed[row] = !(before.at(row) == m_rows.at(row));
            if (changed.at(row))
                m_rowStamps[row] = m_revision;
        }
    } else {
        // Hidden rows came or went: every position in the list may have moved.
        m_rowStamps.fill(m_revision, m_rows.size());
        for (int position = 0; position < m_visible.size(); ++position)
            changed[m_visible.at(position)] = !(before.at(visibleBefore.at(position)) == m_rows.at(m_visible.at(position)));
    }
    int runStart = -1;
    const auto endRun = [&](int end) {
        if (runStart >= 0)
            emit dataChanged(index(runStart, 0), index(end, appColumnCount - 1));
        runStart = -1;
    };
    for (int position = 0; position < m_visible.size(); ++position) {
        if (!changed.at(m_visible.at(position)))
            endRun(position - 1);
        else if (runStart < 0)
            runStart = position;
    }
    endRun(int(m_visible.size()) - 1);
    loadIcons();
}

void AppTableModel::filterChanged()
{
    QList<int> visible = visiblePositions(m_rows);
    if (visible == m_visible)
        return;
    beginResetModel();
    m_visible = std::move(visible);
    updateShownAt();
    endResetModel();
    loadIcons();
}

void AppTableModel::deviceChanged()
{
    m_onIPad = selectedDeviceIsIPad(*m_env.state);
    if (m_visible.isEmpty())
        return;
    const int column = int(AppColumn::deviceFamily);
    emit dataChanged(index(0, column), index(int(m_visible.size()) - 1, column));
}

void AppTableModel::loadIcons()
{
    // Failures are not remembered by the cache, so loads start here, once
    // per list and for rows a new search or tab brings into view, and never
    // from painting.
    if (!m_env.icons)
        return;
    QSet<QUrl> requested;
    for (const int stateRow : std::as_const(m_visible)) {
        if (m_iconRequested.at(stateRow))
            continue;
        m_iconRequested[stateRow] = true;
        const std::optional<QUrl> url = artworkURL(m_rows.at(stateRow));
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
    if (m_artworkMapStale) {
        for (int stateRow = 0; stateRow < m_rows.size(); ++stateRow) {
            if (const std::optional<QUrl> artwork = artworkURL(m_rows.at(stateRow)))
                m_rowsByArtwork[*artwork].append(stateRow);
        }
        m_artworkMapStale = false;
    }
    for (const int stateRow : m_rowsByArtwork.value(url)) {
        if (const int position = m_shownAt.at(stateRow); position >= 0) {
            const QModelIndex cell = index(position, int(AppColumn::name));
            emit dataChanged(cell, cell, {Qt::DecorationRole});
        }
    }
}

} // namespace brindlecap
