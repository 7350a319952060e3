#pragma once

#include <QString>
#include <QWidget>

class QToolButton;

namespace brindlecap {

// A titled group whose content shows only while it is expanded. It starts
// collapsed.
class DisclosureSection : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of the content.
    DisclosureSection(const QString &title, QWidget *content, QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);

    QToolButton *toggle() const { return m_toggle; }
    QWidget *content() const { return m_content; }

signals:
    void expandedChanged(bool expanded);

private:
    void apply(bool expanded);

    QToolButton *m_toggle;
    QWidget *m_content;
};

} // namespace brindlecap
