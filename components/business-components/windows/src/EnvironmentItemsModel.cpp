#include "EnvironmentItemsModel.h"

#include <QColor>
#include <QFont>

#include "qan/ui/colors.h"
#include "qan/ui/fonts.h"

namespace kestrom::windows {

namespace {

constexpr int kFontPixelSize = 13;

QFont cellFont(bool bold) {
    return bold ? qan::ui::boldSystemFont(kFontPixelSize) : qan::ui::systemFont(kFontPixelSize);
}

QColor cellColor(bool secondary) {
    return qan::ui::systemColor(secondary ? qan::ui::SystemColor::SecondaryLabel
                                          : qan::ui::SystemColor::Label);
}

}  // namespace

EnvironmentItemsModel::EnvironmentItemsModel(const std::vector<EnvironmentItem>& items,
                                             QObject* parent)
    : QAbstractTableModel(parent), items_(items), shownRows_(static_cast<int>(items.size())) {}

int EnvironmentItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int EnvironmentItemsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant EnvironmentItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(items_.size())) return {};
    bool isTitle = index.column() == TitleColumn;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            const auto& item = items_[static_cast<size_t>(index.row())];
            return QString::fromStdString(isTitle ? item.title : item.value);
        }
        case Qt::FontRole:
            return cellFont(isTitle);
        case Qt::ForegroundRole:
            return cellColor(!isTitle);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

Qt::ItemFlags EnvironmentItemsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // "Editable" only opens the read-only field through which the text can be selected.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void EnvironmentItemsModel::reload() {
    beginResetModel();
    shownRows_ = static_cast<int>(items_.size());
    endResetModel();
}

void EnvironmentItemsModel::refreshRows(const std::vector<int>& rows) {
    for (int row : rows) {
        if (row < 0 || row >= shownRows_) continue;
        emit dataChanged(index(row, TitleColumn), index(row, ValueColumn));
    }
}

}  // namespace kestrom::windows
