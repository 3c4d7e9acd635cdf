#include "qan/ui/animations.h"

#include <memory>

#include <gtest/gtest.h>

#include "qan/ui/testing/harness.h"

namespace {
using qan::ui::testing::finishAnimations;

TEST(Animations, FadesEndAtTheirTargetAndRunTheCompletion) {
    struct Case {
        const char* what;
        bool window;
        bool in;
        double expected;
    } const cases[] = {
        {"child fades in", false, true, 1.0},
        {"child fades out", false, false, 0.0},
        {"window fades in", true, true, 1.0},
        {"window fades out", true, false, 0.0},
    };
    for (const auto& c : cases) {
        auto parent = std::make_unique<QWidget>();
        QWidget* widget = c.window ? parent.get() : new QWidget(parent.get());
        bool done = false;
        if (c.in)
            qan::ui::fadeIn(widget, 0.3, [&] { done = true; });
        else
            qan::ui::fadeOut(widget, 0.3, [&] { done = true; });
        EXPECT_FALSE(done) << c.what;
        EXPECT_NEAR(qan::ui::opacityOf(widget), c.in ? 0.0 : 1.0, 0.01) << c.what;
        finishAnimations(parent.get());
        EXPECT_TRUE(done) << c.what;
        EXPECT_NEAR(qan::ui::opacityOf(widget), c.expected, 0.01) << c.what;
    }
}

TEST(Animations, CompletionNeverRunsAfterTheWidgetIsGone) {
    bool done = false;
    auto widget = std::make_unique<QWidget>();
    auto* animation = qan::ui::fadeOut(widget.get(), 0.3, [&] { done = true; });
    ASSERT_NE(animation, nullptr);
    widget.reset();
    qan::ui::testing::processEvents();
    EXPECT_FALSE(done);
}

TEST(Animations, MoveEndsAtTheTarget) {
    QWidget parent;
    auto* child = new QWidget(&parent);
    bool done = false;
    qan::ui::moveTo(child, {30, 40}, 0.2, [&] { done = true; });
    finishAnimations(&parent);
    EXPECT_TRUE(done);
    EXPECT_EQ(child->pos(), QPoint(30, 40));
}

TEST(Animations, MissingWidgetIsIgnored) {
    EXPECT_EQ(qan::ui::fadeIn(nullptr, 0.3), nullptr);
    EXPECT_EQ(qan::ui::moveTo(nullptr, {}, 0.3), nullptr);
}

}  // namespace
