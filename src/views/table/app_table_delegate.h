#pragma once

#include <QStyledItemDelegate>

namespace brindlecap {

// Paints the Name, Version and Status cells from the table model's roles;
// the other columns are plain text. Never starts an icon load: the table
// asks the model for the rows on screen.
class AppTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The edge of the Name cell's icon, in points.
    static constexpr int iconSize = 28;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static void paintName(QPainter &painter, const QStyleOptionViewItem &option, const QColor &text,
                          const QModelIndex &index);
    static void paintVersion(QPainter &painter, const QStyleOptionViewItem &option, const QColor &text,
                             const QString &version, const QString &update);
    static void paintStatus(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index);
};

} // namespace brindlecap
