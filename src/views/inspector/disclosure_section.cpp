/*
 * Shows content under a clickable title and hides it while the group is closed. The toggle
 * button's checked state is the only record of whether it is open: a click or setExpanded changes
 * it, and the toggled signal then runs apply and passes the change on as expandedChanged.
 */
#include "disclosure_section.h"

#include "plain_label.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace brindlecap {

DisclosureSection::DisclosureSection(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent), m_toggle(new QToolButton(this)), m_content(content)
{
    m_toggle->setCheckable(true);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setText(escapeMnemonic(title));
    m_toggle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A title with an arrow, not a pressed button, while the group is open;
    // the border shows only as the keyboard's mark.
    m_toggle->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid transparent; border-radius: 3px; background: transparent; padding: 1px 0px; }"
        "QToolButton:focus { border-color: palette(highlight); }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    layout->addWidget(m_content);

    // A new button is unchecked and has raised no signal yet, so the arrow and the hidden content
    // are set by hand.
    apply(false);
    connect(m_toggle, &QToolButton::toggled, this, [this](bool expanded) {
        apply(expanded);
        emit expandedChanged(expanded);
    });
}

bool DisclosureSection::isExpanded() const
{
    return m_toggle->isChecked();
}

// Asking for the present state emits nothing, as toggled is raised just on a change.
void DisclosureSection::setExpanded(bool expanded)
{
    m_toggle->setChecked(expanded);
}

void DisclosureSection::apply(bool expanded)
{
    m_toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(expanded);
}

} // namespace brindlecap
