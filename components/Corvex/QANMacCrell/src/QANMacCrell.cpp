#include "QANMacCrell/QANMacCrell.h"

#include <chrono>
#include <ctime>

#include "AttachLog.h"
#include "CrellLog.h"
#include "QANMacCrell/testing/CrellReset.h"
#include "QANMacTessel/QANMacTessel.h"
#include "crash/testing/CrellReset.h"
#include "crashreporter/CrellCrashMonitorPlugin.h"
#include "crashreporter/testing/MonitorsReset.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/notify/notification_center.h"

namespace {

constexpr double kLogsBeforeCrash = 7200;
constexpr double kLogsAfterCrash = 30;

std::mutex gChannelMutex;
std::optional<std::string> gLastChannel;

double now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string clockTime() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof(text), "%H:%M:%S", &local);
    return text;
}

}  // namespace

QANMacCrell& QANMacCrell::sharedInstance() {
    static QANMacCrell instance(Crell::sharedInstance());
    return instance;
}

QANMacCrell::QANMacCrell(Crell& crell)
    : crell_(crell),
      attachLog_(std::make_unique<crell_facade::AttachLog>()),
      logQueue_(std::make_unique<qan::dispatch::SerialQueue>("com.velmora.qanmac.crell.log")) {}

// The handler must not call into a facade that is gone (static destruction at exit included).
QANMacCrell::~QANMacCrell() {
    if (auto config = crell_.config(); config && config->delegate == this) {
        crell_.closeCrellMonitor();
    }
}

void QANMacCrell::setupWithAppId(const std::string& appId, const std::string& appKey,
                                 const std::string& deviceId, const std::string& userId,
                                 const std::string& channel, bool isRelease) {
    if (appId.empty() || appKey.empty()) {
        CRELL_LOG(QANMacLogLevelError, "[Crell] 初始化失败：AppId 或 AppKey 为空！");
        return;
    }
    if (deviceId.empty() || userId.empty()) {
        CRELL_LOG(QANMacLogLevelWarn, "[Crell] 建议 deviceId/userId 不为空，便于定位问题。");
    }
    {
        std::lock_guard lock(mutex_);
        appId_ = appId;
        appKey_ = appKey;
    }
    std::string bundleId = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    if (bundleId.empty()) {
        bundleId = CrellUnknownBundleIdentifier;
    }
    CrellConfig config(appId, appKey);
    config.buildConfig = isRelease ? 3 : 1;
    config.delegate = this;
    config.clientTag = deviceId;
    config.channel = !channel.empty()
                         ? channel
                         : QANMacTessel::publicTessel().getStringForKey("channel").value_or("");
    config.userIdentifier = userId;
    config.customizedBundleIdentifier = bundleId;
    CRELL_LOG(QANMacLogLevelInfo,
              "[Crell] setup with appId: %@, channel: %@, bundleId: %@, configChannel = %@",
              appId.c_str(), channel.c_str(), bundleId.c_str(), config.channel.c_str());
    crell_.startWithConfig(config);
    {
        std::lock_guard lock(mutex_);
        isInitialized_ = true;
    }
    updateUserIdentifier(userId);
    updateDeviceIdentifier(deviceId);
    handlePreviousCrashIfReady();
}

void QANMacCrell::disableCrashMonitor() {
    CRELL_LOG(QANMacLogLevelInfo, "[Crell] 关闭 crash 自动捕获");
    crell_.closeCrellMonitor();
}

void QANMacCrell::updateUserIdentifier(const std::string& userIdentifier) {
    if (!isInitialized()) {
        CRELL_LOG(QANMacLogLevelWarn, "[Crell] 未初始化，updateUserIdentifier 无效。");
        return;
    }
    CRELL_LOG(QANMacLogLevelInfo, "[Crell] update user id: %@", userIdentifier.c_str());
    crell_.updateUserIdentifier(userIdentifier);
}

void QANMacCrell::updateDeviceIdentifier(const std::string& deviceIdentifier) {
    if (!isInitialized()) {
        CRELL_LOG(QANMacLogLevelWarn, "[Crell] 未初始化，updateDeviceIdentifier 无效。");
        return;
    }
    CRELL_LOG(QANMacLogLevelInfo, "[Crell] update deviceIdentifier: %@", deviceIdentifier.c_str());
    crell_.updateClientTag(deviceIdentifier);
}

bool QANMacCrell::isInitialized() const {
    std::lock_guard lock(mutex_);
    return isInitialized_;
}

std::string QANMacCrell::appId() const {
    std::lock_guard lock(mutex_);
    return appId_;
}

std::string QANMacCrell::appKey() const {
    std::lock_guard lock(mutex_);
    return appKey_;
}

void QANMacCrell::reportExceptionWithCategory(uint32_t category,
                                              const std::optional<std::string>& name,
                                              const std::optional<std::string>& reason,
                                              const std::optional<nlohmann::json>& callStack,
                                              const std::optional<nlohmann::json>& extraInfo,
                                              bool terminateApp) {
    if (!sharedInstance().isInitialized()) {
        CRELL_LOG(QANMacLogLevelError, "[Crell] 未初始化，无法上报异常！");
        return;
    }
    CRELL_LOG(QANMacLogLevelInfo, "[Crell] report exception: %@, reason: %@",
              name ? name->c_str() : nullptr, reason ? reason->c_str() : nullptr);
    CrellCrashMonitorPlugin::reportExceptionWithCategory(category, name, reason, callStack,
                                                         extraInfo, terminateApp);
}

