#include "StorvaneCore/QANInstalledAppListReporter.h"

#include <algorithm>

#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "StoreLog.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "StorvaneCore/TimeUtils.h"
#include "qan/lifecycle/notifications.h"
#include "qan/notify/notification_center.h"

namespace {

constexpr const char* kTag = "QANInstalledAppListReporter";

nlohmann::json appObject(const AppInfo& app) {
    nlohmann::json object = {
        {"pkgname", app.bundleId}, {"app_name", app.appName}, {"version_name", app.version}};
    if (app.gameType != 0) object["game_type"] = app.gameType;
    if (app.parentCateId != 0) object["parent_cate_id"] = app.parentCateId;
    return object;
}

}  // namespace

QANInstalledAppListReporter& QANInstalledAppListReporter::sharedInstance() {
    static QANInstalledAppListReporter reporter;
    return reporter;
}

QANInstalledAppListReporter::QANInstalledAppListReporter()
    : QANInstalledAppListReporter(Environment{}) {}

QANInstalledAppListReporter::QANInstalledAppListReporter(Environment environment)
    : env_(std::move(environment)) {
    if (!env_.report) env_.report = QANFacadeReportSink();
    if (!env_.switchOn) {
        env_.switchOn = [] {
            return QANMacLoderoConfig::sharedInstance().isSwitchOn(
                "installed_app_list_report_switch", true);
        };
    }
    if (!env_.remoteGenTime) {
        env_.remoteGenTime = [] {
            return QANMacLoderoConfig::sharedInstance()
                .stringValueWithKey("installed_app_list_report_gen_time", std::string())
                .value_or("");
        };
    }
    if (!env_.defaults) env_.defaults = &QANStoreDefaults::standard();
    if (!env_.monitor) env_.monitor = &QANDmgStateMonitor::sharedMonitor();
    if (!env_.generateGenTime) env_.generateGenTime = TimeUtils::getCurrentTimeFormat;
    if (!env_.now) env_.now = TimeUtils::unixTimeNow;
    lastCheckTime_ = env_.now();
    becameActive_ = qan::notify::NotificationCenter::defaultCenter().addObserver(
        qan::lifecycle::NSApplicationDidBecomeActiveNotification,
        [this](const qan::notify::Notification&) { onAppDidBecomeActive(); });
}

void QANInstalledAppListReporter::onAppDidBecomeActive() {
    reportQueue_.async([this] {
        const double now = env_.now();
        if (now - lastCheckTime_ < kRecheckSeconds) return;
        lastCheckTime_ = now;
        startReportIfNeeded();
    });
}

void QANInstalledAppListReporter::startReportIfNeeded() {
    reportQueue_.async([this] {
        if (isReporting_) {
            STORE_LOG_INFO(kTag, "正在上报中，忽略重复调用");
            return;
        }
        checkAndReport();
    });
}

void QANInstalledAppListReporter::checkAndReport() {
    if (!env_.switchOn()) {
        STORE_LOG_INFO(kTag, "采集开关已关闭，跳过上报");
        return;
    }
    if (!shouldReport()) {
        STORE_LOG_INFO(kTag, "无需上报（已上报过且配置未更新）");
        return;
    }
    if (!env_.monitor->isLoadCompleted()) {
        STORE_LOG_INFO(kTag, "应用列表扫描未完成，跳过本次上报（下次冷启重试）");
        return;
    }
    const std::vector<AppInfo> apps = env_.monitor->getInstalledApps();
    if (apps.empty()) {
        STORE_LOG_INFO(kTag, "已安装应用列表为空，跳过上报");
        return;
    }
    STORE_LOG_INFO(kTag, "开始上报已安装应用列表，共 %lu 个",
                   static_cast<unsigned long>(apps.size()));
    isReporting_ = true;
    reportApps(apps, generateGenTime());
}

bool QANInstalledAppListReporter::shouldReport() {
    const std::string stored = env_.defaults->stringForKey(kReportedGenTimeKey).value_or("");
    if (stored.empty()) {
        STORE_LOG_INFO(kTag, "首次安装，需要上报");
        return true;
    }
    const std::string remote = env_.remoteGenTime();
    // Both are "yyyyMMddHHmmss": text order is time order.
    if (!remote.empty() && remote > stored) {
        STORE_LOG_INFO(kTag, "远程配置 gen_time 更新: remote=%@ > local=%@，需要重新上报",
                       remote.c_str(), stored.c_str());
        return true;
    }
    return false;
}

std::string QANInstalledAppListReporter::generateGenTime() { return env_.generateGenTime(); }

void QANInstalledAppListReporter::reportApps(const std::vector<AppInfo>& apps,
                                             const std::string& genTime) {
    const long count = static_cast<long>(apps.size());
    const long batches =
        (count + static_cast<long>(kBatchSize) - 1) / static_cast<long>(kBatchSize);
    STORE_LOG_INFO(kTag, "分批上报：总数=%ld, 批数=%ld, 每批=%ld", count, batches,
                   static_cast<long>(kBatchSize));
    std::lock_guard lock(timersMutex_);
    batchTimers_.clear();
    for (long k = 0; k < batches; ++k) {
        const auto first = apps.begin() + k * static_cast<long>(kBatchSize);
        const auto last = apps.begin() + std::min(count, (k + 1) * static_cast<long>(kBatchSize));
        std::vector<AppInfo> batch(first, last);
        batchTimers_.push_back(qan::dispatch::Timer::oneShot(
            env_.batchSpacing * k, reportQueue_,
            [this, batch = std::move(batch), genTime, batches, count, k] {
                reportBatch(batch, genTime, batches, count, k + 1);
                if (k + 1 == batches) onReportCompleted(genTime);
            }));
    }
}

void QANInstalledAppListReporter::reportBatch(const std::vector<AppInfo>& batch,
                                              const std::string& genTime, long batchCount,
                                              long appCount, long currBatch) {
    nlohmann::json list = nlohmann::json::array();
    for (const AppInfo& app : batch) list.push_back(appObject(app));
    std::string text;
    try {
        text = list.dump();
    } catch (const std::exception&) {
        text = "[]";
    }
    env_.report("qan_mac_application_local_install",
                {{"installed_list", text},
                 {"generation_time", genTime},
                 {"batch_count", batchCount},
                 {"app_count", appCount},
                 {"curr_batch", currBatch}},
                false);
    STORE_LOG_INFO(kTag, "上报第 %ld/%ld 批, 本批 %lu 个app（总: %ld个）", currBatch, batchCount,
                   static_cast<unsigned long>(batch.size()), appCount);
}

void QANInstalledAppListReporter::onReportCompleted(const std::string& genTime) {
    env_.defaults->setString(genTime, kReportedGenTimeKey);
    isReporting_ = false;
    STORE_LOG_INFO(kTag, "全量上报完成，已记录 gen_time=%@", genTime.c_str());
}

void QANInstalledAppListReporter::flush() {
    reportQueue_.sync([] {});
}

bool QANInstalledAppListReporter::isReporting() {
    bool reporting = false;
    reportQueue_.sync([&] { reporting = isReporting_; });
    return reporting;
}
