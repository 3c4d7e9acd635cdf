#include "KestromEnv/QANEnvInfoCollector.h"

#include "KestromEnv/QANEnvInfo.h"
#include "KestromEnv/QANSettingsImpl.h"
#include "KestromSysInfo/QANSystemInfoHelper.h"
#include "KestromSysInfo/QANUserInfo.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"

namespace {

constexpr uint64_t kGiB = 1073741824;
constexpr const char* kDeviceNameKey = "device_name";
constexpr const char* kPlaceholderDeviceName = "Mac";

}  // namespace

QANEnvInfoCollector& QANEnvInfoCollector::shared() {
    static QANEnvInfoCollector* collector = new QANEnvInfoCollector(Environment{});
    return *collector;
}

QANEnvInfoCollector::QANEnvInfoCollector(Environment environment) : env_(std::move(environment)) {
    if (!env_.sentu36) env_.sentu36 = [] { return QANMacSentu::sharedInstance().getSentu36(); };
    if (!env_.getenv) env_.getenv = QANLocale::processEnvironment();
}

QANSystemInfoHelper& QANEnvInfoCollector::systemInfo() {
    return env_.systemInfo ? *env_.systemInfo : QANSystemInfoHelper::sharedInstance();
}

QANMacTessel& QANEnvInfoCollector::publicStore() {
    return env_.publicStore ? *env_.publicStore : QANMacTessel::publicTessel();
}

QANSettingsImpl& QANEnvInfoCollector::settings() {
    return env_.settings ? *env_.settings : QANSettingsImpl::sharedInstance();
}

QANMacLogin& QANEnvInfoCollector::login() {
    return env_.login ? *env_.login : QANMacLogin::sharedInstance();
}

std::string QANEnvInfoCollector::storeText(const char* key) {
    return publicStore().getStringForKey(key).value_or("");
}

void QANEnvInfoCollector::initializeStaticInfoIfNeeded() {
    if (staticDone_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(mutex_);
    if (staticDone_.load(std::memory_order_relaxed)) return;
    QANSystemInfoHelper& helper = systemInfo();
    QANCPUInfo cpu = helper.getCPUInfo();
    static_.cpuVendor = cpu.brand;
    static_.cpuCoreNumber = cpu.coreCount;
    static_.cpuModel = cpu.cpuType + " " + std::to_string(cpu.coreCount) + " Core";
    static_.architecture = cpu.architecture;
    static_.systemVersion = helper.getOSVersion();
    static_.physicalMemoryGiB = static_cast<int64_t>(helper.getMemoryInfo().total / kGiB);
    static_.maxDiskSize = static_cast<int64_t>(helper.getDiskInfo().total);

    auto stored = publicStore().getStringForKey(kDeviceNameKey);
    if (!stored || stored->empty() || *stored == kPlaceholderDeviceName) {
        static_.deviceName = helper.getMacMarketingName();
        if (!static_.deviceName.empty() && static_.deviceName != kPlaceholderDeviceName) {
            publicStore().setString(static_.deviceName, kDeviceNameKey);
        }
    } else {
        static_.deviceName = *stored;
    }
    staticDone_.store(true, std::memory_order_release);
}

void QANEnvInfoCollector::initializeVersionInfoIfNeeded() {
    if (versionDone_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(mutex_);
    if (versionDone_.load(std::memory_order_relaxed)) return;
    versions_.mainVersion = storeText("market_version") + "." + storeText("market_buil_no");
    versions_.engineVersion = storeText("engine_version_name") + "." + storeText("engine_build_no");
    versions_.imageVersion = storeText("image_version");
    versions_.channel = storeText("channel");
    versionDone_.store(true, std::memory_order_release);
}

bool QANEnvInfoCollector::autoPreDownloadEnabled() {
    auto value = settings().globalValueForKey("autoDownloadReservedGamesKey");
    if (!value) return true;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    return true;
}

nlohmann::json QANEnvInfoCollector::getDefaultInfo() {
    initializeStaticInfoIfNeeded();
    initializeVersionInfoIfNeeded();
    QANEnvInfo info;
    info.pavlowVersion = versions_.engineVersion;
    info.architecture = static_.architecture;
    info.architectureMachine = static_.architecture;
    info.cpuCoreNumber = static_.cpuCoreNumber;
    info.cpuModel = static_.cpuModel;
    info.cpuVendor = static_.cpuVendor;
    std::string guid = env_.sentu36();
    info.guid = guid;
    info.imageVersion = versions_.imageVersion;
    info.isAutoPreDownload = autoPreDownloadEnabled() ? 1 : 0;
    auto languages = QANLocale::preferredLanguages(env_.getenv);
    info.locale = languages.empty() ? "en" : languages.front();
    info.loginOpenid = QANUserInfo::openId(login()).value_or("");
    info.loginType = QANUserInfo::loginType(login());
    info.mainVersion = versions_.mainVersion;
    info.maxDiskSize = static_.maxDiskSize;
    info.mediaChannel = versions_.channel;
    info.physicalMemory = static_.physicalMemoryGiB;
    info.sentu = guid;
    info.region = QANLocale::currentLocaleIdentifier(env_.getenv).value_or("CN");
    info.systemVersion = static_.systemVersion;
    info.physicalCpuCoreNumber = static_.cpuCoreNumber;
    info.deviceName = static_.deviceName;
    return info.toJSON();
}
