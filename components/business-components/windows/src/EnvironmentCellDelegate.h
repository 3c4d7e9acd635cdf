#pragma once
// Draws a cell of the environment check table with its 8-point inset, and opens a read-only
// field so that a value can be selected and copied but never changed.

#include <QStyledItemDelegate>

namespace kestrom::windows {

class EnvironmentCellDelegate : public QStyledItemDelegate {
  public:
    static constexpr int kTextInset = 8;

    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

}  // namespace kestrom::windows
