#pragma once
// Asks before the user signs out of the store account. It only asks: signing out on
// confirmation is the caller's work.
//
//   LogoutConfirmDialog::showDialog([](bool confirmed) { if (confirmed) logout(); });
//
// GUI thread only.

#include "KestromDialogs/BaseConfirmDialog.h"

class LogoutConfirmDialog : public BaseConfirmDialog {
    Q_OBJECT

  public:
    // Presents a new dialog as a sheet on the main window; without any window nothing is
    // shown and the completion never runs.
    static void showDialog(Completion completion);
    // A dialog holding `completion`, not yet presented.
    static LogoutConfirmDialog* initDialog(Completion completion);

    QString dialogTitleText() const override;
    QString dialogMessageText() const override;
    QString confirmButtonTitle() const override;
};
