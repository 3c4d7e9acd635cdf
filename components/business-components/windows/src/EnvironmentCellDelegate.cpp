#include "EnvironmentCellDelegate.h"

#include <QLineEdit>

namespace kestrom::windows {

void EnvironmentCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                              const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->rect.adjust(kTextInset, 0, -kTextInset, 0);
    // A table of facts has no cell cursor to show.
    option->state &= ~QStyle::State_HasFocus;
}

QWidget* EnvironmentCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex& index) const {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setText(index.data(Qt::DisplayRole).toString());
    field->setFont(index.data(Qt::FontRole).value<QFont>());
    return field;
}

void EnvironmentCellDelegate::setModelData(QWidget*, QAbstractItemModel*,
                                           const QModelIndex&) const {}

void EnvironmentCellDelegate::updateEditorGeometry(QWidget* editor,
                                                   const QStyleOptionViewItem& option,
                                                   const QModelIndex&) const {
    editor->setGeometry(option.rect.adjusted(kTextInset, 0, -kTextInset, 0));
}

}  // namespace kestrom::windows
