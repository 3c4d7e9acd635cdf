#include "StorvanePackages/QANApkSchemeManager.h"

#include <filesystem>

#include "QANMacLog/QANMacLogC.h"

#define SCHEME_LOG(level, ...) \
    QANMacLogC_Logf(level, "QANApkSchemeManager", __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace {

bool nonEmptyString(const nlohmann::json& parameters, const char* key) {
    const auto found = parameters.find(key);
    return found != parameters.end() && found->is_string() && !found->get<std::string>().empty();
}

}  // namespace

QANApkSchemeManager& QANApkSchemeManager::sharedManager() {
    static QANApkSchemeManager manager;
    return manager;
}

std::optional<std::string> QANApkSchemeManager::validateStoreInstallParameters(
    const nlohmann::json& parameters) {
    if (!parameters.is_object()) return "参数为空或类型错误";
    if (!nonEmptyString(parameters, "package_name")) return "包名为空或无效";
    return std::nullopt;
}

std::optional<std::string> QANApkSchemeManager::validateFileInstallParameters(
    const nlohmann::json& parameters) {
    if (auto problem = validateStoreInstallParameters(parameters)) return problem;
    if (!nonEmptyString(parameters, "file_path")) return "文件路径为空或无效";
    return std::nullopt;
}

std::string QANApkSchemeManager::safeStringFromParameters(const nlohmann::json& parameters,
                                                          const std::string& key,
                                                          const std::string& defaultValue) {
    if (!parameters.is_object()) return defaultValue;
    const auto found = parameters.find(key);
    if (found == parameters.end() || !found->is_string() || found->get<std::string>().empty()) {
        return defaultValue;
    }
    return found->get<std::string>();
}

bool QANApkSchemeManager::installApkWithStore(const nlohmann::json& parameters) {
    if (auto problem = validateStoreInstallParameters(parameters)) {
        SCHEME_LOG(4, "[installApkWithStore] validation failed: %@", problem->c_str());
        return false;
    }
    SCHEME_LOG(2, "[installApkWithStore] 商店market协议 %@ (安装尚未提供)",
               parameters.dump().c_str());
    return true;
}

bool QANApkSchemeManager::installApkWithFile(const nlohmann::json& parameters) {
    if (auto problem = validateFileInstallParameters(parameters)) {
        SCHEME_LOG(4, "[installApkWithFile] validation failed: %@", problem->c_str());
        return false;
    }
    const std::string path = safeStringFromParameters(parameters, "file_path", "");
    const std::string source = safeStringFromParameters(parameters, "install_from", "");
    std::error_code ec;
    if (source != "from_inside_app" && !std::filesystem::exists(path, ec)) {
        SCHEME_LOG(4, "[installApkWithFile] 文件不存在: %@", path.c_str());
        return false;
    }
    SCHEME_LOG(2, "[installApkWithFile] %@ (安装尚未提供)", path.c_str());
    return true;
}

bool QANApkSchemeManager::reinstallApk(const nlohmann::json& parameters) {
    if (auto problem = validateStoreInstallParameters(parameters)) {
        SCHEME_LOG(4, "[reinstallApk] validation failed: %@", problem->c_str());
        return false;
    }
    SCHEME_LOG(2, "[reinstallApk] %@ (重新安装尚未提供)", parameters.dump().c_str());
    return true;
}

bool QANApkSchemeManager::uninstallApk(const nlohmann::json& parameters) {
    if (!parameters.is_object() || !parameters.contains("package_name")) {
        SCHEME_LOG(4, "[uninstallApk] 缺少 package_name");
        return false;
    }
    SCHEME_LOG(2, "[uninstallApk] %@ (卸载尚未提供)", parameters.dump().c_str());
    return true;
}

bool QANApkSchemeManager::launchApplet(const nlohmann::json& parameters) {
    if (!nonEmptyString(parameters, "package_name")) {
        SCHEME_LOG(4, "[launchApplet] package_name 为空");
        return false;
    }
    SCHEME_LOG(2, "[launchApplet] %@ (小游戏启动尚未提供)", parameters.dump().c_str());
    return true;
}
