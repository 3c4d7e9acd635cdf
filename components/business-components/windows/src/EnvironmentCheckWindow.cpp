#include "EnvironmentCheckWindow.h"

#include <QCloseEvent>

namespace kestrom::windows {

EnvironmentCheckWindow::EnvironmentCheckWindow(std::function<void()> willClose)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      willClose_(std::move(willClose)) {}

void EnvironmentCheckWindow::closeEvent(QCloseEvent* event) {
    if (willClose_) willClose_();
    QWidget::closeEvent(event);
}

}  // namespace kestrom::windows
