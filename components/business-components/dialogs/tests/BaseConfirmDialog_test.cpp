#include "KestromDialogs/BaseConfirmDialog.h"

#include <optional>
#include <vector>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "KestromDialogs/QANButtonColors.h"
#include "qan/ui/appearance.h"
#include "qan/ui/colors.h"
#include "qan/ui/sheet.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace ui_testing = qan::ui::testing;

class TallConfirmDialog : public BaseConfirmDialog {
  public:
    QSize confirmButtonSize() const override { return QSize(500, 50); }
    QSize cancelButtonSize() const override { return QSize(10, 40); }
    void applyConfirmButtonStyle(QPushButton* button) override {
        QANSetButtonColors(button, Qt::yellow, QColor(200, 30, 30));
    }
};

void sendEnter(QWidget* widget) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(widget, &enter);
}
void sendLeave(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

}  // namespace

TEST(BaseConfirmDialog, DefaultsBuildA350PointCardWithTwoEqualPillButtons) {
    BaseConfirmDialog dialog;
    QWidget* view = dialog.view();
    view->show();
    ui_testing::processEvents();

    EXPECT_EQ(view->width(), 350);
    QPushButton* cancel = dialog.cancelButton();
    QPushButton* confirm = dialog.confirmButton();
    ASSERT_TRUE(cancel && confirm);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(confirm->text(), QStringLiteral("确定"));
    EXPECT_EQ(cancel->height(), 40);
    EXPECT_EQ(confirm->height(), 40);
    EXPECT_EQ(cancel->width(), confirm->width());
    const QRect cancelRect(cancel->mapTo(view, QPoint(0, 0)), cancel->size());
    const QRect confirmRect(confirm->mapTo(view, QPoint(0, 0)), confirm->size());
    EXPECT_EQ(cancelRect.left(), 16);
    EXPECT_EQ(confirmRect.right(), 350 - 16 - 1);
    EXPECT_EQ(confirmRect.left() - cancelRect.right() - 1, 8);
    EXPECT_EQ(view->height() - confirmRect.bottom() - 1, 16);
    EXPECT_FALSE(confirm->autoDefault() || confirm->isDefault());
}

TEST(BaseConfirmDialog, ButtonsFollowTheAppearanceWhenStyled) {
    struct Case {
        qan::ui::Appearance appearance;
        QColor cancelText, cancelBackground, confirmBackground;
        QColor cancelHover, confirmHover;
    };
    const Case cases[] = {
        {qan::ui::Appearance::Dark, Qt::white, qan::ui::white(1, 0.12),
         QColor::fromRgbF(0, 128 / 255.0, 1), qan::ui::white(1, 0.2),
         QColor::fromRgbF(0.1, 148 / 255.0, 1)},
        {qan::ui::Appearance::Light, qan::ui::white(0.2), qan::ui::white(0.92),
         QColor::fromRgbF(0, 100 / 255.0, 0.8), qan::ui::white(0.85),
         QColor::fromRgbF(0, 115 / 255.0, 0.9)},
    };
    for (const Case& c : cases) {
        AppearanceGuard appearance(c.appearance);
        BaseConfirmDialog dialog;
        dialog.view();
        QPushButton* cancel = dialog.cancelButton();
        QPushButton* confirm = dialog.confirmButton();
        EXPECT_EQ(QANButtonTextColor(cancel), c.cancelText);
        EXPECT_EQ(QANButtonBackground(cancel), c.cancelBackground);
        EXPECT_EQ(QANButtonTextColor(confirm), QColor(Qt::white));
        EXPECT_EQ(QANButtonBackground(confirm), c.confirmBackground);

        sendEnter(cancel);
        sendEnter(confirm);
        EXPECT_EQ(QANButtonBackground(cancel), c.cancelHover);
        EXPECT_EQ(QANButtonBackground(confirm), c.confirmHover);
        sendLeave(cancel);
        EXPECT_EQ(QANButtonBackground(cancel), c.cancelBackground);
    }
}

