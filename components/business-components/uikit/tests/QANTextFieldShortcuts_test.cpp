#include "KestromUIKit/QANTextFieldShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "qan/ui/testing/harness.h"

namespace {

// A window without an Edit menu holding one focused text field; `steal` adds a window
// shortcut on the same key as the editing shortcut under test.
struct FieldWindow {
    FieldWindow() {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        field->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    QLineEdit* field = nullptr;
};

TEST(QANTextFieldShortcuts, IsInstalledInEveryProgramThatLinksTheLibrary) {
    EXPECT_TRUE(QANTextFieldShortcuts::isInstalled());
}

TEST(QANTextFieldShortcuts, PasteWinsOverTheWindowsOwnShortcut) {
    FieldWindow w;
    QAction stolen(&w.window);
    stolen.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    w.window.addAction(&stolen);
    QSignalSpy triggered(&stolen, &QAction::triggered);
    QGuiApplication::clipboard()->setText(QStringLiteral("粘贴的文字"));

    QTest::keyClick(w.field, Qt::Key_V, Qt::ControlModifier);

    EXPECT_EQ(w.field->text(), QStringLiteral("粘贴的文字"));
    EXPECT_EQ(triggered.count(), 0);
}

TEST(QANTextFieldShortcuts, CutCopySelectAllUndoAndRedo) {
    FieldWindow w;
    w.field->setText(QStringLiteral("hello"));
    QTest::keyClick(w.field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.field->selectedText(), QStringLiteral("hello"));
    QTest::keyClick(w.field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    QTest::keyClick(w.field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w.field->text(), QString());
    QTest::keyClick(w.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.field->text(), QStringLiteral("hello"));
    QTest::keyClick(w.field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.field->text(), QString());
}

TEST(QANTextFieldShortcuts, OnlyTheTableCombinationsAreTaken) {
    QLineEdit field;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
    };
    const Case cases[] = {
        {Qt::Key_V, Qt::ControlModifier, true},
        {Qt::Key_V, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_V, Qt::ControlModifier | Qt::MetaModifier, false},
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_V, Qt::NoModifier, false},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, false},
        {Qt::Key_B, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(QANTextFieldShortcuts::performKeyEquivalent(&field, &event), c.handled)
            << "key " << c.key << " modifiers " << c.modifiers.toInt();
    }
}

TEST(QANTextFieldShortcuts, UndoCountsAsHandledWithNothingToUndo) {
    QLineEdit field;
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(field.isUndoAvailable());
    EXPECT_TRUE(QANTextFieldShortcuts::performKeyEquivalent(&field, &undo));
}

TEST(QANTextFieldShortcuts, OtherCombinationsStillReachTheWindow) {
    FieldWindow w;
    QAction other(&w.window);
    other.setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V));
    w.window.addAction(&other);
    QSignalSpy triggered(&other, &QAction::triggered);
    QTest::keyClick(w.field, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(triggered.count(), 1);
}

}  // namespace
