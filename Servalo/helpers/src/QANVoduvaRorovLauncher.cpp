#include "Servalo/Helpers/QANVoduvaRorovLauncher.h"

#include <system_error>

#include "Servalo/Helpers/QANContextMenuLauncher.h"
#include "Servalo/ServaloLog.h"

namespace servalo::helpers {

using namespace std::chrono_literals;

bool preferOnFrom(const nlohmann::json& packageSettings) {
    if (!packageSettings.is_object()) return false;
    const auto global = packageSettings.find("global");
    if (global == packageSettings.end() || !global->is_object()) return false;
    const auto value = global->find("showComputerHealthStatusKey");
    if (value == global->end()) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    return false;
}

nlohmann::json packageSettingsFrom(PublicKeyValueStore& store) {
    const auto text = store.getString(kPackageSettingsKey);
    if (!text) return nullptr;
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

QANVoduvaRorovLauncher& QANVoduvaRorovLauncher::sharedLauncher(Environment environment) {
    static QANVoduvaRorovLauncher launcher(std::move(environment));
    return launcher;
}

QANVoduvaRorovLauncher::QANVoduvaRorovLauncher(Environment environment)
    : env_(std::move(environment)) {}

void QANVoduvaRorovLauncher::start() {
    if (env_.observe) {
        observers_.push_back(env_.observe(QANSettingsChangedNotification,
                                          [this](const std::string&) { handleSettingsChanged(); }));
        observers_.push_back(env_.observe(
            QANMainAppBundlePathDidUpdateNotification,
            [this](const std::string& info) { handleMainAppBundlePathUpdated(info); }));
        observers_.push_back(
            env_.observe(kScreenIsUnlockedNotification,
                         [this](const std::string&) { handleScreenIsUnlocked(); }));
        observers_.push_back(env_.observe(
            QANVoduvaRorovRequestsRelaunchNotification,
            [this](const std::string& info) { handleVoduvaRorovRequestsRelaunch(info); }));
    }
    syncRunningStateWithUserPreference();
    if (env_.afterOnMain) env_.afterOnMain(1000ms, [this] { launchHealthIfUpgradePending(); });
}

void QANVoduvaRorovLauncher::launchHealthIfUpgradePending() {
    if (!flag(kVitraneUpgradeRelaunchPendingKey) || pendingRelaunch_) return;
    env_.store->setBool(kVitraneUpgradeRelaunchPendingKey, false);
    SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] 换包标记还在，延迟后按开关拉起");
    syncRunningStateWithUserPreference();
}

void QANVoduvaRorovLauncher::handleSettingsChanged() {
    env_.onMain([this] { syncRunningStateWithUserPreference(); });
}

void QANVoduvaRorovLauncher::handleMainAppBundlePathUpdated(const std::string& userInfo) {
    env_.onMain([this, userInfo] {
        std::string bundlePath;
        const auto info = nlohmann::json::parse(userInfo, nullptr, false);
        if (info.is_object() && info.contains("bundlePath") && info["bundlePath"].is_string())
            bundlePath = info["bundlePath"].get<std::string>();
        SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] 收到主应用 bundlePath 更新通知: %s",
                    bundlePath.c_str());
        syncRunningStateWithUserPreference();
    });
}

void QANVoduvaRorovLauncher::handleScreenIsUnlocked() {
    env_.onMain([this] {
        SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] 收到屏幕解锁通知，复核 Vitrane 运行状态");
        syncRunningStateWithUserPreference();
    });
}

void QANVoduvaRorovLauncher::handleVoduvaRorovRequestsRelaunch(const std::string& userInfo) {
    env_.onMain([this, userInfo] {
        SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] 收到 Vitrane 重启请求, userInfo=%s",
                    userInfo.c_str());
        if (pendingRelaunch_) {
            SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] 已有 relaunch 调度在进行，忽略重复请求");
            return;
        }
        pendingRelaunch_ = true;
        env_.afterOnMain(1500ms, [this] {
            pendingRelaunch_ = false;
            env_.store->setBool(kVitraneUpgradeRelaunchPendingKey, false);
            SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] relaunch 延迟到期，按开关和挂起对齐");
            syncRunningStateWithUserPreference();
        });
    });
}

