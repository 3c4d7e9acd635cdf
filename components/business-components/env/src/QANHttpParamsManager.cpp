#include "KestromEnv/QANHttpParamsManager.h"

#include "KestromSysInfo/QANPeripheralInfoHelper.h"
#include "KestromSysInfo/QANSystemInfoHelper.h"
#include "KestromSysInfo/QANUserInfo.h"
#include "QANMacLog/QANMacLogC.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"

namespace {

constexpr const char* kTag = "QANHttpParamsManager";

int64_t mebibytes(uint64_t bytes) { return static_cast<int64_t>(bytes >> 20); }

std::string joinedWhenBoth(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return "";
    return first + "." + second;
}

}  // namespace

QANHttpParamsManager& QANHttpParamsManager::sharedInstance() {
    static QANHttpParamsManager* manager = new QANHttpParamsManager(Environment{});
    return *manager;
}

QANHttpParamsManager::QANHttpParamsManager(Environment environment)
    : env_(std::move(environment)),
      systemInfoHelper_(env_.systemInfoHelper ? *env_.systemInfoHelper
                                              : QANSystemInfoHelper::sharedInstance()),
      peripheralInfoHelper_(env_.peripheralInfoHelper ? *env_.peripheralInfoHelper
                                                      : QANPeripheralInfoHelper::sharedInstance()),
      publicTessel_(env_.publicTessel ? *env_.publicTessel : QANMacTessel::publicTessel()) {
    if (!env_.sentu36) env_.sentu36 = [] { return QANMacSentu::sharedInstance().getSentu36(); };
    if (!env_.getenv) env_.getenv = QANLocale::processEnvironment();
    cpuInfo_ = systemInfoHelper_.getCPUInfo();
    totalMemory_ = systemInfoHelper_.getMemoryInfo().total;
    totalDisk_ = systemInfoHelper_.getDiskInfo().total;
    systemVersion_ = systemInfoHelper_.getOSVersion();
    QANMacLogC_Logf(2, kTag, __FILE__, __func__, __LINE__, "QANHttpParamsManager 初始化完成");
}

std::string QANHttpParamsManager::storeText(const char* key) {
    return publicTessel_.getStringForKey(key).value_or("");
}

std::string QANHttpParamsManager::sentu36() { return env_.sentu36(); }

std::string QANHttpParamsManager::local() {
    auto languages = QANLocale::preferredLanguages(env_.getenv);
    return languages.empty() ? "en" : languages.front();
}

std::string QANHttpParamsManager::loginType() {
    auto info =
        QANUserInfo::getCurLoginInfo(env_.login ? *env_.login : QANMacLogin::sharedInstance());
    if (!info) return "";
    if (info->isNVLogin()) return "NV";
    if (info->isKCLogin()) return "KX";
    return "";
}

std::optional<std::string> QANHttpParamsManager::loginOpenid() {
    return QANUserInfo::openId(env_.login ? *env_.login : QANMacLogin::sharedInstance());
}

int64_t QANHttpParamsManager::physicalMemory() const { return mebibytes(totalMemory_); }

int64_t QANHttpParamsManager::freeMemorySize() {
    return mebibytes(systemInfoHelper_.getMemoryInfo().available);
}

int64_t QANHttpParamsManager::maxDiskSize() const { return mebibytes(totalDisk_); }

int64_t QANHttpParamsManager::freeDiskSize() {
    return mebibytes(systemInfoHelper_.getDiskInfo().free);
}

std::optional<std::string> QANHttpParamsManager::screenResolution() {
    auto screen = peripheralInfoHelper_.getCurrentAppScreenInfo();
    if (!screen) return std::nullopt;
    return screen->resolutionString();
}

std::string QANHttpParamsManager::deviceUuid() { return systemInfoHelper_.getHardwareUUID(); }

std::string QANHttpParamsManager::engineVersion() {
    return joinedWhenBoth(storeText("engine_version_name"), storeText("engine_build_no"));
}

std::string QANHttpParamsManager::vmsVersion() { return storeText("image_version"); }

std::string QANHttpParamsManager::mediaVersion() {
    return storeText("market_version") + "." + storeText("market_buil_no");
}

std::string QANHttpParamsManager::marketChannel() { return storeText("channel"); }

std::string QANHttpParamsManager::buildType() { return storeText("market_build_type"); }

std::string QANHttpParamsManager::installSource() { return storeText("install_source"); }

std::string QANHttpParamsManager::callType() { return storeText("market_start_type"); }

std::string QANHttpParamsManager::isForeground() {
    return storeText("is_background_mode") == "1" ? "0" : "1";
}

nlohmann::json QANHttpParamsManager::allParams() {
    QANHttpParams params;
    params.yEnginVersion = engineVersion();
    params.yVmsVersion = vmsVersion();
    params.yMarketVersion = mediaVersion();
    params.ySystemVersion = systemVersion();
    params.yCpuModel = cpuModel();
    params.ySentu36 = sentu36();
    params.yLocal = local();
    params.yLoginType = loginType();
    params.yLoginOpenid = loginOpenid();
    params.yMarketChannel = marketChannel();
    params.yBuildType = buildType();
    params.yScreenResolution = screenResolution();
    params.yIdfa = getIdfa();
    params.yInstallSource = installSource();
    params.yExpId = getExpId();
    params.yVia = getVia();
    params.yCallType = callType();
    params.yIsForeground = isForeground();
    params.yCaller = getCaller();
    params.yDeviceUuid = deviceUuid();
    params.yCpuCoreNumber = std::to_string(cpuCoreNumber());
    params.yPhysicalMemory = std::to_string(physicalMemory());
    params.yFreeMemorySize = std::to_string(freeMemorySize());
    params.yPackageType = std::to_string(getPackageType());
    params.yMaxDiskSize = std::to_string(maxDiskSize());
    params.yFreeDiskSize = std::to_string(freeDiskSize());
    QANMacLogC_Logf(2, kTag, __FILE__, __func__, __LINE__, "获取所有HTTP参数完成");
    nlohmann::json json = params.toJSON();
    std::lock_guard lock(cachedMutex_);
    cachedParams_ = std::move(params);
    return json;
}

std::optional<QANHttpParams> QANHttpParamsManager::cachedParams() {
    std::lock_guard lock(cachedMutex_);
    return cachedParams_;
}
