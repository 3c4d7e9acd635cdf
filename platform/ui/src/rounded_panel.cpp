#include "qan/ui/rounded_panel.h"

#include <QPainter>
#include <QPainterPath>

#include "qan/ui/colors.h"

namespace qan::ui {

QColor materialColor(Material material, Appearance appearance) {
    const bool dark = appearance == Appearance::Dark;
    switch (material) {
        case Material::Popover:
            return dark ? rgba(40, 40, 40, 0.96) : rgba(246, 246, 246, 0.96);
        case Material::HUDWindow:
            return dark ? rgba(30, 30, 30, 0.9) : rgba(40, 40, 40, 0.85);
        case Material::Sheet:
            return dark ? rgba(45, 45, 45, 0.98) : rgba(250, 250, 250, 0.98);
        case Material::WindowBackground:
            return systemColor(SystemColor::WindowBackground, appearance);
    }
    return {};
}

RoundedPanel::RoundedPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    QObject::connect(&AppearanceNotifier::instance(), &AppearanceNotifier::appearanceChanged, this,
                     [this](Appearance) {
                         if (material_) setMaterial(*material_);
                     });
}

void RoundedPanel::setBackground(const QColor& color) {
    material_.reset();
    background_ = color;
    update();
}

void RoundedPanel::setMaterial(Material material) {
    background_ = materialColor(material, currentAppearance());
    material_ = material;
    update();
}

void RoundedPanel::setCornerRadius(double radius) {
    radius_ = std::max(0.0, radius);
    updateMask();
    update();
}

void RoundedPanel::setBorder(const QColor& color, double width) {
    borderColor_ = color;
    borderWidth_ = std::max(0.0, width);
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = borderWidth_ / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, radius_, radius_);
    painter.fillPath(path, background_);
    if (borderWidth_ > 0) {
        painter.setPen(QPen(borderColor_, borderWidth_));
        painter.drawPath(path);
    }
}

void RoundedPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateMask();
}

void RoundedPanel::updateMask() {
    // Children are clipped to the rounded shape, as a layer that masks to its bounds.
    if (radius_ <= 0) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

}  // namespace qan::ui
