#pragma once

#include "view_environment.h"

#include <QStyledItemDelegate>

namespace brindlecap {

class AppTableModel;

// Paints the Name, Version and Status cells; the other columns are plain
// text. Never starts an icon load: the model does, once per list update.
class AppTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    AppTableDelegate(const ViewEnvironment &env, const AppTableModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintName(QPainter &painter, const QStyleOptionViewItem &option, const QColor &text, int sourceRow) const;
    void paintVersion(QPainter &painter, const QStyleOptionViewItem &option, const QColor &text,
                      int sourceRow) const;
    void paintStatus(QPainter &painter, const QStyleOptionViewItem &option, int sourceRow) const;

    ViewEnvironment m_env;
    const AppTableModel *m_model;
};

} // namespace brindlecap
