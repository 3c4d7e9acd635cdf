#include "StorvaneShell/StoreLaunchFlags.h"

#include <cmath>

#include <QTimer>
#include <nlohmann/json.hpp>

#include "QANMacCrell/QANMacCrell.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacTessel/QANMacTessel.h"
#include "StoreLog.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneCore/TimeUtils.h"
#include "qan/notify/distributed_notification_center.h"

namespace {

constexpr const char* kTag = "AppDelegate";

}  // namespace

StoreLaunchFlags::StoreLaunchFlags() : StoreLaunchFlags(Environment{}) {}

StoreLaunchFlags::StoreLaunchFlags(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    if (!env_.stableRunSeconds) {
        env_.stableRunSeconds = [] {
            return QANMacLoderoConfig::sharedInstance().intValueWithKey(
                "key_delay_restore_flag_time", kDefaultStableRunSeconds);
        };
    }
    if (!env_.domainProbeEnabled) {
        env_.domainProbeEnabled = [] {
            return QANMacLoderoConfig::sharedInstance().isSwitchOn("key_domain_probe_enabled",
                                                                   true);
        };
    }
    if (!env_.uploadCrashLog) {
        env_.uploadCrashLog = [](double time) {
            QANMacCrell::sharedInstance().uploadLogWithCrashTime(time);
        };
    }
    if (!env_.bundlePath) {
        env_.bundlePath = [] { return QANMainBundle::main().bundlePath().string(); };
    }
    if (!env_.bundleVersion) env_.bundleVersion = [] { return QANAppConfig::bundleVersion(); };
    if (!env_.now) env_.now = [] { return TimeUtils::unixTimeNow(); };
    if (!env_.post) {
        env_.post = [](const std::string& name, const std::string& userInfo) {
            std::string error;
            if (!qan::notify::DistributedNotificationCenter::defaultCenter().post(name, userInfo,
                                                                                  &error)) {
                STORE_LOG_WARN(kTag, "分布式通知发送失败 %@: %@", name.c_str(), error.c_str());
            }
        };
    }
}

StoreLaunchFlags::~StoreLaunchFlags() = default;

QANMacTessel& StoreLaunchFlags::store() {
    return env_.publicStore ? *env_.publicStore : QANMacTessel::publicTessel();
}

void StoreLaunchFlags::clearLaunchFlag(QANMacTessel& store) {
    store.setBool(false, kLaunchFlagKey);
    store.setInt32(0, kCrashCountKey);
}

void StoreLaunchFlags::recordLaunchFlag() {
    if (store().getBoolForKey(kCrashPendingKey, false)) {
        const double crashTime = store().getDoubleForKey(kCrashTimeKey, 0);
        STORE_LOG_INFO(kTag, "[Crash] 检测到上次 Crash 遗留标志位，crashTime: %f，开始补传日志",
                       crashTime);
        store().setBool(false, kCrashPendingKey);
        store().setDouble(0, kCrashTimeKey);
        env_.uploadCrashLog(crashTime > 0 ? crashTime : env_.now());
    }
    store().setBool(true, kLaunchFlagKey);

    const int64_t delay = env_.stableRunSeconds();
    STORE_LOG_INFO(kTag, "recordLaunchFlag delay time:%ld", static_cast<long>(delay));
    if (!stableRunTimer_) {
        stableRunTimer_ = new QTimer(this);
        stableRunTimer_->setSingleShot(true);
        connect(stableRunTimer_, &QTimer::timeout, this, [this] { clearLaunchFlag(store()); });
    }
    stableRunTimer_->start(std::chrono::seconds(std::max<int64_t>(delay, 0)));

    if (std::optional<std::string> version = env_.bundleVersion()) {
        store().setString(*version, kBundleVersionKey);
    } else {
        store().removeValueForKey(kBundleVersionKey);
    }
    const std::string path = env_.bundlePath();
    if (!path.empty()) {
        store().setString(path, kBundlePathKey);
        env_.post(kBundlePathNotification,
                  nlohmann::json{{"bundlePath", path}}.dump(
                      -1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    const bool probe = env_.domainProbeEnabled();
    store().setBool(probe, kDomainProbeKey);
    STORE_LOG_INFO(kTag, "[DomainProbe] 同步开关到 Tessel: %@", probe ? "开启" : "关闭");
}

void StoreLaunchFlags::handleAppWillCrashNotification() {
    const double crashTime = std::floor(env_.now());
    STORE_LOG_INFO(kTag,
                   "[Crash] 收到 Crash 通知，写入 crashLogPendingUpload 标志位，crashTime: %f",
                   crashTime);
    store().setBool(true, kCrashPendingKey);
    store().setDouble(crashTime, kCrashTimeKey);
}
