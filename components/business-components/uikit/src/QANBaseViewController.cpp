#include "KestromUIKit/QANBaseViewController.h"

QANBaseViewController::QANBaseViewController(QObject* parent)
    : QANCodeBuiltViewOwner(kDefaultViewSize, parent) {}
