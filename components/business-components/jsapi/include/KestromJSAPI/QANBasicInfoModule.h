#pragma once
// Page module "basicInfo": the board vendor, free disk and memory, the Android engine's free
// space, the graphics adapters, the screens and the environment record.
//
//   page: {"name":"basicInfo.GetScreenGeometry","callbackId":"s"}
//   // {"screens":[{"x":0,"y":1080,"w":1920,"h":1080}, ...]}: the primary screen first, y is
//   // the top edge (origin bottom-left of the primary screen, y up)
//   page: {"name":"basicInfo.GetAndroidFreeSize","callbackId":"a"}
//   // the engine's "availableSize", or the IPC error of the request
//
// GetAndroidFreeSize asks the Android engine over the IPC ("getAndroidDiskInfo", from the
// page's process); a page without a process name, or a request the IPC does not take, is
// answered with an error at once. GUI thread; the IPC answer comes back to the GUI thread.

#include <string>

#include <nlohmann/json.hpp>

#include "KestromJSAPI/internal/ModuleLifetime.h"
#include "KestromWebView/QANJSAPIModule.h"

class QANBasicInfoModule : public QANJSAPIModule {
  public:
    static constexpr const char* kErrorDomain = "QANBasicInfoModule";

    static std::string moduleName() { return "basicInfo"; }
    static void declarePageMethods(QANJSAPIPageMethods<QANBasicInfoModule>& methods);

    // {"screens": [geometry records]}, the primary screen first.
    static nlohmann::json screenGeometry();

  private:
    void getBaseboardVendor(const nlohmann::json& params, const std::string& callbackId);
    void getFreeDiskSize(const nlohmann::json& params, const std::string& callbackId);
    void getFreeMemorySize(const nlohmann::json& params, const std::string& callbackId);
    void getAndroidFreeSize(const nlohmann::json& params, const std::string& callbackId);
    void getGraphicsInfos(const nlohmann::json& params, const std::string& callbackId);
    void getScreenGeometry(const nlohmann::json& params, const std::string& callbackId);
    void getRequestEnvInfo(const nlohmann::json& params, const std::string& callbackId);

    kestrom::jsapi::ModuleLifetime lifetime_;
};
