#include "StorvaneShell/QANStatusBarLaunchAligner.h"

#include <mutex>

#include "KestromApps/GlimbraHelper.h"
#include "KestromEnv/QANSettingsImpl.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacTessel/QANMacTessel.h"
#include "StoreLog.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneShell/QtStoreShell.h"
#include "StorvaneSystemHealth/SystemHealthWindows.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/distributed_notification_center.h"

namespace {

using Aligner = QANStatusBarLaunchAligner;

#define ALIGN_LOG(...) STORE_LOG_INFO(Aligner::kTag, __VA_ARGS__)

Aligner::Environment withDefaults(Aligner::Environment env);

struct State {
    std::mutex mutex;
    Aligner::Environment env = withDefaults({});
    bool settled = false;
    // Delays scheduled before a reset do nothing afterwards.
    uint64_t generation = 0;
    qan::notify::ObserverToken relaunchObserver;
};

State& state() {
    static State* s = new State();
    return *s;
}

Aligner::Environment environment() {
    std::lock_guard lock(state().mutex);
    return state().env;
}

QANMacTessel& publicStore() {
    QANMacTessel* store = environment().publicStore;
    return store ? *store : QANMacTessel::publicTessel();
}

bool globalFlag(const char* key) { return QANSettingsImpl::isOn(environment().globalSetting(key)); }

bool healthItemOn() { return globalFlag(Aligner::kHealthStatusKey); }

int64_t autoOpenMode() { return environment().remoteInt(Aligner::kAutoOpenModeKey, 0); }

std::string modeText(int64_t mode) {
    switch (mode) {
        case 0:
            return "档位0：不自动打开快捷开关";
        case 1:
            return "档位1：状态栏开着，且快捷开关没写过，就写成开";
        case 2:
            return "档位2：只有静默启动也上屏，才打开快捷开关";
        default:
            return "无法识别的档位" + std::to_string(mode);
    }
}

std::optional<std::string> storedShortcutValue() {
    std::optional<std::string> value = publicStore().getStringForKey(Aligner::kShortcutsEnabledKey);
    if (value && value->empty()) return std::nullopt;
    return value;
}

// Runs `work` on the main queue after the configuration wait, unless reset meanwhile.
void afterConfigWait(std::function<void()> work) {
    uint64_t generation;
    std::chrono::milliseconds wait;
    {
        std::lock_guard lock(state().mutex);
        generation = state().generation;
        wait = state().env.configWait;
    }
    qan::dispatch::after(wait, qan::dispatch::mainQueue(), [generation, work = std::move(work)] {
        {
            std::lock_guard lock(state().mutex);
            if (state().generation != generation) return;
        }
        work();
    });
}

bool trySettle() {
    std::lock_guard lock(state().mutex);
    if (state().settled) return false;
    state().settled = true;
    return true;
}

void setupSettingsStatusBar(bool backgroundMode) {
    environment().setupSettingsStatusBar(backgroundMode,
                                         QANAppConfig::isUserVisibleInstallLaunch());
}

void enableShortcuts(const std::string& scene) {
    Aligner::Environment env = environment();
    env.enableShortcutsWithoutStart();
    env.reportToggle(true, "menubar_quick_tools", scene);
}

Aligner::Environment withDefaults(Aligner::Environment env) {
    if (!env.globalSetting) {
        env.globalSetting = [](const std::string& key) {
            return QANSettingsImpl::sharedInstance().globalValueForKey(key);
        };
    }
    if (!env.setGlobalSetting) {
        env.setGlobalSetting = [](const nlohmann::json& value, const std::string& key) {
            QANSettingsImpl::sharedInstance().setGlobalValue(value, key);
        };
    }
    if (!env.remoteSwitch) {
        env.remoteSwitch = [](const std::string& key, bool defaultValue) {
            return QANMacLoderoConfig::sharedInstance().isSwitchOn(key, defaultValue);
        };
    }
    if (!env.remoteInt) {
        env.remoteInt = [](const std::string& key, int64_t defaultValue) {
            return QANMacLoderoConfig::sharedInstance().intValueWithKey(key, defaultValue);
        };
    }
    if (!env.setupSettingsStatusBar) {
        env.setupSettingsStatusBar = [](bool backgroundMode, bool userVisibleInstall) {
            QANSettingsImpl::sharedInstance().setupStatusBarOnLaunchWithBackgroundMode(
                backgroundMode, userVisibleInstall);
        };
    }
    if (!env.setupStatusItem) {
        env.setupStatusItem = [] {
            if (QtStoreShell* shell = QtStoreShell::current()) shell->setupStatusItem();
        };
    }
    if (!env.shortcutToolSupported)
        env.shortcutToolSupported = &GlimbraHelper::isShortcutToolSupported;
    if (!env.enableShortcutsWithoutStart) {
        env.enableShortcutsWithoutStart = [] {
            GlimbraHelper::sharedInstance().setShortcutsEnabled(true, /*pullUp=*/false);
        };
    }
    if (!env.reportToggle) {
        env.reportToggle = [](bool on, const std::string& toggle, const std::string& scene) {
            VitraneReporter::reportToggleStatus(on, toggle, scene);
        };
    }
    return env;
}

}  // namespace

