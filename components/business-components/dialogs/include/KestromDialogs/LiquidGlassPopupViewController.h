#pragma once
// The common popup's card: a translucent rounded card with a title, a description, an
// optional custom view, one or two pill buttons and an optional footer line with one link.
// It follows the light and dark appearance while shown.
//
//   auto* card = new LiquidGlassPopupViewController(params, onCancel, onConfirm);
//   card->setPopupCustomView(progress);   // before the view is built
//   QWidget* view = card->view();         // built on first use
//
// GUI thread only.

#include <functional>

#include <QPointer>
#include <QWidget>

#include "KestromDialogs/QANBaseDialogParams.h"
#include "KestromUIKit/QANBaseViewController.h"

class QLabel;
class QANClickableTextView;
class QANPopupHoverButton;

namespace qan::ui {
class RoundedPanel;
}

inline constexpr const char* kQANPopupFooterLink = "feedback://action";

class LiquidGlassPopupViewController : public QANBaseViewController {
    Q_OBJECT
  public:
    using Action = std::function<void(LiquidGlassPopupViewController* controller)>;

    LiquidGlassPopupViewController(QANBaseDialogParams params, Action cancelAction,
                                   Action confirmAction, QObject* parent = nullptr);
    ~LiquidGlassPopupViewController() override;

    const QANBaseDialogParams& params() const { return params_; }
    QWidget* popupCustomView() const { return customView_; }
    // Takes the view; only before the card is built.
    void setPopupCustomView(QWidget* view);

    QANPopupHoverButton* cancelButton() const { return cancelButton_; }  // null when hidden
    QANPopupHoverButton* confirmButton() const { return confirmButton_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* descLabel() const { return descLabel_; }
    QANClickableTextView* footerTextView() const { return footerTextView_; }  // null without
    qan::ui::RoundedPanel* background() const { return background_; }

    void onCancelClick();
    void onConfirmClick();
    // Applies the colours of the current appearance.
    void updateButtonColors();
    // A click on the footer link: runs the link action, when set, and then closes the window
    // that holds the card without an answer. Always handled.
    bool textViewClickedOnLink(const QString& link);

    // The card's width for a requested width (0 selects the fallback) and its radius.
    static double cardWidth(double windowWidth);
    static double cornerRadiusFor(double cornerRadius);

  protected:
    void loadView() override;

  private:
    void applyReportIds();
    void buildButtons(QWidget* column);
    void buildFooter(QWidget* column);
    void rebuildFooterText();

    QANBaseDialogParams params_;
    Action cancelAction_;
    Action confirmAction_;
    QPointer<QWidget> customView_;
    qan::ui::RoundedPanel* background_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* descLabel_ = nullptr;
    QANPopupHoverButton* cancelButton_ = nullptr;
    QANPopupHoverButton* confirmButton_ = nullptr;
    QANClickableTextView* footerTextView_ = nullptr;
};
