#include "toolbar_search.h"

#include "app_state.h"
#include "symbol_icon.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

#include <functional>

namespace brindlecap {

// The field handles its own Escape and focus loss, rather than through a
// filter of the search's: a focused field still loses the focus while it is
// being destroyed, and by then these overrides no longer run, so nothing
// calls back into the search from a half-destroyed widget.
class SearchField : public QLineEdit
{
public:
    std::function<void()> escaped;
    std::function<void(Qt::FocusReason)> focusLost;

protected:
    bool event(QEvent *event) override
    {
        // Claims Escape from window shortcuts so that the key press below
        // reaches the field.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QLineEdit::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // QLineEdit ignores Escape, which would then travel to the window.
        if (event->key() != Qt::Key_Escape) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        event->accept();
        if (escaped)
            escaped();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        if (focusLost)
            focusLost(event->reason());
        QLineEdit::focusOutEvent(event);
    }
};

ToolbarSearch::ToolbarSearch(const ViewEnvironment &env, QString prompt, QObject *parent)
    : QObject(parent)
    , m_env(env)
    , m_searchAction(new QAction(this))
    , m_fieldAction(new QWidgetAction(this))
    , m_field(new SearchField)
{
    // The action owns the field and deletes it with itself.
    m_fieldAction->setDefaultWidget(m_field);
    const QKeySequence shortcut(Qt::CTRL | Qt::Key_F);
    m_searchAction->setText(tr("Search"));
    m_searchAction->setIcon(symbolIcon(Symbol::magnifyingglass));
    m_searchAction->setProperty("symbol", symbolName(Symbol::magnifyingglass));
    // Only the collapsed form binds the shortcut: a hidden action's
    // shortcut does not fire.
    m_searchAction->setShortcut(shortcut);
    m_searchAction->setToolTip(
        tr("Search by name or bundle ID (%1)").arg(shortcut.toString(QKeySequence::NativeText)));
    connect(m_searchAction, &QAction::triggered, this, &ToolbarSearch::expand);

    m_field->setObjectName(QStringLiteral("toolbarSearchField"));
    m_field->setFixedWidth(220);
    m_field->setPlaceholderText(prompt);
    m_field->setClearButtonEnabled(true);
    m_field->setToolTip(tr("Search by name or bundle ID; Escape clears and closes"));
    m_field->setText(m_env.state->searchText());
    // Guarded: the field goes with the search's children, after the search.
    const QPointer<ToolbarSearch> self(this);
    m_field->escaped = [self] {
        if (!self)
            return;
        self->m_env.state->setSearchText(QString());
        self->closeFromKeyboard();
    };
    m_field->focusLost = [self](Qt::FocusReason reason) {
        // A popup (the field's own menu) or another window taking the focus
        // does not end the editing. Not editingFinished: Qt emits it on focus
        // loss only when the text changed, so an empty field opened with
        // Ctrl+F and left would never close.
        if (self && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            self->editingEnded();
    };
    connect(m_field, &QLineEdit::textEdited, m_env.state, [state = m_env.state](const QString &text) {
        state->setSearchText(text);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_field && m_field->text().isEmpty())
            closeFromKeyboard();
    });
    connect(m_env.state, &AppState::searchTextChanged, this, &ToolbarSearch::searchTextChanged);
    sync();
}

QLineEdit *ToolbarSearch::field() const
{
    return m_field;
}

QAction *ToolbarSearch::fieldAction() const
{
    return m_fieldAction;
}

void ToolbarSearch::setFocusAfterClosing(std::function<QWidget *()> target)
{
    m_focusAfterClosing = std::move(target);
}

void ToolbarSearch::addTo(QToolBar *toolBar)
{
    m_toolBar = toolBar;
    toolBar->addAction(m_searchAction);
    toolBar->addAction(m_fieldAction);
    sync();
}

bool ToolbarSearch::isExpanded() const
{
    return m_expanded || !m_env.state->searchText().isEmpty();
}

// Shows one of the two actions: a toolbar ignores setVisible on the widget
// it holds, only its action decides.
void ToolbarSearch::sync()
{
    const bool expanded = isExpanded();
    m_searchAction->setVisible(!expanded);
    m_fieldAction->setVisible(expanded);
}

void ToolbarSearch::expand()
{
    m_expanded = true;
    sync();
    focusFieldLater();
}

// Idempotent: hiding the focused field sends it one more focus-out.
void ToolbarSearch::collapse()
{
    m_expanded = false;
    sync();
}

void ToolbarSearch::closeFromKeyboard()
{
    if (!m_field || !m_field->hasFocus()) {
        collapse();
        return;
    }
    m_expanded = false;
    QWidget *target = m_focusAfterClosing ? m_focusAfterClosing() : nullptr;
    if (!target && m_toolBar) {
        // The toolbar shows the button only once it has laid itself out.
        m_searchAction->setVisible(true);
        m_toolBar->layout()->activate();
        target = m_toolBar->widgetForAction(m_searchAction);
    }
    // A keyboard move, so the focus shows where it went.
    if (target && target->isVisible())
        target->setFocus(Qt::ShortcutFocusReason);
    sync();
}

// The field only becomes visible once the toolbar has laid it out, so the
// focus goes to it on the next turn of the event loop.
void ToolbarSearch::focusFieldLater()
{
    QTimer::singleShot(0, m_field, [field = m_field] {
        if (field)
            field->setFocus(Qt::ShortcutFocusReason);
    });
}

void ToolbarSearch::searchTextChanged()
{
    if (!m_field)
        return;
    const QString text = m_env.state->searchText();
    // Setting an equal text would move the cursor to the end mid-typing.
    if (m_field->text() != text)
        m_field->setText(text);
    if (!text.isEmpty() && !m_expanded)
        expand();
    else
        sync();
}

void ToolbarSearch::editingEnded()
{
    if (m_field && m_field->text().isEmpty())
        collapse();
}

} // namespace brindlecap
