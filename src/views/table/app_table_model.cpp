#include "app_table_model.h"

#include "app_row_values.h"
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
    : QAbstractTableModel(parent), m_env(env), m_onIPad(selectedDeviceIsIPad(*env.state))
{
    m_visible = visiblePositions();
    m_visibleIDs = visibleIDs();
    updateShownAt();
    m_iconRequested.fill(false, rows().size());
    m_rowStamps.fill(m_revision, rows().size());
    AppState *state = m_env.state;
    connect(state, &AppState::rowsUpdated, this, &AppTableModel::rowsUpdated);
    connect(state, &AppState::rowsChanged, this, &AppTableModel::rowsChanged);
    connect(state, &AppState::tabChanged, this, &AppTableModel::filterChanged);
    connect(state, &AppState::searchTextChanged, this, &AppTableModel::filterChanged);
    connect(state, &AppState::devicesChanged, this, &AppTableModel::deviceChanged);
    connect(state, &AppState::selectedDeviceIDChanged, this, &AppTableModel::deviceChanged);
    connect(m_env.icons, &IconCache::imageLoaded, this, &AppTableModel::imageLoaded);
}

const QList<AppRow> &AppTableModel::rows() const
{
    return m_env.state->rows();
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
    // The state's rows change before this model hears of it; a view asking
    // in between must not read past a list that became shorter.
    if (m_visible.at(index.row()) >= rows().size())
        return {};
    const AppRow &row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.column(), row, m_onIPad);
    case Qt::ToolTipRole:
        return escapeTooltip(cellTooltip(index.column(), row));
    case Qt::TextAlignmentRole:
        return int(appTableColumns()[index.column()].alignment);
    case IdRole:
        return row.id();
    case StatusRole:
        return QVariant::fromValue(row.status);
    case UpdateVersionRole:
        if (const std::optional<QString> update = updateVersion(row))
            return *update;
        return {};
    case ArtworkRole:
        if (const std::optional<QUrl> url = artworkURL(row)) {
            if (const std::optional<QImage> image = m_env.icons->cached(*url))
                return *image;
        }
        return {};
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

QList<int> AppTableModel::visiblePositions() const
{
    const RowFilter filter = m_env.state->visibleRowFilter();
    const QList<AppRow> &all = rows();
    QList<int> visible;
    visible.reserve(all.size());
    for (int i = 0; i < all.size(); ++i) {
        if (filter.accepts(all.at(i)))
            visible.append(i);
    }
    return visible;
}

QStringList AppTableModel::visibleIDs() const
{
    QStringList ids;
    ids.reserve(m_visible.size());
    for (const int stateRow : m_visible)
        ids.append(rows().at(stateRow).id());
    return ids;
}

void AppTableModel::updateShownAt()
{
    m_shownAt.fill(-1, rows().size());
    for (int position = 0; position < m_visible.size(); ++position)
        m_shownAt[m_visible.at(position)] = position;
}

void AppTableModel::rowsChanged()
{
    // rowsUpdated has already told which rows changed.
    if (std::exchange(m_updatedInPlace, false))
        return;
    QList<int> visible = visiblePositions();
    const qsizetype count = rows().size();
    ++m_revision;
    m_artworkMapStale = true;
    m_rowsByArtwork.clear();

    const bool sameApps =
        std::equal(visible.cbegin(), visible.cend(), m_visibleIDs.cbegin(), m_visibleIDs.cend(),
                   [this](int stateRow, const QString &id) { return rows().at(stateRow).id() == id; });
    // The state's rows have already changed, so the reset only announces it.
    if (!sameApps) {
        beginResetModel();
        m_visible = std::move(visible);
        m_visibleIDs = visibleIDs();
        updateShownAt();
        forgetIconRequests();
        m_rowStamps.fill(m_revision, count);
        endResetModel();
        emit iconsNeeded();
        return;
    }

    // Hidden rows came or went while the shown apps stayed: a reset would
    // lose the current row and the scroll position. Any shown row may have
    // changed, and every position in the list may have moved.
    m_visible = std::move(visible);
    updateShownAt();
    forgetIconRequests();
    m_rowStamps.fill(m_revision, count);
    if (!m_visible.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_visible.size()) - 1, appColumnCount - 1));
    emit iconsNeeded();
}

