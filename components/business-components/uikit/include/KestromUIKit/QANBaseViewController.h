#pragma once
// Base of the store's view controllers: the view is built in code, a plain 800 × 600 view
// unless a subclass replaces loadView() or resizes it.
//
//   class SettingsController : public QANBaseViewController {
//       void viewDidLoad() override { new QLabel("设置", view()); }
//   };

#include "KestromUIKit/QANCodeBuiltViewOwner.h"

class QANBaseViewController : public QANCodeBuiltViewOwner {
    Q_OBJECT
  public:
    static constexpr QSize kDefaultViewSize{800, 600};
    explicit QANBaseViewController(QObject* parent = nullptr);
};
