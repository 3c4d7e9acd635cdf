#include "qan/ui/sheet.h"

#include <QPointer>
#include <QVariant>

namespace qan::ui {
namespace {

constexpr const char* kAttachedSheet = "qan.ui.attachedSheet";

}  // namespace

QPoint sheetPosition(const QRect& parent, QSize sheet) {
    return QPoint(parent.x() + (parent.width() - sheet.width()) / 2, parent.y());
}

bool beginSheet(QWidget* parentWindow, QDialog* sheet, std::function<void(int)> completion) {
    if (!parentWindow || !sheet) return false;
    QWidget* window = parentWindow->window();
    if (sheet->parentWidget() != window)
        sheet->setParent(window, sheet->windowFlags() | Qt::Sheet | Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->adjustSize();
    sheet->move(sheetPosition(window->geometry(), sheet->size()));
    window->setProperty(kAttachedSheet, QVariant::fromValue<QObject*>(sheet));
    QPointer<QWidget> owner(window);
    QObject::connect(
        sheet, &QDialog::finished, sheet,
        [owner, sheet, completion = std::move(completion)](int code) {
            if (owner && owner->property(kAttachedSheet).value<QObject*>() == sheet)
                owner->setProperty(kAttachedSheet, QVariant());
            if (completion) completion(code);
        },
        Qt::SingleShotConnection);
    sheet->open();
    return true;
}

void endSheet(QDialog* sheet, int code) {
    if (sheet) sheet->done(code);
}

QDialog* attachedSheet(QWidget* parentWindow) {
    if (!parentWindow) return nullptr;
    return qobject_cast<QDialog*>(
        parentWindow->window()->property(kAttachedSheet).value<QObject*>());
}

}  // namespace qan::ui