void AppTableModel::rowsUpdated(const QList<qsizetype> &positions, RowUpdate update)
{
    m_updatedInPlace = true;
    ++m_revision;
    for (const qsizetype stateRow : positions)
        m_rowStamps[stateRow] = m_revision;

    // New values may take a row into or out of the tab or the search.
    const RowFilter filter = m_env.state->visibleRowFilter();
    const bool shownChanged = std::any_of(positions.cbegin(), positions.cend(), [&](qsizetype stateRow) {
        return filter.accepts(rows().at(stateRow)) != (m_shownAt.at(stateRow) >= 0);
    });
    if (shownChanged) {
        beginResetModel();
        m_visible = visiblePositions();
        m_visibleIDs = visibleIDs();
        updateShownAt();
        forgetIconRequests();
        m_artworkMapStale = true;
        m_rowsByArtwork.clear();
        endResetModel();
        emit iconsNeeded();
        return;
    }

    if (update == RowUpdate::sizes) {
        // Only the size cells say something new, so a sort by another column
        // has nothing to do.
        announceRows(positions, int(AppColumn::size), int(AppColumn::dataSize));
        return;
    }
    announceRows(positions, 0, appColumnCount - 1);
    // The artwork may have changed, and icons that failed are asked for
    // again once per list, as for a new one.
    m_artworkMapStale = true;
    m_rowsByArtwork.clear();
    forgetIconRequests();
    emit iconsNeeded();
}

void AppTableModel::announceRows(const QList<qsizetype> &positions, int firstColumn, int lastColumn)
{
    QList<int> shown;
    shown.reserve(positions.size());
    for (const qsizetype stateRow : positions) {
        if (const int position = m_shownAt.at(stateRow); position >= 0)
            shown.append(position);
    }
    std::sort(shown.begin(), shown.end());
    // One signal per run of neighbouring rows.
    for (qsizetype start = 0; start < shown.size();) {
        qsizetype end = start;
        while (end + 1 < shown.size() && shown.at(end + 1) == shown.at(end) + 1)
            ++end;
        emit dataChanged(index(shown.at(start), firstColumn), index(shown.at(end), lastColumn));
        start = end + 1;
    }
}

void AppTableModel::filterChanged()
{
    QList<int> visible = visiblePositions();
    if (visible == m_visible)
        return;
    beginResetModel();
    m_visible = std::move(visible);
    m_visibleIDs = visibleIDs();
    updateShownAt();
    endResetModel();
    emit iconsNeeded();
}

void AppTableModel::deviceChanged()
{
    m_onIPad = selectedDeviceIsIPad(*m_env.state);
    if (m_visible.isEmpty())
        return;
    const int column = int(AppColumn::deviceFamily);
    emit dataChanged(index(0, column), index(int(m_visible.size()) - 1, column));
}

void AppTableModel::forgetIconRequests()
{
    // The rows moved or changed: loads asked for rows that may be elsewhere
    // now go back, and every row is asked for again once it is on screen.
    for (auto load = m_iconLoads.cbegin(); load != m_iconLoads.cend(); ++load)
        m_env.icons->withdraw(load.key());
    m_iconLoads.clear();
    m_iconRequested.fill(false, rows().size());
}

void AppTableModel::loadIcons(const QList<int> &positions, int pixelEdge)
{
    // Failures are not remembered by the cache, so a row asks once per list
    // and never from painting.
    QSet<QUrl> wanted;
    wanted.reserve(positions.size());
    for (const int position : positions) {
        if (position < 0 || position >= m_visible.size())
            continue;
        const int stateRow = m_visible.at(position);
        if (stateRow >= rows().size() || stateRow >= m_iconRequested.size())
            continue;
        const std::optional<QUrl> url = artworkURL(rows().at(stateRow));
        if (!url)
            continue;
        wanted.insert(*url);
        if (m_iconRequested.at(stateRow))
            continue;
        m_iconRequested[stateRow] = true;
        // The cache skips what it holds, is loading or may not fetch; a
        // fetch that fails at once is asked for once all the same.
        m_env.icons->load(*url, pixelEdge);
        if (m_env.icons->isInFlight(*url))
            m_iconLoads[*url].append(stateRow);
    }
    for (auto load = m_iconLoads.begin(); load != m_iconLoads.end();) {
        if (!m_env.icons->isInFlight(load.key())) {
            load = m_iconLoads.erase(load);
        } else if (!wanted.contains(load.key()) && m_env.icons->withdraw(load.key())) {
            for (const int stateRow : std::as_const(load.value()))
                m_iconRequested[stateRow] = false;
            load = m_iconLoads.erase(load);
        } else {
            ++load;
        }
    }
}

void AppTableModel::imageLoaded(const QUrl &url)
{
    if (m_artworkMapStale) {
        for (int stateRow = 0; stateRow < rows().size(); ++stateRow) {
            if (const std::optional<QUrl> artwork = artworkURL(rows().at(stateRow)))
                m_rowsByArtwork[*artwork].append(stateRow);
        }
        m_artworkMapStale = false;
    }
    for (const int stateRow : m_rowsByArtwork.value(url)) {
        if (const int position = m_shownAt.at(stateRow); position >= 0) {
            const QModelIndex cell = index(position, int(AppColumn::name));
            emit dataChanged(cell, cell, {ArtworkRole});
        }
    }
}

} // namespace brindlecap
