#include "KestromWindows/QANEnvironmentCheckHelper.h"

#include <memory>

#include <QWidget>

#include "CentreOnScreen.h"
#include "KestromWindows/QANEnvironmentCheckWindowController.h"

namespace {

std::unique_ptr<QANEnvironmentCheckWindowController>& keptController() {
    static std::unique_ptr<QANEnvironmentCheckWindowController> controller;
    return controller;
}

}  // namespace

void QANEnvironmentCheckHelper::showEnvironmentCheckWindow(const SystemInfo& info) {
    auto& controller = keptController();
    if (!controller || !controller->window()->isVisible()) {
        controller.reset();
        controller = std::make_unique<QANEnvironmentCheckWindowController>(info);
    }
    QWidget* window = controller->window();
    kestrom::windows::centreOnScreen(window);
    window->show();
    window->raise();
    window->activateWindow();
}

QANEnvironmentCheckWindowController* QANEnvironmentCheckHelper::currentController() {
    return keptController().get();
}

void QANEnvironmentCheckHelper::reset() { keptController().reset(); }
