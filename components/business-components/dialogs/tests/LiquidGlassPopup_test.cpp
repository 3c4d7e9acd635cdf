#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "KestromDialogs/LiquidGlassPopupManager.h"
#include "KestromDialogs/LiquidGlassPopupViewController.h"
#include "KestromDialogs/QANButtonColors.h"
#include "KestromDialogs/QANClickableTextView.h"
#include "KestromDialogs/QANPopupHoverButton.h"
#include "KestromUIKit/QANViewReport.h"
#include "LogCapture.h"
#include "qan/ui/appearance.h"
#include "qan/ui/colors.h"
#include "qan/ui/sheet.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace ui_testing = qan::ui::testing;

QRect rectIn(QWidget* child, QWidget* root) {
    return QRect(child->mapTo(root, QPoint(0, 0)), child->size());
}

class ReporterGuard {
  public:
    explicit ReporterGuard(LiquidGlassPopupManager::ClickReporter reporter) {
        LiquidGlassPopupManager::setClickReporter(std::move(reporter));
    }
    ~ReporterGuard() { LiquidGlassPopupManager::setClickReporter({}); }
};

LiquidGlassPopupViewController* attachedCard(QWidget* parent) {
    QDialog* sheet = qan::ui::attachedSheet(parent);
    return sheet ? sheet->findChild<LiquidGlassPopupViewController*>() : nullptr;
}

std::vector<std::pair<int, int>> anchorRanges(const QTextDocument& document) {
    std::vector<std::pair<int, int>> ranges;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor() &&
                it.fragment().charFormat().anchorHref() == kQANPopupFooterLink) {
                ranges.push_back({it.fragment().position(), it.fragment().length()});
            }
        }
    }
    return ranges;
}

}  // namespace

TEST(LiquidGlassPopupCard, WidthButtonsAndDescriptionFollowTheParameters) {
    struct Case {
        const char* what;
        double windowWidth;
        bool hideCancel;
        int cardWidth;
        int buttons;
    };
    const Case cases[] = {
        {"defaults", 320, false, 320, 2},
        {"fallback width", 0, false, 288, 2},
        {"confirm only", 320, true, 320, 1},
    };
    for (const Case& c : cases) {
        QANBaseDialogParams params;
        params.title = "发现新版本";
        params.message = "是否立即更新到最新版本？更新过程中请勿关闭应用。";
        params.windowWidth = c.windowWidth;
        params.needHideCancelButton = c.hideCancel;
        LiquidGlassPopupViewController card(params, {}, {});
        QWidget* view = card.view();
        view->show();
        ui_testing::processEvents();

        EXPECT_EQ(view->width(), c.cardWidth) << c.what;
        EXPECT_EQ(card.descLabel()->width(), c.cardWidth - 32) << c.what;
        EXPECT_TRUE(card.descLabel()->wordWrap()) << c.what;
        const QRect confirm = rectIn(card.confirmButton(), view);
        EXPECT_EQ(confirm.height(), 40) << c.what;
        EXPECT_EQ(confirm.right(), c.cardWidth - 16 - 1) << c.what;
        EXPECT_EQ(card.confirmButton()->text(), QStringLiteral("确认")) << c.what;
        if (c.buttons == 2) {
            ASSERT_NE(card.cancelButton(), nullptr) << c.what;
            const QRect cancel = rectIn(card.cancelButton(), view);
            EXPECT_EQ(card.cancelButton()->text(), QStringLiteral("取消")) << c.what;
            EXPECT_EQ(cancel.left(), 16) << c.what;
            EXPECT_EQ(cancel.width(), confirm.width()) << c.what;
            EXPECT_EQ(cancel.height(), 40) << c.what;
        } else {
            EXPECT_EQ(card.cancelButton(), nullptr) << c.what;
            EXPECT_EQ(confirm.left(), 16) << c.what;
        }
        const QRect desc = rectIn(card.descLabel(), view);
        const QRect title = rectIn(card.titleLabel(), view);
        EXPECT_EQ(title.top(), 20) << c.what;
        EXPECT_EQ(desc.top() - title.bottom() - 1, 16) << c.what;
        EXPECT_EQ(confirm.top() - desc.bottom() - 1, 20) << c.what;
        EXPECT_EQ(view->height() - confirm.bottom() - 1, 20) << c.what;
    }
}

