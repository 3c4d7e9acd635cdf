#pragma once
// The standard alert (qan::ui::Alert), shown the ways the product needs: blocking or window-modal
// on the main window, with or without an answer, always on the GUI thread.
//
//   QANAlert::showAlert("提示", "安装完成");
//   QANAlert::showConfirmAlertWithStyle(QANAlertStyleWarning, "删除", "确定删除吗？", {}, {},
//                                       [](bool confirmed) { ... });   // on the GUI thread
//   bool ok = QANAlert::showConfirmAlertWithStyle(QANAlertStyleCritical, "退出", "", {}, {});
//
// A call from another thread is queued to the GUI thread through the main queue, which the
// program binds to Qt (qan::ui::bindMainQueueToQt); the boolean confirmation then waits for the
// answer, so it must not come from a thread the GUI thread is waiting for.

#include <functional>
#include <memory>
#include <optional>

#include <QString>

namespace qan::ui {
class Alert;
}

enum QANAlertStyle : int {
    QANAlertStyleWarning = 0,
    QANAlertStyleInformational = 1,
    QANAlertStyleCritical = 2,
};
inline constexpr int QANAlertFirstButtonReturn = 1000;   // the confirm button
inline constexpr int QANAlertSecondButtonReturn = 1001;  // the cancel button

class QANAlert {
  public:
    using Text = std::optional<QString>;
    using Completion = std::function<void(bool confirmed)>;
    // Runs an alert modally and answers the code of the pressed button; may raise
    // QANAlertRunException.
    using ModalRun = std::function<int(qan::ui::Alert& alert)>;

    // The confirm button comes first; the cancel button only with a cancel title.
    static std::unique_ptr<qan::ui::Alert> getBaiscAlert(int style, const Text& title,
                                                         const Text& message,
                                                         const Text& confirmTitle,
                                                         const Text& cancelTitle);

    static void showAlert(const Text& title, const Text& message);
    static void showAlert(int style, const Text& title, const Text& message);
    // Window-modal on the main window; returns at once.
    static void showNoBlockAlert(int style, const Text& title, const Text& message);

    // The completion runs on the GUI thread.
    static void showConfirmAlertWithStyle(int style, const Text& title, const Text& message,
                                          const Text& confirmTitle, const Text& cancelTitle,
                                          Completion completion);
    // Window-modal on the main window; returns at once. The completion runs on a background
    // thread.
    static void showNoBlockConfirmAlertWithStyle(int style, const Text& title, const Text& message,
                                                 const Text& confirmTitle, const Text& cancelTitle,
                                                 Completion completion);
    static bool showConfirmAlertWithStyle(int style, const Text& title, const Text& message,
                                          const Text& confirmTitle, const Text& cancelTitle);

    // A missing alert answers 1001. A stale remote-view failure is retried once on a fresh
    // copy and then answers 1001; any other failure reaches the caller unchanged.
    static int runModalSafely(qan::ui::Alert* alert);

    // Replaces how alerts are run modally; an empty run restores the dialog's own loop.
    static void setModalRun(ModalRun run);
};

// Asks the application to end its current modal session; a failure of that request is
// dropped.
void QANAbortModalIfNeeded();

// A new alert with the same style, texts and buttons, the buttons in the same order.
std::unique_ptr<qan::ui::Alert> QANCloneAlert(const qan::ui::Alert& alert);
