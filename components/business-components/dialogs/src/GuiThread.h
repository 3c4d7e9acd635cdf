#pragma once
// Running work on the GUI thread, and the windows a dialog attaches to.

#include <functional>

class QWidget;

namespace kestrom::dialogs {

// Runs the task at once on the GUI thread, else posts it to the main queue, which runs on
// the GUI thread once bound to Qt.
void onGuiThread(std::function<void()> task);
// Runs the task at once on the GUI thread, else queues it there and waits until it has run.
void onGuiThreadAndWait(const std::function<void()>& task);
// Runs the task on a background thread of default priority.
void onBackground(std::function<void()> task);

// The active window, or null.
QWidget* mainWindow();
// The active window, else the first visible top-level window, or null.
QWidget* mainOrFirstWindow();

}  // namespace kestrom::dialogs
