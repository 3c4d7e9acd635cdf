#include "qan/ui/sheet.h"

#include <optional>

#include <gtest/gtest.h>

#include "qan/ui/testing/harness.h"

namespace {

TEST(Sheet, SitsAtTheTopOfItsWindowCentredHorizontally) {
    EXPECT_EQ(qan::ui::sheetPosition(QRect(100, 50, 800, 600), QSize(400, 200)), QPoint(300, 50));
    EXPECT_EQ(qan::ui::sheetPosition(QRect(0, 0, 300, 200), QSize(400, 100)), QPoint(-50, 0));
}

TEST(Sheet, IsModalToItsWindowAndReportsItsCodeOnce) {
    QWidget window;
    window.setGeometry(100, 100, 600, 400);
    window.show();
    auto* dialog = new QDialog;
    dialog->setFixedSize(200, 100);
    std::vector<int> codes;
    ASSERT_TRUE(qan::ui::beginSheet(&window, dialog, [&](int code) { codes.push_back(code); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(qan::ui::attachedSheet(&window), dialog);
    EXPECT_EQ(dialog->parentWidget(), &window);
    qan::ui::endSheet(dialog, 1000);
    qan::ui::endSheet(dialog, 1001);
    EXPECT_EQ(codes, (std::vector<int>{1000}));
    EXPECT_EQ(qan::ui::attachedSheet(&window), nullptr);
}

TEST(Sheet, MissingWindowOrDialogIsRefused) {
    QDialog dialog;
    QWidget window;
    EXPECT_FALSE(qan::ui::beginSheet(nullptr, &dialog, {}));
    EXPECT_FALSE(qan::ui::beginSheet(&window, nullptr, {}));
    EXPECT_EQ(qan::ui::attachedSheet(nullptr), nullptr);
}

}  // namespace
