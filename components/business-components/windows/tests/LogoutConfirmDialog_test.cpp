#include "KestromWindows/LogoutConfirmDialog.h"

#include <vector>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "qan/ui/sheet.h"
#include "qan/ui/testing/harness.h"

namespace ui_testing = qan::ui::testing;

namespace {

struct MainWindow {
    MainWindow() {
        window.resize(900, 600);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QMainWindow window;
};

TEST(LogoutConfirmDialog, ShowsTheLogoutTextsWithTheTemplateCancel) {
    MainWindow main;
    LogoutConfirmDialog::showDialog([](bool) {});
    QDialog* sheet = qan::ui::attachedSheet(&main.window);
    ASSERT_NE(sheet, nullptr);
    auto* dialog = sheet->findChild<LogoutConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("退出登录"));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("取消"));
    EXPECT_NE(ui_testing::findByText<QLabel>(sheet, QStringLiteral("确定要退出登录吗？")), nullptr);
    EXPECT_NE(ui_testing::findByText<QLabel>(
                  sheet, QStringLiteral("即将退出Qandor平台账号，下次打开需重新登录。")),
              nullptr);
    dialog->cancelAction();
    ui_testing::processEvents();
}

TEST(LogoutConfirmDialog, AnswersThroughTheCompletion) {
    enum class Press { Confirm, Cancel, Escape };
    struct Case {
        Press press;
        bool confirmed;
    };
    for (const Case& c :
         {Case{Press::Confirm, true}, Case{Press::Cancel, false}, Case{Press::Escape, false}}) {
        MainWindow main;
        std::vector<bool> answers;
        LogoutConfirmDialog::showDialog([&](bool confirmed) { answers.push_back(confirmed); });
        QPointer<QDialog> sheet = qan::ui::attachedSheet(&main.window);
        ASSERT_TRUE(sheet);
        auto* dialog = sheet->findChild<LogoutConfirmDialog*>();
        ASSERT_NE(dialog, nullptr);
        switch (c.press) {
            case Press::Confirm:
                ui_testing::click(dialog->confirmButton());
                break;
            case Press::Cancel:
                ui_testing::click(dialog->cancelButton());
                break;
            case Press::Escape:
                QApplication::setActiveWindow(sheet);
                QTest::keyClick(sheet, Qt::Key_Escape);
                break;
        }
        ui_testing::processEvents();
        EXPECT_EQ(answers, std::vector<bool>{c.confirmed});
        EXPECT_TRUE(!sheet || !sheet->isVisible());
    }
}

TEST(LogoutConfirmDialog, WithoutAnyWindowNothingShowsAndNothingAnswers) {
    bool answered = false;
    LogoutConfirmDialog::showDialog([&](bool) { answered = true; });
    ui_testing::processEvents();
    EXPECT_FALSE(answered);
    for (QWidget* top : ui_testing::visibleTopLevels()) {
        EXPECT_EQ(top->findChild<LogoutConfirmDialog*>(), nullptr);
    }
}

}  // namespace
