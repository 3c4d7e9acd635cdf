#pragma once
// The table model of the environment check window over the controller's row list.

#include <vector>

#include <QAbstractTableModel>

#include "KestromWindows/EnvironmentItem.h"

namespace kestrom::windows {

class EnvironmentItemsModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { TitleColumn = 0, ValueColumn = 1 };

    // `items` must outlive the model; changes to it show after reload() or refreshRows().
    explicit EnvironmentItemsModel(const std::vector<EnvironmentItem>& items,
                                   QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void reload();
    // Redraws both columns of the given rows.
    void refreshRows(const std::vector<int>& rows);

  private:
    const std::vector<EnvironmentItem>& items_;
    int shownRows_ = 0;
};

}  // namespace kestrom::windows
