#include "StorvanePackages/QANDmgStateMonitor.h"

#include <system_error>
#include <thread>

#include "KestromBase/QANPlistReader.h"
#include "QANMacLog/QANMacLogC.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

#define MONITOR_LOG(level, ...) \
    QANMacLogC_Logf(level, "QANDmgStateMonitor", __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace {

bool isBundleName(const fs::path& entry) { return entry.extension() == ".app"; }

std::string text(const nlohmann::json& info, const char* key) {
    auto found = info.find(key);
    return found != info.end() && found->is_string() ? found->get<std::string>() : "";
}

int64_t integer(const nlohmann::json& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end()) return 0;
    if (found->is_number_integer()) return found->get<int64_t>();
    if (found->is_string()) return std::strtoll(found->get<std::string>().c_str(), nullptr, 10);
    return 0;
}

// The entries of a folder; a listing that fails is logged with `onError`.
std::vector<fs::path> list(const fs::path& folder, const char* onError) {
    std::vector<fs::path> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        MONITOR_LOG(4, onError, folder.c_str(), ec.message().c_str());
        return entries;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) entries.push_back(it->path());
    return entries;
}

}  // namespace

QANDmgStateMonitor& QANDmgStateMonitor::sharedMonitor() {
    static QANDmgStateMonitor* instance = [] {
        auto* monitor = new QANDmgStateMonitor(qan::paths::applications());
        std::thread([monitor] { monitor->loadInstalledApps(); }).detach();
        return monitor;
    }();
    return *instance;
}

QANDmgStateMonitor::QANDmgStateMonitor(fs::path folder) : folder_(std::move(folder)) {}

std::optional<AppInfo> QANDmgStateMonitor::parseAppBundle(const fs::path& bundle) {
    std::optional<nlohmann::json> info =
        QANPlistReader::readDictionary(bundle / "Contents" / "Info.plist");
    if (!info) return std::nullopt;
    AppInfo app;
    app.bundleId = text(*info, "CFBundleIdentifier");
    if (app.bundleId.empty()) return std::nullopt;
    app.appName = text(*info, "CFBundleName");
    if (app.appName.empty()) app.appName = text(*info, "CFBundleDisplayName");
    if (app.appName.empty()) app.appName = "Unknown";
    app.version = text(*info, "CFBundleShortVersionString");
    if (app.version.empty()) app.version = "Unknown";
    app.appPath = bundle.string();
    app.gameType = integer(*info, "QANGameType");
    app.parentCateId = integer(*info, "QANPackageParentCateId");
    return app;
}

void QANDmgStateMonitor::loadInstalledApps() {
    std::map<std::string, AppInfo> found;
    for (const fs::path& entry : list(folder_, "[AppInstallMonitor] 扫描目录失败: %@ - %@")) {
        std::vector<fs::path> bundles;
        std::error_code ec;
        if (isBundleName(entry)) {
            bundles.push_back(entry);
        } else if (fs::is_directory(entry, ec)) {
            for (const fs::path& child :
                 list(entry, "[AppInstallMonitor] 扫描子目录失败: %@ - %@")) {
                if (isBundleName(child)) bundles.push_back(child);
            }
        }
        for (const fs::path& bundle : bundles) {
            if (std::optional<AppInfo> app = parseAppBundle(bundle)) {
                found[app->bundleId] = std::move(*app);
            }
        }
    }
    std::size_t count = found.size();
    {
        std::lock_guard lock(mutex_);
        installedApps_ = std::move(found);
    }
    MONITOR_LOG(2, "[QANDmgStateMonitor] 已加载 %lu 个应用", static_cast<unsigned long>(count));
    loadCompleted_ = true;
}

std::vector<AppInfo> QANDmgStateMonitor::getInstalledApps() const {
    std::lock_guard lock(mutex_);
    std::vector<AppInfo> apps;
    apps.reserve(installedApps_.size());
    for (const auto& [id, app] : installedApps_) apps.push_back(app);
    return apps;
}

std::optional<AppInfo> QANDmgStateMonitor::getAppInfoWithBundleId(
    const std::string& bundleId) const {
    std::lock_guard lock(mutex_);
    auto found = installedApps_.find(bundleId);
    if (found == installedApps_.end()) return std::nullopt;
    return found->second;
}
