#include "GuiThread.h"

#include <future>

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/operation_queue.h"

namespace kestrom::dialogs {
namespace {

bool onGui() {
    auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

void onGuiThread(std::function<void()> task) {
    if (onGui()) {
        task();
        return;
    }
    qan::dispatch::mainQueue().async(std::move(task));
}

void onGuiThreadAndWait(const std::function<void()>& task) {
    if (onGui()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    if (!qan::dispatch::mainQueue().async([&] {
            task();
            done.set_value();
        })) {
        return;
    }
    finished.wait();
}

void onBackground(std::function<void()> task) {
    // Never destroyed: a completion may be handed over during exit.
    static auto* pool = [] {
        auto* queue = new qan::dispatch::OperationQueue();
        queue->setMaxConcurrentOperationCount(4);
        return queue;
    }();
    pool->async(std::move(task));
}

QWidget* mainWindow() { return QApplication::activeWindow(); }

QWidget* mainOrFirstWindow() {
    if (auto* active = mainWindow()) {
        return active;
    }
    // topLevelWindows() keeps creation order; topLevelWidgets() does not.
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->type() == Qt::Popup || window->type() == Qt::ToolTip) {
            continue;
        }
        for (QWidget* widget : widgets) {
            if (widget->windowHandle() == window) {
                return widget;
            }
        }
    }
    return nullptr;
}

}  // namespace kestrom::dialogs
