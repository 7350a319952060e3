#pragma once

#include "app_row.h"
#include "app_state.h"
#include "view_environment.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace brindlecap {

// AppState's visible rows as a table of the 26 columns, in visibleRows
// order; AppSortProxy sorts them. Reads the state's row list in place and
// keeps only the positions of the visible rows in it, so that a search or
// tab change only filters again and a copy of the rows never outlives a
// change of them.
class AppTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // What the delegate paints beyond the display text: the row's Staleness,
    // the store's newer version (a string, or nothing without an update) and
    // the cached artwork (a QImage, or nothing until it has loaded).
    enum Role { IdRole = Qt::UserRole + 1, StatusRole, UpdateVersionRole, ArtworkRole };

    explicit AppTableModel(const ViewEnvironment &env, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const AppRow &rowAt(int row) const { return rows().at(m_visible.at(row)); }
    // The row's position in AppState's rows, which stays put while only the
    // search or the tab changes.
    int stateRowAt(int row) const { return m_visible.at(row); }
    qsizetype stateRowCount() const { return rows().size(); }
    // AppState's rows, for a copy taken to another thread for a moment.
    const QList<AppRow> &stateRows() const { return rows(); }
    const AppRow &stateRow(int stateRow) const { return rows().at(stateRow); }
    // When the state row last changed: raised for the rows whose values
    // changed each time the state's rows are read again (for all of them
    // when apps came, went or moved), so that sort keys, kept per state row,
    // can tell they are stale whatever order the change signals arrive in.
    // A new search or tab keeps every stamp.
    quint64 rowStamp(int stateRow) const { return m_rowStamps.at(stateRow); }

    // Asks for the icons of the rows at these positions (the rows on screen
    // and a margin), kept at `pixelEdge` device pixels. Each row's icon is
    // asked for once per list; a load that has not started for a row no
    // longer among them is taken back, so that it is asked for again when
    // the row returns. Never from painting.
    void loadIcons(const QList<int> &positions, int pixelEdge);

signals:
    // The rows' icons may be asked for again: the list changed.
    void iconsNeeded();

private:
    const QList<AppRow> &rows() const;
    void rowsChanged();
    void rowsUpdated(const QList<qsizetype> &positions, RowUpdate update);
    void announceRows(const QList<qsizetype> &positions, int firstColumn, int lastColumn);
    void filterChanged();
    QList<int> visiblePositions() const;
    QStringList visibleIDs() const;
    void updateShownAt();
    void deviceChanged();
    void forgetIconRequests();
    void imageLoaded(const QUrl &url);

    ViewEnvironment m_env;
    QList<int> m_visible;
    // The apps of the visible rows, to tell after a change of the state's
    // rows whether the table still shows the same ones.
    QStringList m_visibleIDs;
    // Set by rowsUpdated for the rowsChanged that follows it.
    bool m_updatedInPlace = false;
    // Per state row: its place among the visible rows or -1, and whether its
    // icon was asked for since the rows last changed.
    QList<int> m_shownAt;
    QList<bool> m_iconRequested;
    // Loads asked for by loadIcons that may not have started yet, with the
    // state rows that asked.
    QHash<QUrl, QList<int>> m_iconLoads;
    QList<quint64> m_rowStamps;
    // Artwork URL to the state rows that show it; built when an icon first
    // arrives after the rows changed.
    QHash<QUrl, QList<int>> m_rowsByArtwork;
    bool m_artworkMapStale = true;
    std::optional<bool> m_onIPad;
    quint64 m_revision = 1;
};

// The artwork the Name cell shows: the listing's small artwork, when the
// store has the app.
std::optional<QUrl> artworkURL(const AppRow &row);

} // namespace brindlecap