TEST(LiquidGlassPopupCard, ReportIdsGoOnTheCardAndItsButtons) {
    struct Case {
        bool hideCancel;
    };
    for (const Case& c : {Case{false}, Case{true}}) {
        QANBaseDialogParams params;
        params.needHideCancelButton = c.hideCancel;
        params.reportParams =
            QANBaseDialogReportParams{"card_update", "pg_update", "btn_ok", "btn_cancel"};
        LiquidGlassPopupViewController card(params, {}, {});
        QWidget* view = card.view();
        auto cardReport = QANViewReport::find(view);
        ASSERT_TRUE(cardReport);
        EXPECT_EQ(cardReport->tk_cardId(), std::optional<std::string>("card_update"));
        EXPECT_EQ(cardReport->tk_pageId(), "pg_update");
        auto confirm = QANViewReport::find(card.confirmButton());
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->tk_elementId(), "btn_ok");
        if (c.hideCancel) {
            for (QWidget* child : view->findChildren<QWidget*>()) {
                auto report = QANViewReport::find(child);
                EXPECT_TRUE(!report || report->tk_elementId() != "btn_cancel");
            }
        } else {
            auto cancel = QANViewReport::find(card.cancelButton());
            ASSERT_TRUE(cancel);
            EXPECT_EQ(cancel->tk_elementId(), "btn_cancel");
        }
    }
}

TEST(LiquidGlassPopupCard, ColoursFollowTheAppearanceWhileShown) {
    AppearanceGuard appearance(qan::ui::Appearance::Light);
    QANBaseDialogParams params;
    LiquidGlassPopupViewController card(params, {}, {});
    card.view()->show();
    QANPopupHoverButton* cancel = card.cancelButton();
    EXPECT_EQ(QANButtonBackground(cancel), qan::ui::white(0, 0.05));
    EXPECT_EQ(QANButtonTextColor(cancel), qan::ui::white(0, 0.85));
    EXPECT_EQ(cancel->hoverBackgroundColor(), qan::ui::white(0, 0.12));
    EXPECT_EQ(QANButtonBackground(card.confirmButton()), QColor(0, 128, 255));
    EXPECT_EQ(card.confirmButton()->hoverBackgroundColor(), QColor(57, 156, 255));

    appearance.set(qan::ui::Appearance::Dark);
    ui_testing::processEvents();
    EXPECT_EQ(QANButtonBackground(cancel), qan::ui::white(1, 0.05));
    EXPECT_EQ(QANButtonTextColor(cancel), qan::ui::white(1, 0.9));
    EXPECT_EQ(cancel->hoverBackgroundColor(), qan::ui::white(1, 0.15));
    EXPECT_EQ(card.descLabel()->palette().color(QPalette::WindowText), qan::ui::white(1, 0.9));

    const QImage shot = ui_testing::render(card.view());
    const QPoint inConfirm = card.confirmButton()->mapTo(card.view(), QPoint(6, 20));
    EXPECT_TRUE(ui_testing::pixelNear(shot, inConfirm, QColor(0, 128, 255), 10));
}

