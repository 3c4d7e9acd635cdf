#include "KestromJSAPI/QANUIModule.h"

#include "JSAPILog.h"
#include "KestromDialogs/LiquidGlassPopupManager.h"

namespace {
constexpr const char* kTag = "QANUIModule";
}

void QANUIModule::declarePageMethods(QANJSAPIPageMethods<QANUIModule>& methods) {
    methods.add("ShowDialog", &QANUIModule::showDialog);
}

void QANUIModule::showDialog(const nlohmann::json& params, const std::string& callbackId) {
    auto text = [&](std::size_t index) {
        return QString::fromStdString(param<std::string>(params, index, callbackId).value_or(""));
    };
    const QString title = text(0);
    const QString message = text(1);
    const QString confirm = text(2);
    const QString cancel = text(3);
    if (title.isEmpty() || message.isEmpty()) {
        JSAPI_ERROR(kTag, "ShowDialog: title 和 message 不能为空");
        sendCallback(callbackId, nullptr, {kErrorDomain, -1, "title 和 message 不能为空"});
        return;
    }
    QANBaseDialogParams dialog;
    dialog.title = title;
    dialog.message = message;
    dialog.confirmButtonTitle = confirm.isEmpty() ? QStringLiteral("确认") : confirm;
    if (cancel.isEmpty())
        dialog.needHideCancelButton = true;
    else
        dialog.cancelButtonTitle = cancel;
    LiquidGlassPopupManager::showDialogAdaptively(
        dialog, lifetime_.onMain([this, callbackId](bool confirmed) {
            sendCallback(callbackId, {{"confirmed", confirmed}});
        }));
}
