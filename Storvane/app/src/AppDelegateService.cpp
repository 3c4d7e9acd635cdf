// The background service: its executable copied beside the store's data, installed as the
// per-user launch agent and started; then the store joins the IPC as "appstore".

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "KestromBase/ExeEngineInfoCenter.h"
#include "KestromReport/QANJXDataReport.h"
#include "Piplet/PipletMonitor.h"
#include "QANSocketClient/QANSocketEngine.h"
#include "StoreLog.h"
#include "StorvaneApp/AppDelegate.h"
#include "StorvaneApp/StoreIpcActions.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneEngine/EngineModule.h"
#include "StorvanePackages/QANApkUpdateManager.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "AppDelegate";

nlohmann::json reportParams(const PipletMonitor::Params& params) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : params) {
        std::visit([&json, &key](const auto& v) { json[key] = v; }, value);
    }
    return json;
}

// The service executable goes beside its final place and is renamed into it, so the launch
// agent never starts a half-written file. Reports the first failure only.
void installServiceCopy(const fs::path& source, const fs::path& copy) {
    auto& monitor = PipletMonitor::sharedInstance();
    STORE_LOG_INFO("Servalo", "upgrade qan service");
    monitor.reportInstallServerStart();
    bool failed = false;
    const auto fail = [&](int64_t code, const std::string& message) {
        if (!failed) monitor.reportInstallServerFailedWithErrorCode(code, message);
        failed = true;
    };
    std::error_code ec;
    fs::create_directories(copy.parent_path(), ec);
    if (ec) {
        STORE_LOG_ERROR(kTag, "create dir error: %@", ec.message().c_str());
        fail(1, ec.message());
        return;
    }
    const fs::path partial =
        copy.parent_path() / (".Servalo.partial." + std::to_string(::getpid()));
    fs::remove(partial, ec);
    fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        STORE_LOG_ERROR(kTag, "copy Item At Path error：%@", ec.message().c_str());
        fail(2, ec.message());
        fs::remove(partial, ec);
        return;
    }
    if (::chmod(partial.c_str(), 0755) != 0) {
        STORE_LOG_ERROR(kTag, "chmod failed: %@", std::strerror(errno));
        fail(3, "chmod failed");
        fs::remove(partial, ec);
        return;
    }
    fs::rename(partial, copy, ec);
    if (ec) {
        STORE_LOG_ERROR(kTag, "copy Item At Path error：%@", ec.message().c_str());
        fail(2, ec.message());
        fs::remove(partial, ec);
        return;
    }
    monitor.reportInstallServerSuccess();
}

}  // namespace

void AppDelegate::startService() {
    PipletMonitor::sharedInstance().setupWithClientName(
        "appstore", [](const std::string& code, const PipletMonitor::Params& params) {
            QANJXDataReporter().reportEventCode(code, reportParams(params));
        });
    const QANMainBundle& bundle = QANMainBundle::main();
    const std::string id = bundle.bundleIdentifier().value_or("com.velmora.qanmac");
    const fs::path copy = qan::paths::applicationSupport(id) / "helper" / "Servalo";
    const fs::path source = bundle.bundlePath() / "Contents" / "MacOS" / "Servalo";
    std::error_code ec;
    if (QANAppConfig::isDebug() || QANAppConfig::isFirstLaunchOfCurrentVersion() ||
        !fs::exists(copy, ec)) {
        installServiceCopy(source, copy);
    }
    QANSocketEngine& ipc = getSharedQANSocketEngineInstance();
    ipc.startServer((bundle.resourcesPath() / "servalo.plist").string(), copy.string());
    if (!ipc.connect("appstore", static_cast<int>(::getpid()))) {
        STORE_LOG_ERROR(kTag, "注册失败");
        return;
    }
    ipc.registerMessageHandler(ipc::messageHandlers());
    if (QANAppConfig::isBackgroundMode()) {
        STORE_LOG_INFO(kTag, "use local db. update apk info");
        QANApkUpdateManager::shared().refreshUpdateStateOnce();
        return;
    }
    if (ExeEngineInfoCenter::sharedInstance().isPackageRunning()) {
        STORE_LOG_INFO(kTag, "Wine引擎正在运行，跳过fetchEngineInstalledApps");
    } else {
        fetchEngineInstalledApps();
    }
    fetchWineInstalledApps();
    EngineModule::sharedInstance().refreshEngineBootInfo();
}
