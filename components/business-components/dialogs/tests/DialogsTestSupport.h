#pragma once
// Small fixtures shared by the dialog tests: a shown, active window to attach sheets to, and a
// forced appearance that is undone at the end.

#include <optional>

#include <QApplication>
#include <QWidget>

#include "qan/ui/appearance.h"

struct ActiveWindow {
    ActiveWindow() {
        widget.resize(800, 600);
        widget.show();
        QApplication::setActiveWindow(&widget);
    }
    QWidget widget;
};

class AppearanceGuard {
  public:
    explicit AppearanceGuard(qan::ui::Appearance appearance) { set(appearance); }
    ~AppearanceGuard() { qan::ui::setAppearanceOverride(std::nullopt); }
    AppearanceGuard(const AppearanceGuard&) = delete;
    AppearanceGuard& operator=(const AppearanceGuard&) = delete;
    void set(qan::ui::Appearance appearance) { qan::ui::setAppearanceOverride(appearance); }
};
