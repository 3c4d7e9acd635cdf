#include "qan/ui/animations.h"

#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QPointer>

namespace qan::ui {
namespace {

int milliseconds(double seconds) {
    return std::max(0, static_cast<int>(std::lround(seconds * 1000)));
}

QGraphicsOpacityEffect* opacityEffect(QWidget* widget) {
    if (auto* existing = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
        return existing;
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(1.0);
    widget->setGraphicsEffect(effect);
    return effect;
}

QPropertyAnimation* start(QObject* target, const QByteArray& property, const QVariant& from,
                          const QVariant& to, double seconds, QWidget* owner,
                          std::function<void()> done) {
    auto* animation = new QPropertyAnimation(target, property, owner);
    animation->setObjectName(QLatin1String(kAnimationObjectName));
    animation->setDuration(milliseconds(seconds));
    if (from.isValid()) animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QPointer<QWidget> guard(owner);
    QObject::connect(animation, &QPropertyAnimation::finished, owner,
                     [guard, done = std::move(done)] {
                         if (guard && done) done();
                     });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

}  // namespace

QPropertyAnimation* fade(QWidget* widget, double from, double to, double seconds,
                         std::function<void()> done) {
    if (!widget) return nullptr;
    if (widget->isWindow()) {
        widget->setWindowOpacity(from);
        return start(widget, "windowOpacity", from, to, seconds, widget, std::move(done));
    }
    auto* effect = opacityEffect(widget);
    effect->setOpacity(from);
    auto* animation = start(effect, "opacity", from, to, seconds, widget, std::move(done));
    if (to >= 1.0) {
        // Fully opaque needs no effect; dropping it also keeps the widget in renderings of
        // its parent, which an effect's offscreen source can lose.
        QPointer<QGraphicsOpacityEffect> guard(effect);
        QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget, guard] {
            if (guard && widget->graphicsEffect() == guard) widget->setGraphicsEffect(nullptr);
        });
    }
    return animation;
}

QPropertyAnimation* fadeIn(QWidget* widget, double seconds, std::function<void()> done) {
    return fade(widget, 0.0, 1.0, seconds, std::move(done));
}

QPropertyAnimation* fadeOut(QWidget* widget, double seconds, std::function<void()> done) {
    return fade(widget, opacityOf(widget), 0.0, seconds, std::move(done));
}

QPropertyAnimation* moveTo(QWidget* widget, QPoint target, double seconds,
                           std::function<void()> done) {
    if (!widget) return nullptr;
    return start(widget, "pos", widget->pos(), target, seconds, widget, std::move(done));
}

double opacityOf(const QWidget* widget) {
    if (!widget) return 0;
    if (widget->isWindow()) return widget->windowOpacity();
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
        return effect->opacity();
    return 1.0;
}

}  // namespace qan::ui
