#pragma once

#include "view_environment.h"

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;
class QToolBar;
class QWidgetAction;

namespace brindlecap {

class SearchField;

// The toolbar's search: a "Search" button (Ctrl+F) that opens into a field
// while a search is being typed or shown, bound to the state's search text.
class ToolbarSearch : public QObject
{
    Q_OBJECT

public:
    ToolbarSearch(const ViewEnvironment &env, QString prompt, QObject *parent = nullptr);

    // Appends the button and the field at the toolbar's current end.
    void addTo(QToolBar *toolBar);

    QAction *searchAction() const { return m_searchAction; }
    // Owns the field; a toolbar shows it only while it holds the action.
    QAction *fieldAction() const;
    QLineEdit *field() const;
    bool isExpanded() const;

    void sync();

private:
    void expand();
    void collapse();
    void focusFieldLater();
    void searchTextChanged();
    void editingEnded();

    ViewEnvironment m_env;
    QAction *m_searchAction = nullptr;
    QWidgetAction *m_fieldAction = nullptr;
    QPointer<SearchField> m_field;
    bool m_expanded = false;
};

} // namespace brindlecap
