#pragma once

#include <QStyledItemDelegate>

namespace brindlecap {

// Paints the Name, Version and Status cells from the table model's roles;
// the other columns are plain text. Never starts an icon load: the model
// does, once per list update.
class AppTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static void paintName(QPainter &painter, const QStyleOptionViewItem &option, const QColor &text,
                          const QModelIndex &index);
    static void paintVersion(QPainter &painter, const QStyleOptionViewItem &option, const QColor &text,
                             const QString &version, const QString &update);
    static void paintStatus(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index);
};

} // namespace brindlecap
