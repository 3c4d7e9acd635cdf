#include "qan/ui/popover.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

#include "qan/ui/testing/harness.h"

namespace {
using Edge = qan::ui::Popover::Edge;

TEST(Popover, IsPlacedOnTheAskedEdgeAndFlipsWhenItWouldLeaveTheScreen) {
    auto* content = new QWidget;
    content->setFixedSize(100, 50);
    auto* popover = new qan::ui::Popover(content);
    popover->setSpacing(6);
    popover->adjustSize();
    const QRect screen(0, 0, 1000, 800);
    struct Case {
        const char* what;
        QRect anchor;
        Edge edge;
        QPoint expected;
    } const cases[] = {
        {"below", {200, 100, 40, 20}, Edge::Bottom, {170, 126}},
        {"above", {200, 100, 40, 20}, Edge::Top, {170, 44}},
        {"right", {200, 100, 40, 20}, Edge::Right, {246, 85}},
        {"left", {200, 100, 40, 20}, Edge::Left, {94, 85}},
        {"above flips below at the top edge", {200, 10, 40, 20}, Edge::Top, {170, 36}},
        {"below flips above at the bottom edge", {200, 770, 40, 20}, Edge::Bottom, {170, 714}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(popover->placementFor(c.anchor, c.edge, screen), c.expected) << c.what;
    delete popover;
}

TEST(Popover, ShowsItsContentAndAnnouncesClosing) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    auto* content = new QLabel(QStringLiteral("内容"));
    QPointer<qan::ui::Popover> popover = new qan::ui::Popover(content, &window);
    bool closed = false;
    QObject::connect(popover, &qan::ui::Popover::closed, [&] { closed = true; });
    popover->showRelativeTo(&window, Edge::Bottom);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(qan::ui::testing::findByText<QLabel>(popover, QStringLiteral("内容")), content);
    popover->close();
    qan::ui::testing::processEvents();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(popover.isNull());  // deleted on close
}

}  // namespace
