#include "KestromDialogs/QANPopupHoverButton.h"

#include "KestromDialogs/QANButtonColors.h"

QANPopupHoverButton::QANPopupHoverButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent) {
    setAttribute(Qt::WA_Hover);
}

void QANPopupHoverButton::enterEvent(QEnterEvent* event) {
    if (hover_) QANSetButtonBackground(this, *hover_);
    QPushButton::enterEvent(event);
}

void QANPopupHoverButton::leaveEvent(QEvent* event) {
    if (normal_) QANSetButtonBackground(this, *normal_);
    QPushButton::leaveEvent(event);
}
