#pragma once
// A confirmation whose message ends in one clickable phrase:
// messageText + linkText + suffixText.
//
//   QANClickableAlertParams params;
//   params.title = "系统版本过低";
//   params.messageText = "请升级系统后再试，详见";
//   params.linkText = "帮助文档";
//   params.linkClickHandler = [] { openHelp(); };
//   QANClickableLinkConfirmDialog::showWithParams(params);

#include <functional>
#include <optional>

#include <QString>

struct QANClickableAlertParams {
    std::optional<QString> title;
    std::optional<QString> messageText;
    std::optional<QString> linkText;
    std::optional<QString> suffixText = QStringLiteral("。");
    std::optional<QString> confirmButtonTitle;
    std::optional<QString> cancelButtonTitle;
    std::function<void()> linkClickHandler;
    std::function<void()> confirmHandler;
    std::function<void()> cancelHandler;
};