TEST(QANPopupHoverButton, PointerSwapsTheBackgroundAndAMissingColourLeavesIt) {
    struct Case {
        std::optional<QColor> normal, hover;
        QColor afterEnter, afterLeave;
    };
    const QColor start(10, 20, 30);
    const Case cases[] = {
        {QColor(0, 128, 255), QColor(57, 156, 255), QColor(57, 156, 255), QColor(0, 128, 255)},
        {std::nullopt, QColor(57, 156, 255), QColor(57, 156, 255), QColor(57, 156, 255)},
        {QColor(0, 128, 255), std::nullopt, start, QColor(0, 128, 255)},
    };
    for (const Case& c : cases) {
        QANPopupHoverButton button("确认");
        QANSetButtonColors(&button, Qt::white, start);
        button.setNormalBackgroundColor(c.normal);
        button.setHoverBackgroundColor(c.hover);
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(&button, &enter);
        EXPECT_EQ(QANButtonBackground(&button), c.afterEnter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        EXPECT_EQ(QANButtonBackground(&button), c.afterLeave);
        EXPECT_EQ(QANButtonTextColor(&button), QColor(Qt::white));
    }
}

TEST(LiquidGlassPopupCard, FooterLinksOnlyAPhraseThatOccurs) {
    struct Case {
        const char* what;
        QString footer;
        std::optional<QString> link;
        std::vector<std::pair<int, int>> anchors;
    };
    const Case cases[] = {
        {"phrase occurs", "遇到问题？反馈给我们", QStringLiteral("反馈"), {{5, 2}}},
        {"phrase missing", "遇到问题？联系客服", QStringLiteral("反馈"), {}},
        {"no phrase", "仅说明文字", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        QANBaseDialogParams params;
        params.footerText = c.footer;
        params.footerLinkText = c.link;
        LiquidGlassPopupViewController card(params, {}, {});
        card.view();
        QANClickableTextView* footer = card.footerTextView();
        ASSERT_NE(footer, nullptr) << c.what;
        EXPECT_EQ(footer->toPlainText(), c.footer) << c.what;
        EXPECT_EQ(anchorRanges(*footer->document()), c.anchors) << c.what;
        EXPECT_EQ(footer->document()->begin().blockFormat().alignment() & Qt::AlignHCenter,
                  Qt::AlignHCenter)
            << c.what;
        EXPECT_EQ(footer->width(), 320 - 32) << c.what;
    }
    QANBaseDialogParams empty;
    empty.footerText = "";
    LiquidGlassPopupViewController card(empty, {}, {});
    card.view();
    EXPECT_EQ(card.footerTextView(), nullptr);
}

TEST(LiquidGlassPopupModal, PanelSizeHasAFloorForShortCards) {
    struct Case {
        QSize fitting;
        double windowWidth;
        QSize panel;
    };
    const Case cases[] = {
        {{320, 90}, 320, {320, 150}}, {{320, 120}, 320, {320, 120}}, {{250, 200}, 0, {288, 200}},
        {{400, 99}, 320, {400, 150}}, {{300, 100}, -5, {300, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LiquidGlassPopupManager::modalPanelSize(c.fitting, c.windowWidth), c.panel);
    }
}

TEST(LiquidGlassPopupModal, AnswersTheButtonAndReportsNothing) {
    struct Case {
        bool pressConfirm;
    };
    for (const Case& c : {Case{true}, Case{false}}) {
        int reports = 0;
        ReporterGuard guard([&](QWidget*) { ++reports; });
        QANBaseDialogParams params;
        params.reportParams = QANBaseDialogReportParams{"card", "page", "ok", "cancel"};
        ui_testing::whenModalShown([&](QWidget* panel) {
            auto* card = panel->findChild<LiquidGlassPopupViewController*>();
            ASSERT_NE(card, nullptr);
            ui_testing::click(c.pressConfirm ? static_cast<QWidget*>(card->confirmButton())
                                             : static_cast<QWidget*>(card->cancelButton()));
        });
        EXPECT_EQ(LiquidGlassPopupManager::showModal(params), c.pressConfirm);
        EXPECT_EQ(reports, 0);
    }
}

TEST(LiquidGlassPopupModal, FooterLinkEndsTheRunAsNotConfirmed) {
    int linkRuns = 0;
    QANBaseDialogParams params;
    params.footerText = "遇到问题？反馈";
    params.footerLinkText = "反馈";
    params.footerLinkAction = [&] { ++linkRuns; };
    ui_testing::whenModalShown([](QWidget* panel) {
        auto* card = panel->findChild<LiquidGlassPopupViewController*>();
        ASSERT_NE(card, nullptr);
        card->footerTextView()->clickedOnLink(kQANPopupFooterLink);
    });
    EXPECT_FALSE(LiquidGlassPopupManager::showModal(params));
    EXPECT_EQ(linkRuns, 1);
}

TEST(LiquidGlassPopupSheet, ConfirmIsReportedBeforeTheCompletionAndEndsTheSheet) {
    ActiveWindow window;
    std::vector<std::string> events;
    ReporterGuard guard([&](QWidget* button) {
        auto report = QANViewReport::find(button);
        events.push_back("report " + (report ? report->tk_elementId() : std::string("?")));
    });
    QANBaseDialogParams params;
    params.reportParams = QANBaseDialogReportParams{"card", "page", "btn_ok", "btn_cancel"};
    LiquidGlassPopupManager::showDialog(
        params, [&](bool confirmed) { events.push_back(confirmed ? "yes" : "no"); });
    LiquidGlassPopupViewController* card = attachedCard(&window.widget);
    ASSERT_NE(card, nullptr);
    ui_testing::click(card->confirmButton());
    ui_testing::processEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"report btn_ok", "yes"}));
    EXPECT_EQ(qan::ui::attachedSheet(&window.widget), nullptr);
}

