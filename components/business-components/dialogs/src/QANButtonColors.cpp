#include "KestromDialogs/QANButtonColors.h"

#include <QPushButton>
#include <QVariant>

namespace {

constexpr const char* kText = "qanButtonText";
constexpr const char* kBackground = "qanButtonBackground";
constexpr const char* kRadius = "qanButtonRadius";

QColor colorProperty(const QPushButton* button, const char* name, const QColor& fallback) {
    const QVariant value = button ? button->property(name) : QVariant();
    return value.isValid() ? value.value<QColor>() : fallback;
}

void restyle(QPushButton* button) {
    const QColor text = colorProperty(button, kText, QColor(Qt::black));
    const QColor background = colorProperty(button, kBackground, QColor(Qt::transparent));
    const double radius = button->property(kRadius).toDouble();
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton{color:%1;background-color:%2;border:none;"
                                         "border-radius:%3px;padding:0px;outline:none;}")
                              .arg(text.name(QColor::HexArgb), background.name(QColor::HexArgb))
                              .arg(radius));
}

}  // namespace

void QANSetButtonColors(QPushButton* button, const QColor& text, const QColor& background) {
    if (!button) return;
    button->setProperty(kText, text);
    button->setProperty(kBackground, background);
    restyle(button);
}

void QANSetButtonBackground(QPushButton* button, const QColor& background) {
    if (!button) return;
    button->setProperty(kBackground, background);
    restyle(button);
}

void QANSetButtonTextColor(QPushButton* button, const QColor& text) {
    if (!button) return;
    button->setProperty(kText, text);
    restyle(button);
}

void QANSetButtonCornerRadius(QPushButton* button, double radius) {
    if (!button) return;
    button->setProperty(kRadius, radius);
    restyle(button);
}

QColor QANButtonBackground(const QPushButton* button) {
    return colorProperty(button, kBackground, QColor(Qt::transparent));
}

QColor QANButtonTextColor(const QPushButton* button) {
    return colorProperty(button, kText, QColor(Qt::black));
}