void QANStatusBarLaunchAligner::setEnvironment(Environment environment) {
    Environment env = withDefaults(std::move(environment));
    std::lock_guard lock(state().mutex);
    state().env = std::move(env);
}

void QANStatusBarLaunchAligner::resetProcessValues() {
    qan::notify::ObserverToken observer;
    {
        std::lock_guard lock(state().mutex);
        state().settled = false;
        ++state().generation;
        observer = std::move(state().relaunchObserver);
    }
    observer.reset();
}

bool QANStatusBarLaunchAligner::isSettled() {
    std::lock_guard lock(state().mutex);
    return state().settled;
}

bool QANStatusBarLaunchAligner::defaultOnAlreadyMigrated() { return globalFlag(kMigratedKey); }

bool QANStatusBarLaunchAligner::shouldSkipSilentOn() {
    const bool skip = environment().remoteSwitch(kSkipSilentOnSwitch, false);
    ALIGN_LOG("[HealthSwitch] %@",
              skip ? "配置要求这次不要静默打开状态栏" : "没有要求跳过，仍会静默打开状态栏");
    return skip;
}

bool QANStatusBarLaunchAligner::shouldSuspendBackgroundMigrate() {
    const bool suspend = environment().remoteSwitch(kSuspendSwitch, true);
    ALIGN_LOG("[HealthSwitch] %@",
              suspend ? "后台迁移先不上屏，等用户自己打开Qandor" : "后台迁移也直接把状态栏亮出来");
    return suspend;
}

bool QANStatusBarLaunchAligner::suspendSwitchExplicitlyOff() {
    return !environment().remoteSwitch(kSuspendSwitch, true);
}

bool QANStatusBarLaunchAligner::backgroundModeForStatusBarSetupSkippingForceOn(bool skip) {
    if (!QANAppConfig::isBackgroundMode()) return false;
    if (skip) return true;
    return shouldSuspendBackgroundMigrate();
}

void QANStatusBarLaunchAligner::alignOnLaunch() {
    if (!defaultOnAlreadyMigrated() && !healthItemOn()) {
        afterConfigWait([] {
            if (isSettled()) return;
            const bool skip = shouldSkipSilentOn();
            ALIGN_LOG("[HealthSwitch] 等配置的5秒到了，按刚才读到的结果继续");
            finishAlignmentSkippingForceOn(skip);
            openShortcutIfDefaultOnSwitchOn();
        });
        return;
    }
    trySettle();
    setupSettingsStatusBar(QANAppConfig::isBackgroundMode());
    environment().setupStatusItem();
    afterConfigWait([] {
        openShortcutIfAutoGrayHit();
        openShortcutIfDefaultOnSwitchOn();
    });
}

