#pragma once
// The editing keys of every text field of the process: Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A cut,
// copy, paste and select all; Ctrl+Z undoes and Ctrl+Shift+Z redoes. They work the same in
// every window, whatever the desktop's key bindings and whatever shortcuts a window's menus
// hold, because they are taken before the window's shortcuts see them.
//
//   QANTextFieldShortcuts::install();    // done once by every program that links the library
//
// Only those exact combinations are taken: Ctrl with Alt, Meta or another key goes to the
// field's own handling unchanged. Text fields are QLineEdits (the fields of spin boxes and
// combo boxes included). GUI thread only.

#include <QObject>

class QKeyEvent;
class QLineEdit;

class QANTextFieldShortcuts : public QObject {
    Q_OBJECT

  public:
    // Watches every key event of the application; more calls change nothing. Programs that
    // link the library do it when their QApplication is created.
    static void install();
    static bool isInstalled();

    // Runs the edit `event` asks of `field`; false when the combination is not one of the
    // table (or there is no field). Every edit of the table counts as handled, even when there
    // is nothing to undo or the field is read-only.
    static bool performKeyEquivalent(QLineEdit* field, const QKeyEvent* event);
    // Whether `event` is one of the table's combinations.
    static bool isEditingShortcut(const QKeyEvent* event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QANTextFieldShortcuts();
};
