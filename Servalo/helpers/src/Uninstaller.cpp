#include "Servalo/Helpers/Uninstaller.h"

#include <exception>
#include <system_error>

#include "KestromBase/OwnProgramCheck.h"
#include "Servalo/ProcessUtils.h"
#include "Servalo/ServaloLog.h"
#include "Servalo/StoreBundle.h"
#include "qan/dispatch/main_loop.h"
#include "qan/paths/paths.h"
#include "qan/process/detached.h"
#include "qan/process/run.h"

namespace servalo::helpers {

std::filesystem::path Uninstaller::uninstallerPath() {
    return qan::paths::applicationSupport(store_bundle::kStoreBundleId) / "helper" / "Unmoor";
}

Uninstaller::Environment Uninstaller::defaultEnvironment() {
    Environment env;
    env.storeBundles = store_bundle::bundlePaths();
    env.uninstallerPath = uninstallerPath();
    env.isStoreRunning = [] { return ProcessUtils::sharedInstance().isQANMacRunning(); };
    env.isOwnProgram = [](const std::string& path, std::string* reason) {
        return kestrom::isOwnInstalledProgram(path, reason);
    };
    env.runAndWait = [](const std::vector<std::string>& argv, std::string* error) {
        const auto result = qan::process::run(argv);
        if (!result.launched) *error = result.error;
        return result.launched;
    };
    env.startDetached = [](const std::vector<std::string>& argv, std::string* error) {
        const auto result = qan::process::startDetached(argv);
        if (!result.ok) *error = result.error;
        return result.ok;
    };
    env.mainQueue = &qan::dispatch::mainQueue();
    return env;
}

Uninstaller::Uninstaller(Environment environment) : env_(std::move(environment)) {}

void Uninstaller::uninstallApp() {
    if (env_.mainQueue && !env_.mainQueue->isCurrent()) {
        env_.mainQueue->async([this] { uninstallOnMain(); });
        return;
    }
    uninstallOnMain();
}

void Uninstaller::uninstallOnMain() {
    std::error_code ec;
    for (const auto& bundle : env_.storeBundles)
        if (std::filesystem::exists(bundle, ec)) return;
    if (env_.isStoreRunning && env_.isStoreRunning()) return;
    SERVALO_LOG(LogLevel::Info, "uninstallApp real");
    const std::string path = env_.uninstallerPath.string();
    if (!std::filesystem::exists(env_.uninstallerPath, ec)) {
        SERVALO_LOG(LogLevel::Info, "[Uninstaller] helper 不存在，跳过卸载: %s", path.c_str());
        return;
    }
    std::string reason;
    if (env_.isOwnProgram && !env_.isOwnProgram(path, &reason)) {
        SERVALO_LOG(LogLevel::Error, "[Uninstaller] helper 校验失败，跳过卸载: %s reason=%s",
                    path.c_str(), reason.c_str());
        return;
    }
    try {
        std::string error;
        if (!env_.runAndWait({"/bin/chmod", "+x", path}, &error)) {
            SERVALO_LOG(LogLevel::Error,
                        "[Uninstaller] 启动异常已捕获，service 不退出: %s reason=%s", "chmod",
                        error.c_str());
            return;
        }
        if (!env_.startDetached({path}, &error))
            SERVALO_LOG(LogLevel::Error,
                        "[Uninstaller] 启动异常已捕获，service 不退出: %s reason=%s", "Unmoor",
                        error.c_str());
    } catch (const std::exception& e) {
        SERVALO_LOG(LogLevel::Error, "[Uninstaller] 启动异常已捕获，service 不退出: %s reason=%s",
                    "exception", e.what());
    }
}

}  // namespace servalo::helpers
