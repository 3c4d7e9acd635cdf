#include "qan_engine/engine_behaviour.h"

#include <chrono>
#include <sys/statvfs.h>

#include <nlohmann/json.hpp>

#include "engine_log.h"
#include "qan_engine/apk_manifest.h"
#include "qan_engine/engine_errors.h"
#include "qan_engine/engine_messages.h"

namespace qan_engine {

namespace {

constexpr const char* kWinePackagePrefix = "com.velmora.macexe.";

int64_t nowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

ActionOutcome answered(QANSocketMsgData response) {
    ActionOutcome outcome;
    outcome.response = std::move(response);
    return outcome;
}

ActionOutcome refused(const QANSocketMsgData& request, int64_t code, const std::string& text) {
    QAN_ENGINE_LOG(QANMacLogLevelWarn, "%s refused: [%lld] %s", request.action.c_str(),
                   static_cast<long long>(code), text.c_str());
    return answered(errorAnswer(request.action, code, text));
}

ActionOutcome missingKey(const QANSocketMsgData& request, const std::string& key) {
    return refused(request, kEngineErrorBadRequest, "缺少参数 " + key);
}

// The names of a Windows program come from its file name; its package name carries the prefix
// the store gives Windows apps.
ApkManifest wineManifest(const std::filesystem::path& program) {
    ApkManifest manifest = manifestFromFileName(program);
    if (manifest.error.empty()) manifest.packageName = kWinePackagePrefix + manifest.packageName;
    return manifest;
}

}  // namespace

EngineBehaviour::EngineBehaviour(Role role, InstallRegistry& registry, AppRunner& runner,
                                 std::filesystem::path dataDir)
    : role_(role), registry_(registry), runner_(runner), dataDir_(std::move(dataDir)) {}

ActionOutcome EngineBehaviour::installFailed(const QANSocketMsgData& request,
                                             const std::string& packageName, int64_t code,
                                             const std::string& text) {
    ActionOutcome outcome = refused(request, code, text);
    if (!packageName.empty()) {
        QANSocketMsgData result = eventTo("engineInstallApp", "appstore",
                                          Info{{"packageName", packageName}, {"error", text}});
        result.error_code = code;
        outcome.messages.push_back(std::move(result));
    }
    return outcome;
}

ActionOutcome EngineBehaviour::installApp(const QANSocketMsgData& request) {
    const std::string pathKey = role_ == Role::Wine ? "filePath" : "apkPath";
    const std::string givenPackage = infoValue(request, "packageName");
    const std::filesystem::path file = infoValue(request, pathKey);
    if (file.empty())
        return installFailed(request, givenPackage, kEngineErrorBadRequest, "缺少参数 " + pathKey);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return installFailed(request, givenPackage, kEngineErrorFileMissing,
                             "安装文件不存在: " + file.string());
    const ApkManifest manifest = role_ == Role::Wine ? wineManifest(file) : readApkManifest(file);
    if (!manifest.error.empty())
        return installFailed(request, givenPackage, kEngineErrorBadPackage, manifest.error);
    QAN_ENGINE_LOG(QANMacLogLevelInfo, "installApp %s: names read from %s", file.c_str(),
                   manifest.source == "aapt" ? "the manifest (aapt)" : "the file name (no aapt)");

    InstalledApp app;
    app.packageName = givenPackage.empty() ? manifest.packageName : givenPackage;
    app.appName = manifest.label;
    app.versionCode = manifest.versionCode;
    app.versionName = manifest.versionName;
    app.sourcePath = file.string();
    app.manifestSource = manifest.source;
    app.installTime = nowSeconds();
    const auto size = std::filesystem::file_size(file, error);
    app.sizeBytes = error ? 0 : static_cast<int64_t>(size);
    if (!registry_.put(app))
        return installFailed(request, app.packageName, kEngineErrorRecord, registry_.error());

    ActionOutcome outcome =
        answered(answer(request.action, Info{{"packageName", app.packageName},
                                             {"state", "0"},
                                             {"manifestSource", app.manifestSource}}));
    Info result{{"packageName", app.packageName},
                {"appName", app.appName},
                {"versionCode", app.versionCode},
                {"versionName", app.versionName}};
    if (role_ == Role::Wine) result["filePath"] = app.sourcePath;
    outcome.messages.push_back(eventTo("engineInstallApp", "appstore", std::move(result)));
    return outcome;
}

ActionOutcome EngineBehaviour::uninstallApp(const QANSocketMsgData& request) {
    const std::string packageName = infoValue(request, "pkgName");
    if (packageName.empty()) return missingKey(request, "pkgName");
    if (!registry_.usable()) return refused(request, kEngineErrorRecord, registry_.error());
    if (!registry_.find(packageName))
        return refused(request, kEngineErrorNotInstalled, "应用未安装: " + packageName);
    if (!registry_.remove(packageName))
        return refused(request, kEngineErrorRecord, registry_.error());
    runner_.stop(packageName);
    ActionOutcome outcome =
        answered(answer(request.action, Info{{"packageName", packageName}, {"state", "0"}}));
    outcome.messages.push_back(
        eventTo("engineUninstallApp", "appstore", Info{{"packageName", packageName}}));
    return outcome;
}

ActionOutcome EngineBehaviour::getAppInstallStatus(const QANSocketMsgData& request) {
    const std::string packageName = infoValue(request, "packageName");
    if (packageName.empty()) return missingKey(request, "packageName");
    // An unreadable record must not pass for "not installed".
    if (!registry_.usable()) return refused(request, kEngineErrorRecord, registry_.error());
    const bool installed = registry_.find(packageName).has_value();
    Info info{{"packageName", packageName}};
    if (role_ == Role::Wine)
        info["installed"] = installed ? "1" : "0";
    else
        info["status"] = installed ? "0" : "1";
    return answered(answer(request.action, std::move(info)));
}

ActionOutcome EngineBehaviour::startApp(const QANSocketMsgData& request) {
    const std::string packageName = infoValue(request, "appName");
    if (packageName.empty()) return missingKey(request, "appName");
    if (!registry_.usable()) return refused(request, kEngineErrorRecord, registry_.error());
    const std::optional<InstalledApp> app = registry_.find(packageName);
    if (!app) return refused(request, kEngineErrorNotInstalled, "应用未安装: " + packageName);
    if (role_ == Role::Engine) return answered(answer(request.action, Info{{"state", "0"}}));

    const AppRunner::Started started = runner_.startUnderWine(packageName, app->sourcePath);
    if (!started.ok)
        return refused(request,
                       started.toolMissing ? kEngineErrorToolMissing : kEngineErrorStartFailed,
                       started.error);
    QAN_ENGINE_LOG(QANMacLogLevelInfo, "startApp %s under wine, pid %d", packageName.c_str(),
                   static_cast<int>(started.pid));
    ActionOutcome outcome = answered(answer(request.action, Info{{"state", "0"}}));
    if (!request.from.empty()) outcome.messages.push_back(eventTo("appIsDisplayed", request.from));
    return outcome;
}

ActionOutcome EngineBehaviour::getAndroidDiskInfo(const QANSocketMsgData& request) {
    // The data folder may not exist yet: its nearest existing parent is on the same volume.
    std::filesystem::path probe = dataDir_;
    std::error_code error;
    while (!probe.empty() && !std::filesystem::exists(probe, error) && probe.has_parent_path() &&
           probe != probe.parent_path())
        probe = probe.parent_path();
    struct statvfs volume {};
    if (probe.empty() || ::statvfs(probe.c_str(), &volume) != 0)
        return refused(request, kEngineErrorDiskInfo, "无法读取磁盘信息: " + dataDir_.string());
    const unsigned long long unit = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    return answered(
        answer(request.action, Info{{"totalSize", std::to_string(unit * volume.f_blocks)},
                                    {"availableSize", std::to_string(unit * volume.f_bavail)}}));
}

ActionOutcome EngineBehaviour::servicePing(const QANSocketMsgData&) {
    return answered(answer("enginePong"));
}

ActionOutcome EngineBehaviour::close(const QANSocketMsgData& event) {
    const std::string packageName = infoValue(event, "appName");
    if (!packageName.empty()) runner_.stop(packageName);
    return {};
}

ActionOutcome EngineBehaviour::quitEngine(const QANSocketMsgData&) {
    ActionOutcome outcome;
    outcome.messages.push_back(eventTo("engineIsQuitting", "boastcast",
                                       Info{{"engine_type", std::string(roleName(role_))}}));
    outcome.quit = true;
    return outcome;
}

ActionOutcome EngineBehaviour::fetchInstalledApps(const QANSocketMsgData&) {
    ActionOutcome outcome;
    // An empty list would tell the store every app was removed: an unreadable record says
    // only that the list is unavailable.
    if (!registry_.usable()) {
        outcome.messages.push_back(
            eventTo("fetchInstalledAppsCallBack", "appstore", Info{{"retCode", "1"}}));
        return outcome;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const InstalledApp& app : registry_.apps())
        list.push_back({{"pkgName", app.packageName},
                        {"appName", app.appName},
                        {"versionCode", app.versionCode},
                        {"versionName", app.versionName},
                        {"totalBytes", app.sizeBytes}});
    outcome.messages.push_back(eventTo(
        "fetchInstalledAppsCallBack", "appstore",
        Info{{"retCode", "0"},
             {"appList", list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)}}));
    return outcome;
}

}  // namespace qan_engine
