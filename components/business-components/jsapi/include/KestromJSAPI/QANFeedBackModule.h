#pragma once
// Page module "systemFeedback": upload today's logs with the user's summary.
//
//   page: {"name":"systemFeedback.UploadDiagnosis","params":["打不开游戏"],"callbackId":"u"}
//   // success once the logs are uploaded; -1 otherwise
//
// GUI thread; the upload's answer comes back to the GUI thread.

#include <string>

#include <nlohmann/json.hpp>

#include "KestromJSAPI/internal/ModuleLifetime.h"
#include "KestromWebView/QANJSAPIModule.h"

class QANFeedBackModule : public QANJSAPIModule {
  public:
    static std::string moduleName() { return "systemFeedback"; }
    static void declarePageMethods(QANJSAPIPageMethods<QANFeedBackModule>& methods);

  private:
    void uploadDiagnosis(const nlohmann::json& params, const std::string& callbackId);

    kestrom::jsapi::ModuleLifetime lifetime_;
};
