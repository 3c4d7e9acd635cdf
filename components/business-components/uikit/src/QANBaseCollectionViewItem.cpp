#include "KestromUIKit/QANBaseCollectionViewItem.h"

QANBaseCollectionViewItem::QANBaseCollectionViewItem(QObject* parent)
    : QANCodeBuiltViewOwner(kDefaultViewSize, parent) {}
