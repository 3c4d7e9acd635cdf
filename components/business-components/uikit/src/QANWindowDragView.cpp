#include "KestromUIKit/QANWindowDragView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

QANWindowDragView::QANWindowDragView(QWidget* parent) : QWidget(parent) {
    // Never the target of a click: presses go to what lies beneath, and the application-wide
    // filter below notices those that land in the strip.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    qApp->installEventFilter(this);
}

QANWindowDragView::~QANWindowDragView() {
    if (qApp) qApp->removeEventFilter(this);
}

bool QANWindowDragView::inStrip(QPointF globalPosition) const {
    if (!isVisible()) return false;
    const QPoint local = mapFromGlobal(globalPosition.toPoint());
    return rect().contains(local);
}

bool QANWindowDragView::eventFilter(QObject* watched, QEvent* event) {
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target == this || target->window() != window()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && inStrip(mouse->globalPosition())) {
                pressedWindow_ = window();
                pressGlobal_ = mouse->globalPosition();
                windowStart_ = window()->pos();
                dragging_ = false;
                systemMove_ = false;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!pressedWindow_ || !(mouse->buttons() & Qt::LeftButton)) break;
            const QPointF delta = mouse->globalPosition() - pressGlobal_;
            if (!dragging_ && delta.manhattanLength() < QApplication::startDragDistance()) break;
            if (!dragging_) {
                dragging_ = true;
                QWindow* handle = pressedWindow_->windowHandle();
                systemMove_ = handle && handle->startSystemMove();
            }
            if (!systemMove_) pressedWindow_->move(windowStart_ + delta.toPoint());
            return true;  // a window drag, not a drag inside the content
        }
        case QEvent::MouseButtonRelease: {
            if (!dragging_) {
                pressedWindow_.clear();
                break;
            }
            pressedWindow_.clear();
            dragging_ = false;
            // The widget beneath saw the press: it gets a release far outside itself, which
            // ends its press without counting as a click.
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPointF outside(-100000, -100000);
            QMouseEvent cancel(QEvent::MouseButtonRelease, outside, target->mapToGlobal(outside),
                               mouse->button(), mouse->buttons(), mouse->modifiers());
            QApplication::sendEvent(target, &cancel);
            return true;
        }
        default:
            break;
    }
    return false;
}
