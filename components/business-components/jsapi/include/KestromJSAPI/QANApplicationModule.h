#pragma once
// Page module "application": the processor, the long-link push stream, offline package
// updates, a diagnostic log archive, the boot time, the device identifier and per-business
// keys.
//
//   page: {"name":"application.AddWebSocketListener","callbackId":"ws"}
//   // every push of the long link ("com.velmora.qanmac.longlink.push") answers "ws" with the
//   // push's user info, until the page reloads
//   page: {"name":"application.UpdateOfflinePkg","params":["{\"version\":\"2\",\"md5\":...}"]}
//   // a successful update answers the UpdateOfflinePkgSuccessListener ids with the record
//
// The store adds methods of its own to this module (QANJSAPIManager::extendModuleClass).
// GUI thread; answers that complete elsewhere come back to the GUI thread.

#include <string>

#include <nlohmann/json.hpp>

#include "KestromJSAPI/internal/ModuleLifetime.h"
#include "KestromWebView/QANJSAPIModule.h"
#include "qan/notify/observer_token.h"

class QANApplicationModule : public QANJSAPIModule {
  public:
    static constexpr const char* kWebSocketEvent = "webSocketEvent";
    static constexpr const char* kOfflinePkgEvent = "offlinePkgEvent";

    static std::string moduleName() { return "application"; }
    static void declarePageMethods(QANJSAPIPageMethods<QANApplicationModule>& methods);

  private:
    void getCpuInfo(const nlohmann::json& params, const std::string& callbackId);
    void addWebSocketListener(const nlohmann::json& params, const std::string& callbackId);
    void updateOfflinePkgSuccessListener(const nlohmann::json& params,
                                         const std::string& callbackId);
    void updateOfflinePkg(const nlohmann::json& params, const std::string& callbackId);
    void generateDiagnosisZip(const nlohmann::json& params, const std::string& callbackId);
    void getBootTimeUtcMsec(const nlohmann::json& params, const std::string& callbackId);
    void getGuid(const nlohmann::json& params, const std::string& callbackId);
    void getUSKey(const nlohmann::json& params, const std::string& callbackId);

    qan::notify::ObserverToken pushToken_;
    kestrom::jsapi::ModuleLifetime lifetime_;
};
