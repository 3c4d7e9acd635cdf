#pragma once
// A transparent strip by which the user drags a window without a visible title bar. Clicks in
// it reach the widgets beneath (it takes no mouse events itself); a press in its area that
// turns into a drag moves the window.
//
//   auto* strip = new QANWindowDragView(loginWindow);
//   strip->setGeometry(0, 0, loginWindow->width(), 40);
//   strip->raise();

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QANWindowDragView : public QWidget {
    Q_OBJECT
  public:
    explicit QANWindowDragView(QWidget* parent = nullptr);
    ~QANWindowDragView() override;

    bool mouseDownCanMoveWindow() const { return true; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool inStrip(QPointF globalPosition) const;

    QPointer<QWidget> pressedWindow_;
    QPointF pressGlobal_;
    QPoint windowStart_;
    bool dragging_ = false;
    bool systemMove_ = false;
};
