#pragma once

#include "app_tab.h"
#include "named_color.h"

#include <QAbstractButton>

#include <optional>

namespace brindlecap {

// One status filter of the tab row: a dot, the tab's title and its count,
// on a capsule while it is the current tab.
class TabPill : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QString tab READ tabName CONSTANT)
    Q_PROPERTY(qint64 count READ count WRITE setCount)
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)

public:
    explicit TabPill(const AppTab &tab, QWidget *parent = nullptr);

    // None for "All"; every other tab has its own colour.
    static std::optional<NamedColor> dotColor(const AppTab &tab);
    static QString helpText(const AppTab &tab);

    const AppTab &tab() const { return m_tab; }
    QString tabName() const { return m_tab.telemetryName(); }
    qint64 count() const { return m_count; }
    void setCount(qint64 count);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Grouped as the locale groups: "1,234".
    QString countText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppTab m_tab;
    qint64 m_count = 0;
    bool m_selected = false;
};

} // namespace brindlecap
