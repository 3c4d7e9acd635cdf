#pragma once
// Base of the store's collection items: the view is built in code, a plain 200 × 150 view
// unless a subclass replaces loadView() or resizes it.

#include "KestromUIKit/QANCodeBuiltViewOwner.h"

class QANBaseCollectionViewItem : public QANCodeBuiltViewOwner {
    Q_OBJECT
  public:
    static constexpr QSize kDefaultViewSize{200, 150};
    explicit QANBaseCollectionViewItem(QObject* parent = nullptr);
};
