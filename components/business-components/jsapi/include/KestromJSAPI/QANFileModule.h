#pragma once
// Page module "file": whether a file exists, delete a file or folder, a file's digest; only
// within the folders pages may use (QANPageFileScope).
//
//   page: {"name":"file.Exists","params":["file:///.../Downloads/a.apk"],"callbackId":"e"}
//   // success, or "QANFileErrorDomain" 404 "File does not exist" / 403
//   page: {"name":"file.getMd5","params":["/.../Downloads/a.apk"],"callbackId":"m"}
//   // {"md5": "<SHA-256, 64 lower-case hex digits>"}: the key says md5, the digest is SHA-256
//
// A path outside those folders is answered 403 and nothing is touched. A path that cannot be
// read is answered -10004 by getMd5 (the manager's answer to a failed method). GUI thread.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "KestromWebView/QANJSAPIModule.h"

class QANFileModule : public QANJSAPIModule {
  public:
    static std::string moduleName() { return "file"; }
    static void declarePageMethods(QANJSAPIPageMethods<QANFileModule>& methods);

  private:
    void exists(const nlohmann::json& params, const std::string& callbackId);
    void remove(const nlohmann::json& params, const std::string& callbackId);
    void getMd5(const nlohmann::json& params, const std::string& callbackId);

    // Answers success when `service` succeeds on the resolved path; otherwise its error (403
    // without a path), logged with `errorFormat`.
    void answerFileService(const std::string& callbackId,
                           const std::optional<std::filesystem::path>& resolved,
                           bool (*service)(const std::string& path, QANError* error),
                           const char* errorFormat);
};
