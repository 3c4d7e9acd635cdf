#pragma once
// Fades and moves with the durations the views give (seconds).
//
//   qan::ui::fadeIn(box, 0.3);
//   qan::ui::fadeOut(box, 0.3, [box] { box->deleteLater(); });
//
// A child widget fades through a QGraphicsOpacityEffect, a top-level window through its window
// opacity. The animation is a child of the widget, so it ends with it; `done` runs on the main
// thread when the animation finishes and never after the widget is gone.

#include <functional>

#include <QPoint>
#include <QPropertyAnimation>
#include <QWidget>

namespace qan::ui {

// Object name of every animation made here, so tests can find and finish them.
inline constexpr const char* kAnimationObjectName = "qan.ui.animation";

QPropertyAnimation* fade(QWidget* widget, double from, double to, double seconds,
                         std::function<void()> done = {});
QPropertyAnimation* fadeIn(QWidget* widget, double seconds, std::function<void()> done = {});
QPropertyAnimation* fadeOut(QWidget* widget, double seconds, std::function<void()> done = {});
QPropertyAnimation* moveTo(QWidget* widget, QPoint target, double seconds,
                           std::function<void()> done = {});

// The current opacity (1 when the widget was never faded).
double opacityOf(const QWidget* widget);

}  // namespace qan::ui
