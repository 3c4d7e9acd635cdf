#pragma once
// Page module "ui": a native confirmation dialog.
//
//   page: {"name":"ui.ShowDialog","params":["删除下载","确定删除？","删除",""],"callbackId":"d"}
//   // {"confirmed": true} or {"confirmed": false}; an empty cancel title shows no cancel button
//
// An empty title or message is refused ("QANUIModuleError" -1). The dialog is the product's
// common popup, a sheet on the active window. GUI thread only.

#include <string>

#include <nlohmann/json.hpp>

#include "KestromJSAPI/internal/ModuleLifetime.h"
#include "KestromWebView/QANJSAPIModule.h"

class QANUIModule : public QANJSAPIModule {
  public:
    static constexpr const char* kErrorDomain = "QANUIModuleError";

    static std::string moduleName() { return "ui"; }
    static void declarePageMethods(QANJSAPIPageMethods<QANUIModule>& methods);

  private:
    void showDialog(const nlohmann::json& params, const std::string& callbackId);

    kestrom::jsapi::ModuleLifetime lifetime_;
};
