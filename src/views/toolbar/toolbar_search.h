#pragma once

#include "view_environment.h"

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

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

    // Where the focus goes when the field closes from the keyboard (Escape,
    // or Return in an empty field): what this gives, else the Search button.
    // Never the toolbar's next stop, which may act on the selection.
    void setFocusAfterClosing(std::function<QWidget *()> target);

    QAction *searchAction() const { return m_searchAction; }
    // Owns the field; a toolbar shows it only while it holds the action.
    QAction *fieldAction() const;
    QLineEdit *field() const;
    bool isExpanded() const;

    void sync();

private:
    void expand();
    void collapse();
    // Collapses, handing the field's focus on first: a hidden field would
    // pass it to the toolbar's next stop.
    void closeFromKeyboard();
    void focusFieldLater();
    void searchTextChanged();
    void editingEnded();

    ViewEnvironment m_env;
    QAction *m_searchAction = nullptr;
    QWidgetAction *m_fieldAction = nullptr;
    QPointer<SearchField> m_field;
    QPointer<QToolBar> m_toolBar;
    std::function<QWidget *()> m_focusAfterClosing;
    bool m_expanded = false;
};

} // namespace brindlecap