bool QANVoduvaRorovLauncher::flag(const char* key) const {
    return env_.store && env_.store->getBool(key, false);
}

bool QANVoduvaRorovLauncher::preferOn() const {
    return env_.packageSettings && preferOnFrom(env_.packageSettings());
}

void QANVoduvaRorovLauncher::syncRunningStateWithUserPreference() { sync(true); }

void QANVoduvaRorovLauncher::syncRunningStateIgnoringSuspend() { sync(false); }

void QANVoduvaRorovLauncher::sync(bool honourSuspension) {
    if (flag(kPromotionModeKey)) {
        SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] promotion, %s",
                    honourSuspension ? "force stop" : "ignore relaunch");
        terminateVoduvaRorovIfRunning();
        return;
    }
    const bool prefer = preferOn();
    bool shouldRun = prefer;
    if (honourSuspension) {
        const bool suspended = flag(kVitraneSuspendedKey);
        shouldRun = prefer && !suspended;
        SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] sync, shouldRun=%d preferOn=%d suspended=%d",
                    shouldRun, prefer, suspended);
    } else {
        SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] sync(ignore suspend), preferOn=%d", prefer);
    }
    if (shouldRun)
        launchVoduvaRorovIfNeeded();
    else
        terminateVoduvaRorovIfRunning();
}

std::optional<std::filesystem::path> QANVoduvaRorovLauncher::voduvaRorovURL() const {
    std::vector<std::filesystem::path> candidates = env_.storeBundles;
    if (env_.store) {
        const auto announced = env_.store->getString(kMarketAppBundlePathKey);
        if (announced && !announced->empty()) candidates.emplace_back(*announced);
    }
    std::string listed;
    for (const auto& candidate : candidates) {
        std::error_code ec;
        const auto agent = candidate / kAgentBundleInStore;
        if (std::filesystem::exists(candidate, ec) && std::filesystem::exists(agent, ec)) {
            SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] 定位到 Agent: %s", agent.c_str());
            return agent;
        }
        listed += (listed.empty() ? "" : ", ") + candidate.string();
    }
    SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] 找不到 Vitrane.app，候选路径=%s",
                listed.c_str());
    return std::nullopt;
}

void QANVoduvaRorovLauncher::launchVoduvaRorovIfNeeded() {
    const auto agent = voduvaRorovURL();
    if (!agent) {
        SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] Vitrane.app 未找到，跳过启动");
        return;
    }
    const auto running = env_.runningAgents();
    if (!running.empty()) {
        SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] Vitrane 已在运行，pid=%d", running.front());
        return;
    }
    std::string error;
    const pid_t pid = env_.open(*agent, &error);
    if (pid > 0)
        SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] Vitrane 启动成功, pid=%d", pid);
    else
        SERVALO_LOG(LogLevel::Error, "[VitraneLauncher] Vitrane 启动失败: %s", error.c_str());
}

void QANVoduvaRorovLauncher::terminateVoduvaRorovIfRunning() {
    const auto agents = env_.runningAgents();
    SERVALO_LOG(LogLevel::Info,
                "[VitraneLauncher][RizaziraraLife] stop agent first then leftover screenshot "
                "agentCount=%lu",
                static_cast<unsigned long>(agents.size()));
    for (const pid_t pid : agents) {
        const bool accepted = env_.terminate(pid);
        SERVALO_LOG(LogLevel::Info, "[VitraneLauncher] Vitrane 终止%s, pid=%d",
                    accepted ? "成功" : "失败(尝试 forceTerminate)", pid);
        if (!accepted) env_.forceTerminate(pid);
    }
    for (const pid_t pid : env_.runningScreenshotPrograms()) {
        if (!env_.terminate(pid)) env_.forceTerminate(pid);
        SERVALO_LOG(LogLevel::Info,
                    "[VitraneLauncher][RizaziraraLife] leftover Ravizarode 终止 pid=%d", pid);
    }
}

}  // namespace servalo::helpers