void QANStatusBarLaunchAligner::finishAlignmentSkippingForceOn(bool skip) {
    if (!trySettle()) return;
    if (skip && !healthItemOn()) {
        environment().setGlobalSetting(true, kMigratedKey);
        ALIGN_LOG("[HealthSwitch] 这次不静默打开状态栏，只记下已经处理过，以后不再自动打开");
    }
    const bool background = backgroundModeForStatusBarSetupSkippingForceOn(skip);
    ALIGN_LOG("[HealthSwitch] 开始对齐。%@。Qandor这次%@在后台。状态栏%@",
              skip ? "配置要求不静默打开" : "会按默认静默打开",
              QANAppConfig::isBackgroundMode() ? "" : "不", background ? "先不上屏" : "这次会上屏");
    setupSettingsStatusBar(background);
    openShortcutIfAutoGrayHit();
    environment().setupStatusItem();
}

void QANStatusBarLaunchAligner::openShortcutIfAutoGrayHit() {
    const int64_t mode = autoOpenMode();
    const std::string text = modeText(mode);
    if (mode != 1 && mode != 2) {
        ALIGN_LOG("[HealthSwitch] 不自动打开快捷开关。%@", text.c_str());
        return;
    }
    if (!healthItemOn()) {
        ALIGN_LOG("[HealthSwitch] 不自动打开快捷开关：这次状态栏开关没有打开。%@", text.c_str());
        return;
    }
    if (!environment().shortcutToolSupported()) {
        ALIGN_LOG("[HealthSwitch] 不自动打开快捷开关：系统低于 macOS 13。%@", text.c_str());
        return;
    }
    if (std::optional<std::string> stored = storedShortcutValue()) {
        ALIGN_LOG("[HealthSwitch] 不自动打开快捷开关：已有值 %@，不覆盖。%@", stored->c_str(),
                  text.c_str());
        return;
    }
    if (mode == 2 && !suspendSwitchExplicitlyOff()) {
        ALIGN_LOG("[HealthSwitch] 不自动打开快捷开关：这个人没有被放进「静默启动也上屏」的灰度");
        return;
    }
    publicStore().setString("shortcut_auto", kShortcutExpKey);
    enableShortcuts("自动");
    ALIGN_LOG("[HealthSwitch] 已把快捷开关写成开，等状态栏进程起来后再拉快捷进程。%@",
              text.c_str());
}

void QANStatusBarLaunchAligner::openShortcutIfDefaultOnSwitchOn() {
    if (!environment().remoteSwitch(kDefaultOnSwitch, false)) {
        ALIGN_LOG("[HealthSwitch] 快捷开关默认开：配置没有打开");
        return;
    }
    if (!environment().shortcutToolSupported()) {
        ALIGN_LOG("[HealthSwitch] 快捷开关默认开：系统低于 macOS 13，不写");
        return;
    }
    if (std::optional<std::string> stored = storedShortcutValue()) {
        ALIGN_LOG("[HealthSwitch] 快捷开关默认开：已有值 %@，不覆盖", stored->c_str());
        return;
    }
    enableShortcuts("默认开");
    ALIGN_LOG("[HealthSwitch] 快捷开关默认开：已写成开");
}

void QANStatusBarLaunchAligner::watchHealthUpgradeRelaunch() {
    std::lock_guard lock(state().mutex);
    if (state().relaunchObserver.active()) return;
    state().relaunchObserver =
        qan::notify::DistributedNotificationCenter::defaultCenter().addObserver(
            kRelaunchNotification,
            [](const qan::notify::DistributedNotification&) { noteHealthUpgradeRelaunch(); });
}

void QANStatusBarLaunchAligner::noteHealthUpgradeRelaunch() {
    publicStore().setBool(true, kRelaunchPendingKey);
    ALIGN_LOG("[HealthSwitch] 状态栏旧进程通知升级后要重新拉起，已记下，交给服务去拉");
}
