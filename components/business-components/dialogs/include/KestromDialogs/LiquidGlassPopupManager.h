#pragma once
// Shows the common popup described by a QANBaseDialogParams: as a sheet on a window, as its
// own (optionally floating) window, or as an application-modal panel that returns the answer.
//
//   QANBaseDialogParams params;
//   params.title = "发现新版本";
//   params.message = "是否立即更新？";
//   LiquidGlassPopupManager::showDialogAdaptively(params, [](bool confirmed) { ... });
//   bool ok = LiquidGlassPopupManager::showModal(params);   // blocks in a modal loop
//
// A sheet or window answers at most once through its completion, and not at all when the
// footer link closes it. GUI thread only.

#include <functional>

#include <QSize>

#include "KestromDialogs/LiquidGlassPopupViewController.h"
#include "KestromDialogs/QANBaseDialogParams.h"

class QDialog;

class LiquidGlassPopupManager {
  public:
    using Completion = std::function<void(bool confirmed)>;
    using Block = LiquidGlassPopupViewController::Action;

    // With report ids in the parameters, a button click is reported before its block runs.
    static LiquidGlassPopupViewController* createViewControllerWithParams(
        const QANBaseDialogParams& params, Block cancelBlock, Block confirmBlock);
    static QDialog* createSheetWindowWithViewController(LiquidGlassPopupViewController* controller);
    static QWidget* createIndependentWindowWithViewController(
        LiquidGlassPopupViewController* controller, bool floating = false);

    // Without a parent the completion gets false at once.
    static void showDialogWithWindow(QWidget* parentWindow, const QANBaseDialogParams& params,
                                     Completion completion);
    // On the active window, else the first visible window.
    static void showDialog(const QANBaseDialogParams& params, Completion completion);
    // A sheet on the active window; without one a floating window of its own.
    static void showDialogAdaptively(const QANBaseDialogParams& params, Completion completion);
    static void showDialogAsIndependentWindow(const QANBaseDialogParams& params,
                                              Completion completion);
    static void showFocusedIndependentWindow(const QANBaseDialogParams& params,
                                             Completion completion);
    static void showIndependentWindowInternal(const QANBaseDialogParams& params, bool floating,
                                              Completion completion);
    // True when the user confirmed; false when the run ends any other way.
    static bool showModal(const QANBaseDialogParams& params);

    // Where button clicks of popups with report ids go (tests); empty restores the shared
    // reporter.
    using ClickReporter = std::function<void(QWidget* button)>;
    static void setClickReporter(ClickReporter reporter);

    // The modal panel's size for a card of `fitting` size.
    static QSize modalPanelSize(QSize fitting, double windowWidth);
};
