#pragma once
// Widgets kept by process-wide objects may outlive the QApplication (statics are destroyed
// after main returns); deleting a widget then crashes, so such a widget is left to the exit.

#include <QCoreApplication>
#include <QWidget>

namespace kestrom::windows {

inline void deleteWidgetWhileAppLives(QWidget* widget) {
    if (widget && QCoreApplication::instance()) delete widget;
}

}  // namespace kestrom::windows