void QANMacCrell::reportUnhandledCrashWithName(
    const std::optional<std::string>& name, const std::optional<std::string>& reason,
    const std::optional<std::vector<std::string>>& callStack) {
    if (!sharedInstance().isInitialized()) {
        CRELL_LOG(QANMacLogLevelError, "[Crell] 未初始化，无法上报 UnhandledCrash！");
        return;
    }
    CRELL_LOG(QANMacLogLevelInfo, "[Crell] reportUnhandledCrash name: %@, reason: %@",
              name ? name->c_str() : nullptr, reason ? reason->c_str() : nullptr);
    CrellCrashMonitorPlugin::reportUnhandledCrash(0, name, reason,
                                                  callStack.value_or(std::vector<std::string>{}));
}

void QANMacCrell::setUserValue(const std::optional<std::string>& value,
                               const std::optional<std::string>& key) {
    CRELL_LOG(QANMacLogLevelInfo, "[Crell] setUserValue - Key: '%@', Value: '%@'",
              key ? key->c_str() : nullptr, value ? value->c_str() : nullptr);
    CrellCrashMonitorPlugin::setUserValue(value, key);
}

void QANMacCrell::updateChannel(const std::optional<std::string>& channel) {
    if (!channel) {
        return;
    }
    const char* shown = channel->empty() ? "(empty)" : channel->c_str();
    {
        std::lock_guard lock(gChannelMutex);
        if (gLastChannel == channel) {
            CRELL_LOG(QANMacLogLevelInfo, "[Crell] updateChannel skipped (same): %@", shown);
            return;
        }
        gLastChannel = channel;
    }
    CRELL_LOG(QANMacLogLevelInfo, "[Crell] updateChannel: %@", shown);
    CrellCrashMonitorPlugin::setUserValue(*channel, "qanChannel");
}

void QANMacCrell::addAttachLog(const std::string& text) {
    if (text.empty()) {
        return;
    }
    std::string line = clockTime() + " " + text + "\n";
    logQueue_->async([this, line = std::move(line)] { attachLog_->prependLine(line); });
}

void QANMacCrell::addAttachLogPair(const std::string& value, const std::string& key) {
    if (value.empty() || key.empty()) {
        return;
    }
    attachLog_->setPair(key, value);
}

std::string QANMacCrell::getAttachLog() const { return attachLog_->render(); }

void QANMacCrell::waitUntilAttachLogIsWritten() {
    logQueue_->sync([] {});
}

void QANMacCrell::uploadLog() { uploadLogWithCrashTime(now()); }

void QANMacCrell::uploadLogWithCrashTime(double crashTime) {
    QANMacServiceHooks hooks;
    {
        std::lock_guard lock(mutex_);
        hooks = hooks_;
    }
    if (!hooks.switchOn("upload_crash_log", false)) {
        CRELL_LOG(QANMacLogLevelInfo, "[Crell] Crash 日志上传开关关闭");
        return;
    }
    hooks.upload("Crash", "crash", crashTime - kLogsBeforeCrash, crashTime + kLogsAfterCrash,
                 [](bool success, const std::string& errMsg) {
                     CRELL_LOG(QANMacLogLevelInfo, "[Crell] upload log: %@ - errMsg:%@",
                               success ? "1" : "0", errMsg.c_str());
                 });
}

void QANMacCrell::crashWillBeReported(const CrellException&) noexcept {
    try {
        qan::notify::NotificationCenter::defaultCenter().post(QANMacAppWillCrashNotification);
    } catch (...) {
        // Out of memory while crashing: the report is still written.
    }
}

std::string_view QANMacCrell::attachmentForException(const CrellException&) noexcept {
    return attachLog_->crashTimeView();
}

void QANMacCrell::setServiceHooks(QANMacServiceHooks hooks) {
    {
        std::lock_guard lock(mutex_);
        hooks_ = std::move(hooks);
    }
    handlePreviousCrashIfReady();
}

void QANMacCrell::handlePreviousCrashIfReady() {
    {
        std::lock_guard lock(mutex_);
        if (previousCrashHandled_ || !isInitialized_ || !hooks_.uploadMainLogs) {
            return;
        }
        previousCrashHandled_ = true;
    }
    const std::optional<CrellCrashReport> report = crell_.previousCrashReport();
    if (!report) {
        return;
    }
    CRELL_LOG(QANMacLogLevelInfo,
              "[Crash] crashcallback deviceID: %@\n type: %@\n reason: %@\n stack: %@\n "
              "allStack: %@",
              report->clientTag.c_str(), report->name.c_str(), report->reason.c_str(),
              report->callStack.c_str(), report->callStack.c_str());
    uploadLogWithCrashTime(static_cast<double>(report->crashTime));
}

void qanmac_crell::testing::resetCrell() {
    QANMacCrell& facade = QANMacCrell::sharedInstance();
    facade.waitUntilAttachLogIsWritten();
    {
        std::lock_guard lock(facade.mutex_);
        facade.isInitialized_ = false;
        facade.appId_.clear();
        facade.appKey_.clear();
        facade.hooks_ = {};
        facade.previousCrashHandled_ = false;
    }
    {
        std::lock_guard lock(gChannelMutex);
        gLastChannel.reset();
    }
    crell::testing::resetCrell();
    facade.attachLog_ = std::make_unique<crell_facade::AttachLog>();
    crashreporter::testing::resetCrashMonitor();
    crashreporter::testing::resetLaunchMonitor();
}
