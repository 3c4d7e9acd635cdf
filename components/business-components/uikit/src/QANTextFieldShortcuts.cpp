#include "KestromUIKit/QANTextFieldShortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

enum class Edit { None, Cut, Copy, Paste, SelectAll, Undo, Redo };

Edit editFor(const QKeyEvent* event) {
    if (!event) return Edit::None;
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~Qt::KeypadModifier & ~Qt::GroupSwitchModifier;
    if (modifiers == Qt::ControlModifier) {
        switch (event->key()) {
            case Qt::Key_X:
                return Edit::Cut;
            case Qt::Key_C:
                return Edit::Copy;
            case Qt::Key_V:
                return Edit::Paste;
            case Qt::Key_A:
                return Edit::SelectAll;
            case Qt::Key_Z:
                return Edit::Undo;
            default:
                return Edit::None;
        }
    }
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_Z)
        return Edit::Redo;
    return Edit::None;
}

QANTextFieldShortcuts* installed = nullptr;

}  // namespace

QANTextFieldShortcuts::QANTextFieldShortcuts() : QObject(qApp) {}

void QANTextFieldShortcuts::install() {
    if (installed || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    installed = new QANTextFieldShortcuts();
    qApp->installEventFilter(installed);
    QObject::connect(installed, &QObject::destroyed, [] { installed = nullptr; });
}

bool QANTextFieldShortcuts::isInstalled() { return installed != nullptr; }

bool QANTextFieldShortcuts::isEditingShortcut(const QKeyEvent* event) {
    return editFor(event) != Edit::None;
}

bool QANTextFieldShortcuts::performKeyEquivalent(QLineEdit* field, const QKeyEvent* event) {
    if (!field) return false;
    switch (editFor(event)) {
        case Edit::None:
            return false;
        // The field's own edits keep a read-only field's text and never copy a password.
        case Edit::Cut:
            field->cut();
            return true;
        case Edit::Copy:
            field->copy();
            return true;
        case Edit::Paste:
            field->paste();
            return true;
        case Edit::SelectAll:
            field->selectAll();
            return true;
        case Edit::Undo:
            field->undo();
            return true;
        case Edit::Redo:
            field->redo();
            return true;
    }
    return false;
}

bool QANTextFieldShortcuts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* field = qobject_cast<QLineEdit*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!field || !isEditingShortcut(key)) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Keeps the window's shortcuts from taking the key; the key press follows.
        event->accept();
        return true;
    }
    return performKeyEquivalent(field, key);
}
