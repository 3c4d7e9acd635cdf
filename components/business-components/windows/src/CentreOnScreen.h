#pragma once
// Places a window in the middle of the available area of its screen.

class QWidget;

namespace kestrom::windows {

void centreOnScreen(QWidget* window);

}  // namespace kestrom::windows
