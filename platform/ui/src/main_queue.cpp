#include "qan/ui/main_queue.h"

#include <thread>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "qan/dispatch/main_loop.h"

namespace qan::ui {

bool bindMainQueueToQt() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    QPointer<QCoreApplication> target(app);
    dispatch::mainLoop().bindTo(
        [target](dispatch::Task task) {
            // A queued call never runs the task inside async(), which holds the loop's lock.
            if (target)
                QMetaObject::invokeMethod(target.data(), std::move(task), Qt::QueuedConnection);
        },
        std::this_thread::get_id());
    // Once the application is gone the main queue serves its own loop again.
    QObject::connect(app, &QObject::destroyed, [] { unbindMainQueueFromQt(); });
    return true;
}

void unbindMainQueueFromQt() { dispatch::mainLoop().bindTo(nullptr, {}); }

}  // namespace qan::ui
