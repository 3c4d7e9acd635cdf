#include "StorvaneShell/QANUpdatePopupButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include "qan/ui/fonts.h"

QANUpdatePopupButton::QANUpdatePopupButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setFont(qan::ui::systemFont(kTitleSize, qan::ui::weight::Medium));
    setAttribute(Qt::WA_Hover);
}

void QANUpdatePopupButton::setTitle(const QString& title) {
    setText(title);
    updateGeometry();
}

void QANUpdatePopupButton::setTitleColor(const QColor& color) {
    titleColor_ = color;
    update();
}

void QANUpdatePopupButton::setNormalBackgroundColor(const QColor& color) {
    normal_ = color;
    update();
}

void QANUpdatePopupButton::setHoverBackgroundColor(const QColor& color) {
    hover_ = color;
    update();
}

void QANUpdatePopupButton::setCornerRadius(double radius) {
    radius_ = radius;
    update();
}

QSize QANUpdatePopupButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 32, metrics.height() + 16};
}

void QANUpdatePopupButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(shape, currentBackgroundColor());
    painter.setPen(titleColor_);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void QANUpdatePopupButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    setCursor(Qt::PointingHandCursor);
    update();
    QAbstractButton::enterEvent(event);
}

void QANUpdatePopupButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    setCursor(Qt::ArrowCursor);
    update();
    QAbstractButton::leaveEvent(event);
}
