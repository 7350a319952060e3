#pragma once

#include "app_table_columns.h"
#include "column_customization_store.h"
#include "view_environment.h"

#include <QStringList>
#include <QTimer>
#include <QTableView>

#include <array>

class QMenu;

namespace brindlecap {

class AppSortProxy;
class AppTableModel;

// The app table: AppState's visible rows in the catalogue's columns, sorted
// by one column (Name ascending at first), with the selection bound to
// AppState both ways, a row context menu, the delete command and a column
// layout that is saved on every change and loaded again whenever the table
// starts afresh.
class AppTable : public QTableView
{
    Q_OBJECT

public:
    explicit AppTable(const ViewEnvironment &env, QWidget *parent = nullptr);

    // Asks to delete AppState's whole selection, hidden rows included;
    // nothing when it is empty. The Delete and Backspace keys and the Edit
    // menu's Delete come here.
    void deleteSelection();

    // Puts the table back as it was when made: sorted by Name ascending, the
    // saved column layout, the state's selection, no current row and
    // scrolled to the start. For a table that shows again after a while
    // hidden, so that it comes back as a new one would.
    void startAfresh();

    // The row menu for a clicked row; built, not shown. The caller owns it.
    QMenu *contextMenuFor(const QModelIndex &index);
    // One checkable item per column, for the header's context menu. The
    // caller owns it.
    QMenu *columnMenu();

    // The layout as the header shows it now, every column included.
    ColumnLayout columnLayout() const;
    void saveColumns(const ColumnLayout &layout);

    AppSortProxy *sortProxy() const { return m_proxy; }
    AppTableModel *tableModel() const { return m_model; }

    // Whether the current row is drawn as current: while the table has the
    // focus, unless a click gave it (the click's row shows by its selection).
    bool marksCurrentRow() const;

signals:
    void deleteRequested(QStringList bundleIDs);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void restoreColumns();
    void rememberSectionWidth(int logical, int oldSize, int newSize);
    void setColumnShown(int logical, bool shown);
    void saveCurrentColumns();
    void writeSelectionToState();
    void applyStateSelection();
    void showContextMenu(const QPoint &pos);
    void showColumnMenu(const QPoint &pos);
    // Asks for the icons of the rows on screen and a margin around them.
    void loadVisibleIcons();
    // The row of `index` across every column, in viewport coordinates; empty
    // when it does not show.
    QRect rowRect(const QModelIndex &index) const;
    void updateRow(const QModelIndex &index);
    void setMarksCurrentRow(bool marked);
    int currentColumnOrFirst() const;

    ViewEnvironment m_env;
    AppTableModel *m_model;
    AppSortProxy *m_proxy;
    // Hidden sections report a width of 0; this is what they come back at.
    std::array<int, appColumnCount> m_widths{};
    bool m_restoring = false;
    bool m_clamping = false;
    // Set while the selection changes for reasons other than the user: a
    // reset clears it, and applying the state's selection must not write back.
    bool m_selectionGuard = false;
    // Coalesces the scrolls, resizes and re-sorts of one pass of the event
    // loop into one look at what is on screen.
    QTimer m_iconTimer;
    // The focus coming in made a row current without selecting it; the
    // first arrow then selects that row instead of moving past it.
    bool m_currentFromFocus = false;
    bool m_markCurrent = false;
};

} // namespace brindlecap
