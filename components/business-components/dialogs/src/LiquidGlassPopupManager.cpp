#include "KestromDialogs/LiquidGlassPopupManager.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

#include "CardWindow.h"
#include "DialogsLog.h"
#include "GuiThread.h"
#include "KestromDialogs/QANPopupHoverButton.h"
#include "KestromReport/QANJXDataReport.h"
#include "KestromUIKit/QANViewReport.h"
#include "qan/ui/sheet.h"

namespace {

using kestrom::dialogs::mainOrFirstWindow;
using kestrom::dialogs::mainWindow;

constexpr double kFallbackWidth = 288;
constexpr int kMinimumModalHeight = 100;
constexpr int kShortModalHeight = 150;

QByteArray describe(const QWidget* window) {
    if (!window) return QByteArrayLiteral("(null)");
    return QStringLiteral("<%1: %2 \"%3\">")
        .arg(QString::fromLatin1(window->metaObject()->className()))
        .arg(reinterpret_cast<quintptr>(window), 0, 16)
        .arg(window->windowTitle())
        .toUtf8();
}

LiquidGlassPopupManager::ClickReporter& clickReporter() {
    static LiquidGlassPopupManager::ClickReporter reporter;
    return reporter;
}

void reportClick(QWidget* button) {
    if (!button) return;
    if (const auto& reporter = clickReporter()) {
        reporter(button);
        return;
    }
    QANJXDataReporter().reportClickEventWithView(QANViewReport::of(button));
}

// A card whose buttons close its window and then answer; the first answer is the only one.
LiquidGlassPopupViewController* closingController(const QANBaseDialogParams& params,
                                                  LiquidGlassPopupManager::Completion completion) {
    auto done = std::make_shared<LiquidGlassPopupManager::Completion>(std::move(completion));
    auto end = [done](LiquidGlassPopupViewController* vc, bool confirmed) {
        vc->view()->window()->close();
        if (auto callback = std::exchange(*done, {})) callback(confirmed);
    };
    return LiquidGlassPopupManager::createViewControllerWithParams(
        params, [end](LiquidGlassPopupViewController* vc) { end(vc, false); },
        [end](LiquidGlassPopupViewController* vc) { end(vc, true); });
}

void centreOnScreen(QWidget* window) {
    window->adjustSize();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

}  // namespace

LiquidGlassPopupViewController* LiquidGlassPopupManager::createViewControllerWithParams(
    const QANBaseDialogParams& params, Block cancelBlock, Block confirmBlock) {
    const bool report = params.reportParams.has_value();
    auto wrap = [report](Block block, bool confirm) -> Block {
        return [report, block = std::move(block), confirm](LiquidGlassPopupViewController* vc) {
            if (report) {
                reportClick(confirm ? static_cast<QWidget*>(vc->confirmButton())
                                    : static_cast<QWidget*>(vc->cancelButton()));
            }
            if (block) block(vc);
        };
    };
    return new LiquidGlassPopupViewController(params, wrap(std::move(cancelBlock), false),
                                              wrap(std::move(confirmBlock), true));
}

QDialog* LiquidGlassPopupManager::createSheetWindowWithViewController(
    LiquidGlassPopupViewController* controller) {
    QDialog* window = kestrom::dialogs::makeCardDialog(controller->view());
    controller->setParent(window);
    return window;
}

QWidget* LiquidGlassPopupManager::createIndependentWindowWithViewController(
    LiquidGlassPopupViewController* controller, bool floating) {
    QWidget* window = kestrom::dialogs::makeCardWindow(controller->view(), floating);
    controller->setParent(window);
    return window;
}

void LiquidGlassPopupManager::showDialogWithWindow(QWidget* parentWindow,
                                                   const QANBaseDialogParams& params,
                                                   Completion completion) {
    const QByteArray title = params.title.toUtf8();
    if (!parentWindow) {
        DIALOGS_ERROR("弹窗失败：parentWindow 为 nil，无法显示弹窗。title = %@", title.constData());
        if (completion) completion(false);
        return;
    }
    const QByteArray message = params.message.toUtf8();
    DIALOGS_INFO("准备显示弹窗：title = %@, message = %@", title.constData(), message.constData());
    auto* controller = closingController(params, std::move(completion));
    QDialog* sheet = createSheetWindowWithViewController(controller);
    DIALOGS_INFO("开始显示 sheet 弹窗，parentWindow = %@", describe(parentWindow).constData());
    qan::ui::beginSheet(parentWindow, sheet, [](int) {});
    DIALOGS_INFO("sheet 弹窗已显示");
}

void LiquidGlassPopupManager::showDialog(const QANBaseDialogParams& params, Completion completion) {
    QWidget* main = mainWindow();
    QWidget* first = mainOrFirstWindow();
    QWidget* used = main ? main : first;
    DIALOGS_INFO("showDialog 被调用，mainWindow = %@, firstWindow = %@, 使用窗口 = %@, title = %@",
                 describe(main).constData(), describe(first).constData(),
                 describe(used).constData(), params.title.toUtf8().constData());
    showDialogWithWindow(used, params, std::move(completion));
}

void LiquidGlassPopupManager::showDialogAdaptively(const QANBaseDialogParams& params,
                                                   Completion completion) {
    const QByteArray title = params.title.toUtf8();
    if (QWidget* main = mainWindow()) {
        DIALOGS_INFO("主窗口存在，以 sheet 形式显示弹窗：title = %@", title.constData());
        showDialogWithWindow(main, params, std::move(completion));
        return;
    }
    DIALOGS_INFO("主窗口不存在，以独立窗口显示：title = %@", title.constData());
    showFocusedIndependentWindow(params, std::move(completion));
}

void LiquidGlassPopupManager::showDialogAsIndependentWindow(const QANBaseDialogParams& params,
                                                            Completion completion) {
    showIndependentWindowInternal(params, false, std::move(completion));
}

void LiquidGlassPopupManager::showFocusedIndependentWindow(const QANBaseDialogParams& params,
                                                           Completion completion) {
    showIndependentWindowInternal(params, true, std::move(completion));
}

void LiquidGlassPopupManager::showIndependentWindowInternal(const QANBaseDialogParams& params,
                                                            bool floating, Completion completion) {
    const char* kind = floating ? "浮动" : "";
    DIALOGS_INFO("准备显示%@独立窗口：title = %@, message = %@", kind,
                 params.title.toUtf8().constData(), params.message.toUtf8().constData());
    auto* controller = closingController(params, std::move(completion));
    QWidget* window = createIndependentWindowWithViewController(controller, floating);
    centreOnScreen(window);
    window->show();
    window->raise();
    window->activateWindow();
    DIALOGS_INFO("%@独立窗口已显示", kind);
}

void LiquidGlassPopupManager::setClickReporter(ClickReporter reporter) {
    clickReporter() = std::move(reporter);
}

QSize LiquidGlassPopupManager::modalPanelSize(QSize fitting, double windowWidth) {
    const int minimumWidth =
        static_cast<int>(std::lround(windowWidth <= 0 ? kFallbackWidth : windowWidth));
    const int height =
        fitting.height() < kMinimumModalHeight ? kShortModalHeight : fitting.height();
    return QSize(std::max(fitting.width(), minimumWidth), height);
}

bool LiquidGlassPopupManager::showModal(const QANBaseDialogParams& params) {
    DIALOGS_INFO("[LiquidGlassPopupManager] showModal: title = %@",
                 params.title.toUtf8().constData());
    bool confirmed = false;
    QDialog* panel = nullptr;
    auto record = [&](bool value) {
        if (!panel || !panel->isVisible()) return;
        confirmed = value;
        panel->done(0);
    };
    // Built directly: a modal answer is not reported as a click.
    auto* controller = new LiquidGlassPopupViewController(
        params, [&](LiquidGlassPopupViewController*) { record(false); },
        [&](LiquidGlassPopupViewController*) { record(true); });
    panel = kestrom::dialogs::makeCardDialog(controller->view());
    controller->setParent(panel);
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    panel->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    panel->setFixedSize(modalPanelSize(controller->view()->sizeHint(), params.windowWidth));
    panel->setWindowModality(Qt::ApplicationModal);
    centreOnScreen(panel);
    DIALOGS_INFO("[LiquidGlassPopupManager] 开始运行模态循环");
    panel->exec();
    panel->hide();
    delete panel;
    DIALOGS_INFO("[LiquidGlassPopupManager] 模态循环结束，用户选择：%@",
                 confirmed ? "确认" : "取消");
    return confirmed;
}
