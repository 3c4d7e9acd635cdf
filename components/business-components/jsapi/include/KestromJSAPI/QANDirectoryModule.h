#pragma once
// Page module "directory": create a folder, show a file in the file manager; only within the
// folders pages may use (QANPageFileScope), others are answered 403 and left alone.
//
//   page: {"name":"directory.Create","params":["/.../Shared/packs/a"],"callbackId":"c"}
//   page: {"name":"directory.OpenFilePath","params":["/.../Downloads/a.apk"],"callbackId":"o"}
//
// GUI thread only.

#include <string>

#include <nlohmann/json.hpp>

#include "KestromWebView/QANJSAPIModule.h"

class QANDirectoryModule : public QANJSAPIModule {
  public:
    static std::string moduleName() { return "directory"; }
    static void declarePageMethods(QANJSAPIPageMethods<QANDirectoryModule>& methods);

  private:
    void create(const nlohmann::json& params, const std::string& callbackId);
    void openFilePath(const nlohmann::json& params, const std::string& callbackId);
};