TEST(BaseConfirmDialog, SubclassSizesAndStylesAreKeptThroughHover) {
    TallConfirmDialog dialog;
    dialog.view()->show();
    ui_testing::processEvents();
    QPushButton* confirm = dialog.confirmButton();
    EXPECT_EQ(confirm->height(), 50);
    EXPECT_EQ(dialog.cancelButton()->height(), 40);
    EXPECT_EQ(dialog.cancelButton()->width(), confirm->width()) << "size widths have no effect";
    EXPECT_DOUBLE_EQ(confirm->property("qanButtonRadius").toDouble(), 25.0);

    sendEnter(confirm);
    EXPECT_NE(QANButtonBackground(confirm), QColor(200, 30, 30));
    sendLeave(confirm);
    EXPECT_EQ(QANButtonBackground(confirm), QColor(200, 30, 30));
    EXPECT_EQ(QANButtonTextColor(confirm), QColor(Qt::yellow));

    const QImage shot = ui_testing::render(dialog.view());
    const QPoint inside = confirm->mapTo(dialog.view(), QPoint(6, confirm->height() / 2));
    EXPECT_TRUE(ui_testing::pixelNear(shot, inside, QColor(200, 30, 30), 12));
}

TEST(BaseConfirmDialog, EachWayOutAnswersOnceAndClosesTheSheet) {
    enum class Press { Cancel, Confirm, Escape, WindowClosed };
    struct Case {
        Press press;
        bool confirmed;
    };
    for (const Case& c : {Case{Press::Cancel, false}, Case{Press::Confirm, true},
                          Case{Press::Escape, false}, Case{Press::WindowClosed, false}}) {
        ActiveWindow window;
        QPointer<BaseConfirmDialog> dialog = new BaseConfirmDialog;
        std::vector<bool> answers;
        dialog->setCompletionHandler([&](bool confirmed) { answers.push_back(confirmed); });
        dialog->presentAsSheetOnWindow(&window.widget);
        QPointer<QDialog> sheet = qan::ui::attachedSheet(&window.widget);
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(dialog->view()->window(), sheet.data());
        switch (c.press) {
            case Press::Cancel:
                ui_testing::click(dialog->cancelButton());
                break;
            case Press::Confirm:
                ui_testing::click(dialog->confirmButton());
                break;
            case Press::Escape:
                QApplication::setActiveWindow(sheet);
                QTest::keyClick(sheet, Qt::Key_Escape);
                break;
            case Press::WindowClosed:
                sheet->close();
                break;
        }
        ui_testing::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(answers, std::vector<bool>{c.confirmed});
        EXPECT_TRUE(!sheet || !sheet->isVisible());
        EXPECT_FALSE(qan::ui::attachedSheet(&window.widget));
    }
}

TEST(BaseConfirmDialog, WithoutAWindowNothingShowsAndNoAnswerComes) {
    for (QWidget* top : QApplication::topLevelWidgets()) top->hide();
    QApplication::setActiveWindow(nullptr);
    BaseConfirmDialog dialog;
    bool called = false;
    dialog.setCompletionHandler([&](bool) { called = true; });
    dialog.presentAsSheetOnMainWindow();
    ui_testing::processEvents();
    EXPECT_FALSE(dialog.isViewLoaded() && dialog.view()->isVisible());
    EXPECT_TRUE(ui_testing::visibleTopLevels().isEmpty());
    EXPECT_FALSE(called);
}

TEST(BaseConfirmDialog, WithoutAnActiveWindowTheSheetGoesOnTheFirstWindow) {
    QWidget first;
    first.resize(500, 300);
    first.show();
    QApplication::setActiveWindow(nullptr);
    auto* dialog = new BaseConfirmDialog;
    dialog->presentAsSheetOnMainWindow();
    QDialog* sheet = qan::ui::attachedSheet(&first);
    ASSERT_TRUE(sheet);
    ui_testing::click(dialog->cancelButton());
}

TEST(BaseConfirmDialog, CreateLabelIsAWrappedLeftAlignedReadOnlyLabel) {
    struct Case {
        QString text;
        bool wraps;
    };
    const Case cases[] = {
        {"说明文字", false},
        {"确定要删除该下载任务吗？已下载的文件也会被一并删除，删除后无法恢复。", true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QLabel> label(BaseConfirmDialog::createLabel(c.text, 14, 0, 310));
        EXPECT_EQ(label->text(), c.text);
        EXPECT_TRUE(label->wordWrap());
        EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
        EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
        EXPECT_EQ(label->font().pixelSize(), 14);
        const int oneLine = label->fontMetrics().height();
        if (c.wraps) {
            EXPECT_EQ(label->width(), 310);
            // The label itself is as tall as its wrapped lines, so no layout can cut them off.
            EXPECT_GE(label->height(), 2 * oneLine);
        } else {
            EXPECT_LT(label->width(), 310);
            EXPECT_LT(label->heightForWidth(label->width()), 2 * oneLine);
        }
    }
}