TEST(LiquidGlassPopupSheet, FooterLinkRunsItsActionAndEndsTheSheetWithoutAnAnswer) {
    ActiveWindow window;
    int linkRuns = 0;
    std::vector<bool> answers;
    QANBaseDialogParams params;
    params.footerText = "遇到问题？反馈";
    params.footerLinkText = "反馈";
    params.footerLinkAction = [&] { ++linkRuns; };
    LiquidGlassPopupManager::showDialogWithWindow(&window.widget, params,
                                                  [&](bool c) { answers.push_back(c); });
    LiquidGlassPopupViewController* card = attachedCard(&window.widget);
    ASSERT_NE(card, nullptr);
    card->footerTextView()->clickedOnLink(kQANPopupFooterLink);
    ui_testing::processEvents();
    EXPECT_EQ(linkRuns, 1);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(qan::ui::attachedSheet(&window.widget), nullptr);
}

TEST(LiquidGlassPopupSheet, MissingParentAnswersFalseWithAnErrorLine) {
    LogCapture log;
    std::vector<bool> answers;
    QANBaseDialogParams params;
    params.title = "标题";
    LiquidGlassPopupManager::showDialogWithWindow(nullptr, params,
                                                  [&](bool c) { answers.push_back(c); });
    EXPECT_EQ(answers, std::vector<bool>{false});
    bool logged = false;
    for (const auto& line : log.lines()) {
        logged |= line.level == QANMacLogLevelError &&
                  line.message == "弹窗失败：parentWindow 为 nil，无法显示弹窗。title = 标题";
    }
    EXPECT_TRUE(logged);
}

TEST(LiquidGlassPopupWindow, IndependentWindowsAnswerOnceAndClose) {
    struct Case {
        bool floating;
        bool pressConfirm;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        std::vector<bool> answers;
        QANBaseDialogParams params;
        params.title = c.floating ? "浮动" : "普通";
        LiquidGlassPopupManager::showIndependentWindowInternal(
            params, c.floating, [&](bool confirmed) { answers.push_back(confirmed); });
        LiquidGlassPopupViewController* card = nullptr;
        for (QWidget* top : ui_testing::visibleTopLevels()) {
            if (auto* found = top->findChild<LiquidGlassPopupViewController*>();
                found && found->params().title == params.title) {
                card = found;
            }
        }
        ASSERT_NE(card, nullptr);
        QPointer<QWidget> window = card->view()->window();
        EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.floating);
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        ui_testing::click(c.pressConfirm ? static_cast<QWidget*>(card->confirmButton())
                                         : static_cast<QWidget*>(card->cancelButton()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(answers, std::vector<bool>{c.pressConfirm});
        EXPECT_TRUE(!window || !window->isVisible());
    }
}

TEST(LiquidGlassPopupCard, CustomViewSitsCentredBetweenDescriptionAndButtons) {
    QANBaseDialogParams params;
    params.message = "正在下载";
    LiquidGlassPopupViewController card(params, {}, {});
    auto* custom = new QWidget;
    custom->resize(200, 60);
    card.setPopupCustomView(custom);
    QWidget* view = card.view();
    view->show();
    ui_testing::processEvents();
    const QRect desc = rectIn(card.descLabel(), view);
    const QRect placed = rectIn(custom, view);
    const QRect confirm = rectIn(card.confirmButton(), view);
    EXPECT_EQ(placed.size(), QSize(200, 60));
    EXPECT_EQ(placed.left(), (view->width() - placed.width()) / 2);
    EXPECT_EQ(placed.top() - desc.bottom() - 1, 16);
    EXPECT_EQ(confirm.top() - placed.bottom() - 1, 20);
}

TEST(LiquidGlassPopupSheet, AdaptivelyASheetWithAMainWindowElseAFloatingWindow) {
    struct Case {
        bool withMainWindow;
    };
    for (const Case& c : {Case{true}, Case{false}}) {
        std::optional<ActiveWindow> window;
        if (c.withMainWindow) window.emplace();
        QApplication::setActiveWindow(c.withMainWindow ? &window->widget : nullptr);
        std::vector<bool> answers;
        QANBaseDialogParams params;
        params.title = c.withMainWindow ? "sheet" : "floating";
        LiquidGlassPopupManager::showDialogAdaptively(params,
                                                      [&](bool ok) { answers.push_back(ok); });
        LiquidGlassPopupViewController* card = nullptr;
        if (c.withMainWindow) {
            card = attachedCard(&window->widget);
        } else {
            for (QWidget* top : ui_testing::visibleTopLevels()) {
                if (auto* found = top->findChild<LiquidGlassPopupViewController*>();
                    found && found->params().title == params.title) {
                    card = found;
                    EXPECT_TRUE(top->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
                }
            }
        }
        ASSERT_NE(card, nullptr) << params.title.toStdString();
        ui_testing::click(card->confirmButton());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(answers, std::vector<bool>{true});
    }
}
