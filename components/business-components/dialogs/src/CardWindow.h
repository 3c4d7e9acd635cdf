#pragma once
// Windows that hold a dialog card: frameless and see-through around the card's own rounded
// background, deleted when closed.

class QDialog;
class QWidget;

namespace kestrom::dialogs {

// A dialog window (for a sheet or a modal panel) whose only content is `card`, sized to it.
QDialog* makeCardDialog(QWidget* card);

// A top-level window whose only content is `card`; `floating` keeps it above other windows.
QWidget* makeCardWindow(QWidget* card, bool floating);

}  // namespace kestrom::dialogs
