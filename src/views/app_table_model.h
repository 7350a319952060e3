#pragma once

#include "app_row.h"
#include "view_environment.h"

#include <QAbstractTableModel>
#include <QList>
#include <QUrl>

#include <optional>

namespace brindlecap {

// AppState's visible rows as a table of the 26 columns, in visibleRows
// order; AppSortProxy sorts them. Keeps its own copy of the rows, which the
// state computes afresh on every call.
class AppTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit AppTableModel(const ViewEnvironment &env, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const AppRow &rowAt(int row) const { return m_rows.at(row); }
    // Whether the selected device is an iPad, as the Runs on cells use it.
    std::optional<bool> onIPad() const { return m_onIPad; }
    // Raised whenever the rows are read again, so that cached sort keys can
    // tell they are stale whatever order the change signals arrive in.
    quint64 revision() const { return m_revision; }

private:
    void reload();
    void deviceChanged();
    void loadIcons();
    void imageLoaded(const QUrl &url);

    ViewEnvironment m_env;
    QList<AppRow> m_rows;
    std::optional<bool> m_onIPad;
    quint64 m_revision = 0;
};

// The artwork the Name cell shows: the listing's small artwork, when the
// store has the app.
std::optional<QUrl> artworkURL(const AppRow &row);

} // namespace brindlecap
