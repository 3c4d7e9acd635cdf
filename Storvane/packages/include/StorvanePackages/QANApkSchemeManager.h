#pragma once
// Install, reinstall, uninstall and applet requests of the store's routes and pages. Each
// entry takes the request's parameters (raw, as the route received them) and answers whether
// the request was accepted.
//
//   if (!QANApkSchemeManager::sharedManager().installApkWithStore(parameters)) ...
//
// Requests are validated here; carrying them out comes with the packages subsystem, until then
// an accepted request is logged. Any thread may call.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QANApkSchemeManager {
  public:
    static QANApkSchemeManager& sharedManager();

    bool installApkWithStore(const nlohmann::json& parameters);
    bool installApkWithFile(const nlohmann::json& parameters);
    bool reinstallApk(const nlohmann::json& parameters);
    bool uninstallApk(const nlohmann::json& parameters);
    bool launchApplet(const nlohmann::json& parameters);

    // "参数为空或类型错误", "包名为空或无效", or none when the parameters may be used.
    static std::optional<std::string> validateStoreInstallParameters(
        const nlohmann::json& parameters);
    // The store checks, then "文件路径为空或无效".
    static std::optional<std::string> validateFileInstallParameters(
        const nlohmann::json& parameters);
    // The entry when it is a non-empty string, else `defaultValue`.
    static std::string safeStringFromParameters(const nlohmann::json& parameters,
                                                const std::string& key,
                                                const std::string& defaultValue);
};
