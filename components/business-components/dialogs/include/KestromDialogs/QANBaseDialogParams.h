#pragma once
// What the common popup shows: texts, size, look, report ids and an optional footer link.
//
//   QANBaseDialogParams params;
//   params.title = "磁盘空间不足";
//   params.message = "请清理后重试";
//   params.needHideCancelButton = true;
//   params.footerText = "遇到问题？反馈";
//   params.footerLinkText = "反馈";
//   params.footerLinkAction = [] { openFeedback(); };
//   LiquidGlassPopupManager::showDialog(params, [](bool confirmed) { ... });

#include <functional>
#include <optional>

#include <QString>

// Report ids of a popup; a missing id is not reported.
struct QANBaseDialogReportParams {
    std::optional<QString> cardId;  // the card view's exposure card id
    std::optional<QString> pageId;  // the card view's page id
    std::optional<QString> confirmButtonElementId;
    std::optional<QString> cancelButtonElementId;  // used only when the cancel button shows
};

struct QANBaseDialogParams {
    QString title;
    QString message;
    QString cancelButtonTitle = QStringLiteral("取消");
    QString confirmButtonTitle = QStringLiteral("确认");
    double windowWidth = 320;  // 0 selects the popup's fallback width
    double cornerRadius = 0;   // 0 or less selects the popup's default radius
    bool useHUDMaterial = false;
    bool needHideCancelButton = false;
    // When present, button clicks are reported.
    std::optional<QANBaseDialogReportParams> reportParams;
    std::optional<QString> footerText;      // no footer when missing or empty
    std::optional<QString> footerLinkText;  // the part of footerText shown as a link
    std::function<void()> footerLinkAction;
};
