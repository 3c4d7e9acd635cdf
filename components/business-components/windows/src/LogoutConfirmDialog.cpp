#include "KestromWindows/LogoutConfirmDialog.h"

void LogoutConfirmDialog::showDialog(Completion completion) {
    auto* dialog = initDialog(std::move(completion));
    dialog->presentAsSheetOnMainWindow();
    // Without a window to hold it nobody would ever own the dialog.
    if (!dialog->parent()) delete dialog;
}

LogoutConfirmDialog* LogoutConfirmDialog::initDialog(Completion completion) {
    auto* dialog = new LogoutConfirmDialog;
    dialog->setCompletionHandler(std::move(completion));
    return dialog;
}

QString LogoutConfirmDialog::dialogTitleText() const {
    return QStringLiteral("确定要退出登录吗？");
}

QString LogoutConfirmDialog::dialogMessageText() const {
    return QStringLiteral("即将退出Qandor平台账号，下次打开需重新登录。");
}

QString LogoutConfirmDialog::confirmButtonTitle() const { return QStringLiteral("退出登录"); }
