#pragma once
// The confirmation dialog whose message holds one clickable phrase. A click on the phrase runs
// `linkClickHandler` and leaves the dialog open; the buttons run `confirmHandler` or
// `cancelHandler`.
//
//   QANClickableLinkConfirmDialog::showWithParams(params);   // on the main window

#include "KestromDialogs/BaseConfirmDialog.h"
#include "KestromDialogs/QANClickableAlertParams.h"

class QANClickableTextView;

inline constexpr const char* kQANClickableLinkString = "qanclickablelink://";

class QANClickableLinkConfirmDialog : public BaseConfirmDialog {
    Q_OBJECT
  public:
    static void showWithParams(const QANClickableAlertParams& params);

    explicit QANClickableLinkConfirmDialog(QANClickableAlertParams params,
                                           QObject* parent = nullptr);

    const QANClickableAlertParams& params() const { return params_; }
    QANClickableTextView* messageTextView() const { return messageTextView_; }

    QString dialogTitleText() const override;
    QString dialogMessageText() const override;
    QString confirmButtonTitle() const override;
    QString cancelButtonTitle() const override;

  protected:
    void viewDidLoad() override;

  private:
    QANClickableAlertParams params_;
    QANClickableTextView* messageTextView_ = nullptr;
};
