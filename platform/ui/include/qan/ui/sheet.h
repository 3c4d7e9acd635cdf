#pragma once
// A sheet: a dialog bound to a parent window, modal to that window only, shown at the top of
// its parent and centred horizontally. The completion receives the dialog's result code.
//
//   qan::ui::beginSheet(mainWindow, dialog, [](int code) { ... });
//   qan::ui::endSheet(dialog, 1000);   // ends it with code 1000, calls the completion

#include <functional>

#include <QDialog>
#include <QWidget>

namespace qan::ui {

// The position `beginSheet` gives a sheet of `sheetSize` on a window at `parentGeometry`
// (global): centred horizontally, its top at the parent's content top.
QPoint sheetPosition(const QRect& parentGeometry, QSize sheetSize);

// Returns false (and does nothing) when either widget is missing. The sheet is not deleted
// when it ends unless Qt::WA_DeleteOnClose is set on it.
bool beginSheet(QWidget* parentWindow, QDialog* sheet, std::function<void(int)> completion);
void endSheet(QDialog* sheet, int code);

// The sheet currently attached to a window, if any.
QDialog* attachedSheet(QWidget* parentWindow);

}  // namespace qan::ui
