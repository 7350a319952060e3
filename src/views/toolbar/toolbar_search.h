#pragma once

#include "view_environment.h"

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;
class QToolBar;

namespace brindlecap {

class SearchField;

// The toolbar's search: a "Search" button (Ctrl+F) that opens into a field
// while a search is being typed or shown, bound to the state's search text.
class ToolbarSearch : public QObject
{
    Q_OBJECT

public:
    ToolbarSearch(const ViewEnvironment &env, QString prompt, QObject *parent = nullptr);
    ~ToolbarSearch() override;

    // Appends the button and the field at the toolbar's current end.
    void addTo(QToolBar *toolBar);

    QAction *searchAction() const { return m_searchAction; }
    // Null until addTo().
    QAction *fieldAction() const { return m_fieldAction; }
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
    QPointer<SearchField> m_field;
    QPointer<QAction> m_fieldAction;
    bool m_expanded = false;
};

} // namespace brindlecap
