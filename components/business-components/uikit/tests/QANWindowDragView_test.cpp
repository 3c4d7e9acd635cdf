#include "KestromUIKit/QANWindowDragView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "qan/ui/testing/harness.h"

namespace {

void send(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    const QPointF global = target->mapToGlobal(QPointF(local));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

class DragStrip : public ::testing::Test {
  protected:
    DragStrip() {
        window.setGeometry(100, 100, 400, 300);
        beneath = new QPushButton(QStringLiteral("页面"), &window);
        beneath->setGeometry(0, 0, 400, 300);
        strip = new QANWindowDragView(&window);
        strip->setGeometry(0, 0, 400, 40);
        strip->raise();
        QObject::connect(beneath, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        qan::ui::testing::processEvents();
    }
    QWidget window;
    QPushButton* beneath;
    QANWindowDragView* strip;
    int clicks = 0;
};

TEST_F(DragStrip, ClickInTheStripReachesTheWidgetBeneath) {
    EXPECT_TRUE(strip->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(strip->mouseDownCanMoveWindow());
    EXPECT_EQ(window.childAt(200, 20), beneath);  // hit testing skips the strip
    const QPoint start = window.pos();
    send(beneath, QEvent::MouseButtonPress, {200, 20}, Qt::LeftButton);
    send(beneath, QEvent::MouseButtonRelease, {200, 20}, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(window.pos(), start);
}

TEST_F(DragStrip, DragThatStartsInTheStripMovesTheWindowOnly) {
    struct Case {
        const char* what;
        QPoint press;
        bool moves;
    } const cases[] = {{"in the strip", {200, 20}, true}, {"below the strip", {200, 200}, false}};
    for (const auto& c : cases) {
        clicks = 0;
        const QPoint start = window.pos();
        send(beneath, QEvent::MouseButtonPress, c.press, Qt::LeftButton);
        send(beneath, QEvent::MouseMove, c.press + QPoint(30, 25), Qt::LeftButton);
        send(beneath, QEvent::MouseButtonRelease, c.press + QPoint(30, 25), Qt::NoButton);
        qan::ui::testing::processEvents();
        EXPECT_EQ(window.pos() != start, c.moves) << c.what;
        if (c.moves) {
            EXPECT_EQ(window.pos(), start + QPoint(30, 25)) << c.what;
            EXPECT_EQ(clicks, 0) << c.what;  // a drag is no click
            EXPECT_FALSE(beneath->isDown()) << c.what;
        }
        window.move(100, 100);
    }
}

}  // namespace
