#include "Servalo/AppLifecycleMonitor.h"

#include <system_error>

#include "Servalo/BundleRollback.h"
#include "Servalo/ServaloLog.h"
#include "Servalo/StoreBundle.h"

namespace servalo {

namespace fs = std::filesystem;

AppLifecycleMonitor::AppLifecycleMonitor(Environment environment) : env_(std::move(environment)) {}

AppLifecycleMonitor::~AppLifecycleMonitor() { stopMonitoring(); }

void AppLifecycleMonitor::startMonitoring() {
    std::lock_guard lock(mutex_);
    if (isMonitoring_) {
        SERVALO_LOG(LogLevel::Info, "已经正在监听中");
        return;
    }
    isMonitoring_ = true;
}

void AppLifecycleMonitor::stopMonitoring() {
    std::lock_guard lock(mutex_);
    isMonitoring_ = false;
}

bool AppLifecycleMonitor::isMonitoring() const {
    std::lock_guard lock(mutex_);
    return isMonitoring_;
}

void AppLifecycleMonitor::applicationDidLaunch(pid_t pid) {
    {
        std::lock_guard lock(mutex_);
        // The same launch is reported by the start and by the registration.
        if (!isMonitoring_ || pid <= 0 || !running_.insert(pid).second) return;
    }
    env_.onMain([this, pid] {
        SERVALO_LOG(LogLevel::Info, "检测到目标应用 '%s' (PID: %d) 已拉起！",
                    store_bundle::kStoreBundleId, static_cast<int>(pid));
        handleMarketLaunch();
    });
    if (env_.watchExit) {
        env_.watchExit(pid, [this](pid_t ended) { applicationDidTerminate(ended); });
    }
}

void AppLifecycleMonitor::applicationDidTerminate(pid_t pid) {
    {
        std::lock_guard lock(mutex_);
        if (running_.erase(pid) == 0 || !isMonitoring_) return;
    }
    env_.onMain([this, pid] {
        SERVALO_LOG(LogLevel::Info, "检测到目标应用 '%s' (PID: %d) 已退出！",
                    store_bundle::kStoreBundleId, static_cast<int>(pid));
        handleMarketTerminate();
    });
}

void AppLifecycleMonitor::handleMarketLaunch() {
    if (env_.needRestartMarket && env_.needRestartMarket() && env_.clearNeedRestartMarket) {
        env_.clearNeedRestartMarket();
    }
}

void AppLifecycleMonitor::handleMarketTerminate() {
    if (env_.needRestartMarket && env_.needRestartMarket()) {
        if (env_.clearNeedRestartMarket) env_.clearNeedRestartMarket();
        env_.afterOneSecondOnMain([this] {
            SERVALO_LOG(LogLevel::Info, "尝试重启商店");
            if (env_.launchStore) env_.launchStore();
        });
        return;
    }
    if (env_.debugBuild) {
        SERVALO_LOG(LogLevel::Info, "当前为debug包，不进行crash检测和版本回滚");
        return;
    }
    if (env_.store == nullptr) return;
    PublicKeyValueStore& store = *env_.store;
    const int32_t count = store.getInt32(kCrashCountRecordKey, 0);
    const bool launched = store.getBool(kAppDidLaunchFlagKey, false);
    const std::string version = store.getString(kMarketBundleVersionKey).value_or("");
    SERVALO_LOG(LogLevel::Info, "当前crashCount统计:%d marketLaunchFlag:%d 当前app build号:%s",
                count, launched ? 1 : 0, version.c_str());
    if (count > 2 && launched) {
        SERVALO_LOG(LogLevel::Info, "尝试回滚商店");
        rollBack();
        return;
    }
    store.setInt32(kCrashCountRecordKey, launched ? count + 1 : 0);
}

void AppLifecycleMonitor::rollBack() {
    PublicKeyValueStore& store = *env_.store;
    std::optional<fs::path> saved = findRollbackAppFilePath();
    if (!saved) {
        SERVALO_LOG(LogLevel::Info, "未找到可回滚的app");
        return;
    }
    if (env_.isStoreRunning && env_.isStoreRunning()) {
        SERVALO_LOG(LogLevel::Info, "当前Qandor已启动，不回滚");
        return;
    }
    std::string why;
    if (!isOwnRollbackCopy(*saved, &why)) {
        SERVALO_LOG(LogLevel::Error, "拷贝app失败。异常信息：%s", why.c_str());
        return;
    }
    if (!replaceBundleAtomically(*saved, env_.applicationsFolder, &why)) {
        // The counters stay as they are: the next early end tries again.
        SERVALO_LOG(LogLevel::Error, "拷贝app失败。异常信息：%s", why.c_str());
        return;
    }
    const std::string version = store.getString(kMarketBundleVersionKey).value_or("");
    store.setBool(kRollbackMarketFlagKey, true);
    store.setInt32(kCrashCountRecordKey, 0);
    store.setBool(kAppDidLaunchFlagKey, false);
    if (!version.empty()) store.setString(kSkipCheckForUpdateMarketBundleVersionKey, version);
    SERVALO_LOG(LogLevel::Info, "Qandor已回滚");
}

std::optional<fs::path> AppLifecycleMonitor::findRollbackAppFilePath() const {
    std::error_code ec;
    if (!fs::is_directory(env_.rollbackFolder, ec)) return std::nullopt;
    for (auto it = fs::recursive_directory_iterator(env_.rollbackFolder, ec);
         !ec && it != fs::end(it); it.increment(ec)) {
        const std::string stem = it->path().stem().string();
        for (const char* name : store_bundle::kBundleNames) {
            if (stem == name)
                return env_.rollbackFolder / it->path().lexically_relative(env_.rollbackFolder);
        }
    }
    return std::nullopt;
}

}  // namespace servalo
