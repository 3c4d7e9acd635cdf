#include "StorvaneCore/QANAppConfig.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "KestromBase/EngineInfoCenter.h"
#include "KestromBase/ExeEngineInfoCenter.h"
#include "QANMacCrell/QANMacCrell.h"
#include "QANMacTessel/QANMacTessel.h"
#include "StoreLog.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneCore/QANStoreDefaults.h"

#ifndef QAN_STORE_CHANNEL
#define QAN_STORE_CHANNEL "2100200129"
#endif

const char* const QANAppConfig::kCompiledChannel = QAN_STORE_CHANNEL;

namespace {

constexpr const char* kTag = "QANAppConfig";

constexpr const char* kFirstLaunchKey = "QAN_IsFirstLaunch_App";
constexpr const char* kLastVersionBuildKey = "LastVersionBuild";
constexpr const char* kChannelApplyFromInstallKey = "QANChannelApplyFromInstall";
constexpr const char* kCalibratedKey = "qan_channel_calibrated_from_install_source_v2";

struct ProcessValues {
    bool firstLaunch = false;
    bool firstLaunchOfCurrentVersion = false;
    bool userVisibleInstallLaunch = false;
    bool startTypeSet = false;
    std::optional<std::string> channel;
    int64_t clientType = 0;
    int64_t startType = 1;
    int64_t callSubtype = 3;
    double tipsDeadline = 0;  // monotonic seconds; 0 = not armed
    QANAppConfig::Resolution resolution;
    bool backgroundMode = false;
    bool switchedFromBackground = false;
};

struct Shared {
    std::mutex mutex;
    ProcessValues values;
    QANAppConfig::Environment environment;
    QANAppConfig::ChannelProfileSync profileSync;
};

Shared& shared() {
    static Shared state;
    return state;
}

QANAppConfig::EngineVersions systemEngineVersions() {
    QANAppConfig::EngineVersions v;
    EngineInfoCenter& engine = EngineInfoCenter::shareInstance();
    v.versionName = engine.getEngineAppVersionName();
    v.buildNo = engine.getEngineBuildNoStr();
    v.versionCode = engine.getEngineVersionCode();
    v.vmsFullVersion = engine.getVmsFullVersion(true);
    if (std::optional<nlohmann::json> info = engine.getEngineInfo()) {
        if (auto gray = info->find("Gray"); gray != info->end()) v.gray = *gray;
    }
    ExeEngineInfoCenter& exe = ExeEngineInfoCenter::sharedInstance();
    v.exeVersionName = exe.getExeEngineVersionName(true);
    v.exeBuildNo = exe.getExeEngineBuildNoStr(true);
    v.exeVersionCode = exe.getExeEngineVersionCode();
    return v;
}

// The installed environment with every empty member filled from the running program.
QANAppConfig::Environment environment() {
    QANAppConfig::Environment env;
    {
        std::lock_guard lock(shared().mutex);
        env = shared().environment;
    }
    if (!env.publicStore) env.publicStore = &QANMacTessel::publicTessel();
    if (!env.defaults) env.defaults = &QANStoreDefaults::standard();
    if (!env.bundle) env.bundle = &QANMainBundle::main();
    if (!env.compiledChannel) env.compiledChannel = QANAppConfig::kCompiledChannel;
    if (!env.updateCrashReporterChannel) {
        env.updateCrashReporterChannel = [](const std::optional<std::string>& channel) {
            QANMacCrell::updateChannel(channel);
        };
    }
    if (!env.engineVersions) env.engineVersions = systemEngineVersions;
    if (!env.monotonicSeconds) {
        env.monotonicSeconds = [] {
            return std::chrono::duration<double>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    return env;
}

template <class T>
T read(T ProcessValues::*field) {
    std::lock_guard lock(shared().mutex);
    return shared().values.*field;
}

std::string shown(const std::optional<std::string>& text) {
    return text && !text->empty() ? *text : "(空)";
}

const char* yesNo(bool flag) { return flag ? "YES" : "NO"; }

int64_t integerValue(const std::optional<nlohmann::json>& value) {
    if (!value) return 0;
    if (value->is_number_integer()) return value->get<int64_t>();
    if (value->is_number()) return static_cast<int64_t>(value->get<double>());
    if (value->is_string()) return std::strtoll(value->get<std::string>().c_str(), nullptr, 10);
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    return 0;
}

// The bundle alone: the Info.plist values are read before the SDK bundle (and with it the
// public store the full environment opens) is set up.
const QANMainBundle& mainBundle() {
    std::lock_guard lock(shared().mutex);
    const QANMainBundle* bundle = shared().environment.bundle;
    return bundle ? *bundle : QANMainBundle::main();
}

int64_t infoInteger(const char* key) { return integerValue(mainBundle().objectForInfoKey(key)); }

std::optional<std::string> infoText(const char* key) {
    return mainBundle().stringForInfoKey(key);
}

void writeIfPresent(QANMacTessel& store, const char* key, const std::optional<std::string>& value) {
    if (value && !value->empty()) store.setString(*value, std::string(key));
}

}  // namespace

void QANAppConfig::setEnvironment(Environment env) {
    std::lock_guard lock(shared().mutex);
    shared().environment = std::move(env);
}

void QANAppConfig::resetProcessValues() {
    std::lock_guard lock(shared().mutex);
    shared().values = ProcessValues{};
}

void QANAppConfig::setChannelProfileSync(ChannelProfileSync sync) {
    std::lock_guard lock(shared().mutex);
    shared().profileSync = std::move(sync);
}

void QANAppConfig::loadConfig() {
    Environment env = environment();
    const bool firstLaunch = loadAndSetIsFirstLaunch();
    const bool firstOfVersion = loadAndSetIsFirstLaunchOfCurrentVersion();
    {
        std::lock_guard lock(shared().mutex);
        shared().values.firstLaunch = firstLaunch;
        shared().values.firstLaunchOfCurrentVersion = firstOfVersion;
    }

    QANMacTessel& store = *env.publicStore;
    writeIfPresent(store, "market_version", appVersion());
    store.setString(std::to_string(appVersionCode()), std::string("market_version_code"));
    store.setString(buildType(), std::string("market_build_type"));
    store.setString(buildConfig(), std::string("market_build_config"));
    writeIfPresent(store, "market_buil_no", bundleVersion());

    // The channel: the build's on a first install or a reinstall, the machine's otherwise.
    const std::optional<std::string> stored = store.getStringForKey(std::string("channel"));
    const bool installFlag = env.defaults->boolForKey(kChannelApplyFromInstallKey);
    const bool wildcard = *env.compiledChannel == kWildcardChannel;
    {
        std::lock_guard lock(shared().mutex);
        shared().values.userVisibleInstallLaunch = !stored || installFlag;
    }
    if (installFlag) env.defaults->removeObjectForKey(kChannelApplyFromInstallKey);
    std::string chosen;
    const char* reason = nullptr;
    if (wildcard) {
        chosen = stored.value_or("");
        reason = "通配符包，保留原有渠道号";
    } else if (installFlag) {
        chosen = *env.compiledChannel;
        reason = stored ? "手动覆盖安装，写入编译期渠道号" : "首次安装，写入编译期渠道号";
    } else if (!stored) {
        chosen = *env.compiledChannel;
        reason = "首次安装，写入编译期渠道号";
    } else {
        chosen = *stored;
        reason = "更新或普通启动，保留原有渠道号";
    }
    setChannel(chosen);
    STORE_LOG_INFO(kTag, "%@: %@", reason, shown(chosen).c_str());

    // An existing install's channel is corrected once from the install source it came with.
    if (!installFlag && !installSource().empty() &&
        !store.getBoolForKey(std::string(kCalibratedKey))) {
        std::optional<std::string> fromSource = channelIdFromInstallSource();
        std::optional<std::string> current = channel();
        if (fromSource && !fromSource->empty() && fromSource != current) {
            setChannel(fromSource);
            store.setBool(true, std::string(kCalibratedKey));
            STORE_LOG_INFO(kTag, "存量渠道号校准: %@ -> %@（依据 installSource.channel_id）",
                           shown(current).c_str(), fromSource->c_str());
        }
    }

    store.setBool(false, std::string("is_promotion_mode"));
    store.removeValueForKey(std::string("promotion_pkg_name"));
    store.removeValueForKey(std::string("promotion_app_name"));
    STORE_LOG_INFO(kTag, "[商店版] 清除推广版配置");

    syncEngineInfoToTessel();
    if (!read(&ProcessValues::startTypeSet)) persistStartType();
}

bool QANAppConfig::hasLoaded() {
    std::optional<std::string> version =
        environment().publicStore->getStringForKey(std::string("market_version"));
    return version && !version->empty();
}

bool QANAppConfig::isFirstLaunch() { return read(&ProcessValues::firstLaunch); }

bool QANAppConfig::isFirstLaunchOfCurrentVersion() {
    return read(&ProcessValues::firstLaunchOfCurrentVersion);
}

bool QANAppConfig::loadAndSetIsFirstLaunch() {
    QANStoreDefaults& defaults = *environment().defaults;
    if (defaults.boolForKey(kFirstLaunchKey)) return false;
    defaults.setBool(true, kFirstLaunchKey);
    return true;
}

bool QANAppConfig::loadAndSetIsFirstLaunchOfCurrentVersion() {
    QANStoreDefaults& defaults = *environment().defaults;
    const std::string current = appVersion().value_or("") + "." + bundleVersion().value_or("");
    if (defaults.stringForKey(kLastVersionBuildKey) == current) return false;
    defaults.setString(current, kLastVersionBuildKey);
    return true;
}

std::optional<std::string> QANAppConfig::appVersion() {
    return infoText("CFBundleShortVersionString");
}

std::optional<std::string> QANAppConfig::bundleVersion() { return infoText("CFBundleVersion"); }

int64_t QANAppConfig::bundleVersionNumber() { return infoInteger("CFBundleVersion"); }

std::optional<std::string> QANAppConfig::appName() { return infoText("CFBundleName"); }

std::optional<std::string> QANAppConfig::bundleID() { return infoText("CFBundleIdentifier"); }

int64_t QANAppConfig::appVersionCode() { return infoInteger("AppVersionCode"); }

std::string QANAppConfig::explicitVersionName() {
    return appVersion().value_or("") + "." + bundleVersion().value_or("");
}

std::string QANAppConfig::appVersionWithBuildType() {
    return explicitVersionName() + "-" + buildType();
}

int64_t QANAppConfig::minAssociatedEngineVersionCode() {
    return infoInteger("MinAssociatedEngineVersionCode");
}

int64_t QANAppConfig::minAssociatedExeEngineVersionCode() {
    return infoInteger("MinAssociatedExeEngineVersionCode");
}

std::string QANAppConfig::buildType() { return infoText("BuildType").value_or("release"); }

std::string QANAppConfig::buildConfig() { return "RELEASE"; }

bool QANAppConfig::isDebug() { return false; }

bool QANAppConfig::isDB() { return false; }

bool QANAppConfig::isRelease() { return true; }

void QANAppConfig::syncEngineInfoToTessel() {
    Environment env = environment();
    QANMacTessel& store = *env.publicStore;
    const EngineVersions v = env.engineVersions();
    writeIfPresent(store, "engine_version_name", v.versionName);
    writeIfPresent(store, "engine_build_no", v.buildNo);
    if (v.versionCode) {
        store.setString(std::to_string(*v.versionCode), std::string("engine_version_code"));
    }
    writeIfPresent(store, "image_version", v.vmsFullVersion);
    store.setString(std::to_string(minAssociatedEngineVersionCode()),
                    std::string("min_associated_engine_version_code"));

    std::string gray;
    if (v.gray && v.gray->is_string()) {
        gray = v.gray->get<std::string>();
    } else if (v.gray && v.gray->is_number()) {
        gray = v.gray->dump();
    }
    if (!gray.empty()) {
        store.setString(gray, std::string("engine_env"));
    } else {
        store.removeValueForKey(std::string("engine_env"));
    }

    writeIfPresent(store, "exe_engine_version_name", v.exeVersionName);
    writeIfPresent(store, "exe_engine_build_no", v.exeBuildNo);
    if (v.exeVersionCode) {
        store.setString(std::to_string(*v.exeVersionCode), std::string("exe_engine_version_code"));
    }
    store.setString(std::to_string(minAssociatedExeEngineVersionCode()),
                    std::string("exe_min_associated_engine_version_code"));
}

std::optional<std::string> QANAppConfig::channel() { return read(&ProcessValues::channel); }

void QANAppConfig::setChannel(const std::optional<std::string>& newChannel) {
    Environment env = environment();
    std::optional<std::string> previous;
    ChannelProfileSync sync;
    {
        std::lock_guard lock(shared().mutex);
        previous = shared().values.channel;
        shared().values.channel = newChannel;
        sync = shared().profileSync;
    }
    if (newChannel) env.publicStore->setString(*newChannel, std::string("channel"));
    env.updateCrashReporterChannel(newChannel);
    // The first channel of a process syncs nothing: the profiles were built with it.
    if (previous && *previous != newChannel.value_or("")) {
        if (sync) {
            sync(newChannel);
        } else {
            STORE_LOG_INFO(kTag, "syncChannelProfile skipped, Corvex not ready");
        }
        STORE_LOG_INFO(kTag, "setChannel: %@ -> %@，已同步 Lodero Channel profile",
                       shown(previous).c_str(), shown(newChannel).c_str());
    }
}

std::string QANAppConfig::installSource() {
    return environment().publicStore->getStringForKey(std::string("install_source")).value_or("");
}

void QANAppConfig::setInstallSource(const std::optional<std::string>& source) {
    const std::string text = source.value_or("");
    environment().publicStore->setString(text, std::string("install_source"));
    STORE_LOG_INFO(kTag, "setInstallSource: %@", text.c_str());
}

std::optional<std::string> QANAppConfig::channelIdFromInstallSource() {
    const std::string source = installSource();
    if (source.empty()) return std::nullopt;
    nlohmann::json parsed = nlohmann::json::parse(source, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    auto id = parsed.find("channel_id");
    if (id == parsed.end()) return std::nullopt;
    if (id->is_string() && !id->get<std::string>().empty()) return id->get<std::string>();
    if (id->is_number_integer()) return id->dump();
    if (id->is_number_float()) {
        double value = id->get<double>();
        if (std::trunc(value) == value) return std::to_string(static_cast<int64_t>(value));
        return id->dump();
    }
    return std::nullopt;
}

int64_t QANAppConfig::clientType() { return read(&ProcessValues::clientType); }

void QANAppConfig::setClientType(int64_t type) {
    std::lock_guard lock(shared().mutex);
    shared().values.clientType = type;
}

int64_t QANAppConfig::toClientType(int64_t value) {
    switch (value) {
        case -1:
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 1000:
            return value;
        default:
            return -1;
    }
}

int64_t QANAppConfig::startType() { return read(&ProcessValues::startType); }

int64_t QANAppConfig::callSubtype() { return read(&ProcessValues::callSubtype); }

int64_t QANAppConfig::defaultCallSubtypeForStartType(int64_t type) {
    switch (type) {
        case 1:
            return 3;
        case 2:
            return 5;
        case 3:
            return 8;
        case 4:
            return 7;
        case 5:
            return 4;
        default:
            return 0;
    }
}

std::string QANAppConfig::startTypeLabel(int64_t type) {
    switch (type) {
        case 1:
            return "1/直接打开市场";
        case 2:
            return "2/外call";
        case 3:
            return "3/Tips";
        case 4:
            return "4/清理工具";
        case 5:
            return "5/APK入口唤起";
        default:
            return std::to_string(type) + "/unknown";
    }
}

std::string QANAppConfig::callSubtypeLabel(int64_t subtype) {
    static const char* const kLabels[] = {
        "0/未知",   "1/Dock热启",     "2/菜单栏",   "3/冷启兜底", "4/本地APK安装",
        "5/外call", "6/快捷方式兜底", "7/清理工具", "8/强Tips",   "9/系统通知"};
    if (subtype >= 0 && subtype <= 9) return kLabels[subtype];
    return std::to_string(subtype) + "/unknown";
}

void QANAppConfig::setStartType(int64_t type) {
    setStartType(type, defaultCallSubtypeForStartType(type));
}

void QANAppConfig::setStartType(int64_t type, int64_t subtype) {
    const double now = environment().monotonicSeconds();
    int64_t oldType = 0;
    int64_t oldSubtype = 0;
    double remain = 0;
    bool refused = false;
    {
        // The protection check and the change are one step, so two callers cannot both pass.
        std::lock_guard lock(shared().mutex);
        ProcessValues& v = shared().values;
        oldType = v.startType;
        oldSubtype = v.callSubtype;
        const bool armed = v.tipsDeadline > 0 && now < v.tipsDeadline;
        if (armed && type != 3) {
            refused = true;
            remain = v.tipsDeadline - now;
        } else {
            v.startTypeSet = true;
            v.startType = type;
            v.callSubtype = subtype;
            if (type == 3) v.tipsDeadline = now + kTipsProtectionSeconds;
        }
    }
    const std::string from = startTypeLabel(oldType) + "/" + callSubtypeLabel(oldSubtype);
    const std::string to = startTypeLabel(type) + "/" + callSubtypeLabel(subtype);
    if (refused) {
        STORE_LOG_INFO(kTag, "setStartType conflict: %@ -> %@ ignored, tips protect remain=%.3fs",
                       from.c_str(), to.c_str(), remain);
        return;
    }
    if (type == 3) {
        STORE_LOG_INFO(kTag, "setStartType: %@ -> %@, arm tips protect %.1fs", from.c_str(),
                       to.c_str(), kTipsProtectionSeconds);
    } else {
        STORE_LOG_INFO(kTag, "setStartType: %@ -> %@", from.c_str(), to.c_str());
    }
    persistStartType();
}

void QANAppConfig::persistStartType() {
    int64_t type = 0;
    int64_t subtype = 0;
    {
        std::lock_guard lock(shared().mutex);
        type = shared().values.startType;
        subtype = shared().values.callSubtype;
    }
    QANMacTessel& store = *environment().publicStore;
    store.setString(std::to_string(type), std::string("market_start_type"));
    store.setString(std::to_string(subtype), std::string("market_call_subtype"));
    store.setString("1", std::string("market_call_entry_pending"));
}

bool QANAppConfig::isTipsStartTypeProtected() {
    const double now = environment().monotonicSeconds();
    std::lock_guard lock(shared().mutex);
    const double deadline = shared().values.tipsDeadline;
    return deadline > 0 && now < deadline;
}

void QANAppConfig::endTipsStartTypeProtection() {
    const double now = environment().monotonicSeconds();
    int64_t type = 0;
    int64_t subtype = 0;
    double remain = 0;
    {
        std::lock_guard lock(shared().mutex);
        ProcessValues& v = shared().values;
        if (!(v.tipsDeadline > 0 && now < v.tipsDeadline)) return;
        type = v.startType;
        subtype = v.callSubtype;
        remain = v.tipsDeadline - now;
        v.tipsDeadline = 0;
    }
    STORE_LOG_INFO(kTag, "endTipsStartTypeProtection startType=%@ subtype=%@ remain=%.3fs",
                   startTypeLabel(type).c_str(), callSubtypeLabel(subtype).c_str(), remain);
}

QANAppConfig::Resolution QANAppConfig::resolution() { return read(&ProcessValues::resolution); }

void QANAppConfig::setResolution(double width, double height) {
    std::lock_guard lock(shared().mutex);
    shared().values.resolution = {width, height};
}

std::string QANAppConfig::resolutionString() {
    const Resolution size = resolution();
    if (size.width <= 0 || size.height <= 0) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%ldx%ld", static_cast<long>(std::lround(size.width)),
                  static_cast<long>(std::lround(size.height)));
    return text;
}

bool QANAppConfig::isBackgroundMode() { return read(&ProcessValues::backgroundMode); }

void QANAppConfig::setIsBackgroundMode(bool backgroundMode) {
    {
        std::lock_guard lock(shared().mutex);
        ProcessValues& v = shared().values;
        if (v.backgroundMode && !backgroundMode) v.switchedFromBackground = true;
        v.backgroundMode = backgroundMode;
    }
    STORE_LOG_INFO(kTag, "setIsBackgroundMode = %@", yesNo(backgroundMode));
    environment().publicStore->setBool(backgroundMode, std::string("is_background_mode"));
}

bool QANAppConfig::hasSwitchedFromBackground() {
    return read(&ProcessValues::switchedFromBackground);
}

void QANAppConfig::setHasSwitchedFromBackground(bool switched) {
    std::lock_guard lock(shared().mutex);
    shared().values.switchedFromBackground = switched;
}

bool QANAppConfig::isBackgroundModeLaunch() { return hasSwitchedFromBackground(); }

bool QANAppConfig::isUserVisibleInstallLaunch() {
    return read(&ProcessValues::userVisibleInstallLaunch);
}
