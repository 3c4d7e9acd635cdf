#include "qan/ui/alert.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "qan/ui/testing/harness.h"

namespace {
using qan::ui::Alert;
using qan::ui::testing::findByText;

TEST(Alert, ClickedButtonGivesItsResponseCode) {
    struct Case {
        const char* click;
        int expected;
    } const cases[] = {
        {"确定", Alert::FirstButton}, {"取消", Alert::SecondButton}, {"稍后", Alert::ThirdButton}};
    for (const auto& c : cases) {
        Alert alert;
        alert.setMessageText(QStringLiteral("标题"));
        alert.setInformativeText(QStringLiteral("说明"));
        for (const char* title : {"确定", "取消", "稍后"})
            alert.addButton(QString::fromUtf8(title));
        const QString target = QString::fromUtf8(c.click);
        qan::ui::testing::whenModalShown([target](QWidget* dialog) {
            qan::ui::testing::click(findByText<QPushButton>(dialog, target));
        });
        EXPECT_EQ(alert.runModal(), c.expected) << c.click;
    }
}

TEST(Alert, ShowsItsTextsAndDefaultsToOneConfirmButton) {
    Alert alert;
    alert.setMessageText(QStringLiteral("标题"));
    alert.setAlertStyle(Alert::Critical);
    int code = 0;
    alert.beginSheetModal(nullptr, [&](int c) { code = c; });
    ASSERT_EQ(alert.buttons().size(), 1u);
    EXPECT_EQ(alert.buttons()[0]->text(), QStringLiteral("确定"));
    EXPECT_NE(findByText<QLabel>(&alert, QStringLiteral("标题")), nullptr);
    EXPECT_TRUE(alert.informativeText().isEmpty());
    EXPECT_EQ(alert.alertStyle(), Alert::Critical);
    qan::ui::testing::click(alert.buttons()[0]);
    EXPECT_EQ(code, Alert::FirstButton);
}

TEST(Alert, AccessoryViewSitsBetweenTheTextsAndTheButtons) {
    Alert alert;
    alert.setMessageText(QStringLiteral("标题"));
    alert.setInformativeText(QStringLiteral("说明"));
    alert.addButton(QStringLiteral("确定"));
    auto* first = new QLabel(QStringLiteral("first"));
    alert.setAccessoryView(first);
    auto* field = new QLineEdit(QStringLiteral("默认"));
    alert.setAccessoryView(field);  // replaces the first one
    EXPECT_EQ(alert.accessoryView(), field);
    alert.show();
    alert.adjustSize();
    qan::ui::testing::processEvents();
    EXPECT_EQ(field->parentWidget(), &alert);
    EXPECT_TRUE(field->isVisible());
    const QLabel* informative = findByText<QLabel>(&alert, QStringLiteral("说明"));
    ASSERT_NE(informative, nullptr);
    EXPECT_GE(field->geometry().top(), informative->geometry().bottom());
    EXPECT_LE(field->geometry().bottom(), alert.buttons()[0]->mapTo(&alert, QPoint(0, 0)).y());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(findByText<QLabel>(&alert, QStringLiteral("first")), nullptr);
}

TEST(Alert, EscapeOrClosingAnswersWithTheCancelButtonOnly) {
    struct Case {
        const char* what;
        std::vector<QString> buttons;
        bool byEscape;
        int expected;  // 0: still open
    } const cases[] = {
        {"escape, cancel button",
         {QStringLiteral("确定"), QStringLiteral("取消")},
         true,
         Alert::SecondButton},
        {"close, cancel button",
         {QStringLiteral("确定"), QStringLiteral("取消")},
         false,
         Alert::SecondButton},
        {"escape, no cancel button", {QStringLiteral("确定")}, true, 0},
        {"close, no cancel button", {QStringLiteral("确定")}, false, 0},
    };
    for (const auto& c : cases) {
        Alert alert;
        for (const auto& b : c.buttons) alert.addButton(b);
        int code = 0;
        alert.beginSheetModal(nullptr, [&](int answer) { code = answer; });
        if (c.byEscape) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&alert, &escape);
        } else {
            alert.close();
        }
        EXPECT_EQ(code, c.expected) << c.what;
        EXPECT_EQ(alert.isVisible(), c.expected == 0) << c.what;
        alert.done(Alert::FirstButton);
    }
}

TEST(Alert, SheetOnAWindowAnswersThroughTheHandler) {
    QWidget window;
    window.resize(500, 400);
    window.show();
    auto* alert = new Alert;
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->addButton(QStringLiteral("确定"));
    alert->addButton(QStringLiteral("取消"));
    int code = 0;
    alert->beginSheetModal(&window, [&](int c) { code = c; });
    EXPECT_EQ(alert->parentWidget(), &window);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    qan::ui::testing::click(alert->buttons()[1]);
    EXPECT_EQ(code, Alert::SecondButton);
}

}  // namespace
