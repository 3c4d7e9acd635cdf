#include "StorvaneCore/LaunchMonitor.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "KestromDiagnose/QANDiagnosticLog.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "StoreLog.h"
#include "StorvaneCore/LaunchEarlyTimeRecorder.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/TimeUtils.h"
#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/notifications.h"
#include "qan/notify/notification_center.h"

namespace {

constexpr const char* kTag = "LaunchMonitor";

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<LaunchMonitor>& sharedSlot() {
    static std::unique_ptr<LaunchMonitor> monitor;
    return monitor;
}

std::string numberText(const std::optional<double>& value) {
    if (!value) return "(null)";
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(*value));
    return text;
}

}  // namespace

LaunchMonitor& LaunchMonitor::sharedMonitor() {
    std::lock_guard lock(sharedMutex());
    if (!sharedSlot()) sharedSlot() = std::make_unique<LaunchMonitor>();
    return *sharedSlot();
}

void LaunchMonitor::resetSharedMonitor() {
    std::unique_ptr<LaunchMonitor> old;
    {
        std::lock_guard lock(sharedMutex());
        old.swap(sharedSlot());
    }
}

LaunchMonitor::LaunchMonitor() : LaunchMonitor(Environment{}) {}

LaunchMonitor::LaunchMonitor(Environment environment) : env_(std::move(environment)) {
    if (!env_.report) env_.report = QANFacadeReportSink();
    if (!env_.nowMs) env_.nowMs = [] { return std::trunc(TimeUtils::absoluteTimeNow() * 1000); };
    if (!env_.processStartMs)
        env_.processStartMs = LaunchEarlyTimeRecorder::processStartTimeInMilliseconds;
    if (!env_.classLoadMs) env_.classLoadMs = LaunchEarlyTimeRecorder::objCLoadTimeInMilliseconds;
    if (!env_.uploadSwitchOn) {
        env_.uploadSwitchOn = [] {
            return QANMacLoderoConfig::sharedInstance().isSwitchOn(
                "key_upload_launch_falloff_log_v2", false);
        };
    }
    if (!env_.uploadTodayLog) {
        env_.uploadTodayLog = [](const std::string& summary) {
            QANDiagnosticLog::sharedInstance().uploadTodayLogWithSummary(summary, nullptr);
        };
    }
    if (!env_.mainQueue) env_.mainQueue = &qan::dispatch::mainQueue();
    willTerminate_ = qan::notify::NotificationCenter::defaultCenter().addObserver(
        qan::lifecycle::NSApplicationWillTerminateNotification,
        [this](const qan::notify::Notification&) {
            STORE_LOG_INFO(kTag, "app will terminate");
            stopMonitoringWithReason("terminate");
        });
}

LaunchMonitor::~LaunchMonitor() {
    willTerminate_.reset();
    renderTimeoutTimer_.reset();
}

std::string LaunchMonitor::stageName(int stage) {
    switch (stage) {
        case kProcessStart:
            return "进程启动";
        case kClassesLoaded:
            return "程序库加载完成";
        case kWillFinishLaunching:
            return "将要启动";
        case kStartLaunching:
            return "开始启动";
        case kStartLoadHome:
            return "开始加载首页";
        case kDidFinishLaunching:
            return "启动完成";
        case kMainWindowWillDraw:
            return "主窗口开始渲染";
        case kHomeViewDidRender:
            return "首页内容开始渲染";
        default:
            return "未知阶段";
    }
}

void LaunchMonitor::startMonitoring() {
    const double processStart = env_.processStartMs();
    const double classLoad = env_.classLoadMs();
    if (processStart > 0) {
        renderTimeoutTimer_.reset();
        reachedRender_ = false;
        reportedFalloff_ = false;
        stageStartTimes_.clear();
        stageDurations_.clear();
        launchStartTime_ = processStart;
        stageStartTimes_[kProcessStart] = processStart;
        stageDurations_[kProcessStart] = 0;
        const double loaded = classLoad > 0 ? classLoad : processStart;
        stageStartTimes_[kClassesLoaded] = loaded;
        stageDurations_[kClassesLoaded] = loaded - processStart;
        lastStageTime_ = loaded;
        lastStageKey_ = kClassesLoaded;
    }
    monitoring_ = processStart > 0;
}

void LaunchMonitor::markStage(int stage) {
    if (stage == kWillFinishLaunching) startMonitoring();
    if (!monitoring_) {
        STORE_LOG_WARN(kTag, "监控未启动，忽略阶段: %@", stageName(stage).c_str());
        return;
    }
    const double now = env_.nowMs();
    const double previous = lastStageTime_ != 0 ? lastStageTime_ : launchStartTime_;
    if (lastStageKey_ != -1) {
        stageDurations_[stage] = now - previous;
        if (stage > kWillFinishLaunching) {
            STORE_LOG_INFO(kTag, "打点阶段: %@, 总耗时: %.2f ms", stageName(stage).c_str(),
                           now - launchStartTime_);
        }
    }
    stageStartTimes_[stage] = now;
    lastStageTime_ = now;
    lastStageKey_ = stage;
    if (stage == kHomeViewDidRender) {
        reachedRender_ = true;
        stopMonitoringWithReason("normal");
    } else if (stage == kMainWindowWillDraw) {
        startRenderTimeoutIfNeeded(env_.renderTimeout);
    }
}

void LaunchMonitor::startRenderTimeoutIfNeeded(std::chrono::milliseconds timeout) {
    if (timeout.count() <= 0 || renderTimeoutTimer_) return;
    // Owned here, so it never fires for a monitor that has gone.
    renderTimeoutTimer_ = qan::dispatch::Timer::oneShot(
        timeout, *env_.mainQueue, [this] { stopMonitoringWithReason("timeout"); });
}

void LaunchMonitor::flushOngoingStage() {
    if (lastStageKey_ == -1) return;
    stageDurations_[lastStageKey_] = env_.nowMs() - lastStageTime_;
}

void LaunchMonitor::resetMeasurement() {
    monitoring_ = false;
    lastStageTime_ = 0;
    lastStageKey_ = -1;
    reachedRender_ = false;
    reportedFalloff_ = true;
    renderTimeoutTimer_.reset();
}

void LaunchMonitor::stopMonitoringWithReason(const std::optional<std::string>& reason) {
    if (!monitoring_) {
        STORE_LOG_WARN(kTag, "监控未开始或已停止，忽略 stopMonitoring");
        return;
    }
    const bool background = QANAppConfig::isBackgroundMode();
    if (background) {
        STORE_LOG_WARN(kTag, "App后台模式，忽略 stopMonitoring");
        return;
    }
    renderTimeoutTimer_.reset();
    const int lastStage = lastStageKey_;
    if (!reachedRender_) flushOngoingStage();
    printLaunchReport();
    const bool falloff = !reachedRender_ && !reportedFalloff_;
    const std::optional<std::string> falloffReason =
        falloff ? std::optional<std::string>(reason.value_or("stop")) : std::nullopt;
    LaunchTimingReportParams params = reportWithFalloff(
        falloff, lastStage == -1 ? std::nullopt : std::optional<int>(lastStage), falloffReason);
    resetMeasurement();
    STORE_LOG_INFO(kTag, "启动流程监控已停止，原因: %@，是否后台模式: %@",
                   reason.value_or("(null)").c_str(), background ? "YES" : "NO");
    uploadLaunchLogIfNeededWithReportParams(params, reason);
}

void LaunchMonitor::cancelMonitoring() {
    if (!monitoring_) {
        STORE_LOG_WARN(kTag, "监控未开始，忽略 cancelMonitoring");
        return;
    }
    resetMeasurement();
    stageStartTimes_.clear();
    stageDurations_.clear();
    STORE_LOG_INFO(kTag, "启动流程监控已取消（不上报数据）");
}

double LaunchMonitor::getStageDuration(int stage) const {
    auto found = stageDurations_.find(stage);
    return found == stageDurations_.end() ? -1 : found->second;
}

double LaunchMonitor::getTotalDuration() const {
    return launchStartTime_ == 0 ? 0 : env_.nowMs() - launchStartTime_;
}

std::map<std::string, double> LaunchMonitor::getAllStageDurations() const {
    std::map<std::string, double> all;
    for (const auto& [stage, duration] : stageDurations_) all[stageName(stage)] = duration;
    return all;
}

void LaunchMonitor::printLaunchReport() const {
    double sum = 0;
    for (const auto& [stage, duration] : stageDurations_) sum += duration;
    STORE_LOG_INFO(kTag, "========== 启动耗时报告 ==========");
    STORE_LOG_INFO(kTag, "总耗时: %.2f ms (%.2f 秒)", sum, sum / 1000);
    STORE_LOG_INFO(kTag, "-----------------------------------");
    for (const auto& [stage, duration] : stageDurations_) {
        STORE_LOG_INFO(kTag, "  %@: %.2f ms (%.1f%%)", stageName(stage).c_str(), duration,
                       sum == 0 ? 0.0 : duration / sum * 100);
    }
    STORE_LOG_INFO(kTag, "===================================");
}

LaunchTimingReportParams LaunchMonitor::reportWithFalloff(
    bool falloff, std::optional<int> lastStage, const std::optional<std::string>& reason) {
    auto start = [this](int stage) -> std::optional<double> {
        auto found = stageStartTimes_.find(stage);
        if (found == stageStartTimes_.end()) return std::nullopt;
        return found->second;
    };
    LaunchTimingReportParams p;
    p.launchReportVersion = "1";
    p.totalDurationMs = getTotalDuration();
    p.objcProcessStartDurationMs = getStageDuration(kProcessStart);
    p.objcDidLoadDurationMs = getStageDuration(kClassesLoaded);
    p.willFinishDurationMs = getStageDuration(kWillFinishLaunching);
    p.startLaunchingDurationMs = getStageDuration(kStartLaunching);
    p.startLoadHomeDurationMs = getStageDuration(kStartLoadHome);
    p.didFinishDurationMs = getStageDuration(kDidFinishLaunching);
    p.mainWindowWillDrawDurationMs = getStageDuration(kMainWindowWillDraw);
    p.homeViewDidRenderDurationMs = getStageDuration(kHomeViewDidRender);
    p.processStartMs = launchStartTime_;
    p.objcDidLoadStartMs = start(kClassesLoaded);
    p.willFinishStartMs = start(kWillFinishLaunching);
    p.startLaunchingStartMs = start(kStartLaunching);
    p.startLoadHomeStartMs = start(kStartLoadHome);
    p.didFinishStartMs = start(kDidFinishLaunching);
    p.mainWindowWillDrawStartMs = start(kMainWindowWillDraw);
    p.homeViewDidRenderStartMs = start(kHomeViewDidRender);
    p.isFirstLaunch = QANAppConfig::isFirstLaunch();
    p.isFirstLaunchOfCurrentVersion = QANAppConfig::isFirstLaunchOfCurrentVersion();
    p.isBackgroundModeLaunch = QANAppConfig::isBackgroundModeLaunch();
    if (*p.isBackgroundModeLaunch) {
        p.totalDurationMsBackgroundMode = *p.totalDurationMs - *p.startLoadHomeDurationMs;
    }
    p.falloff = falloff ? 1 : 0;
    if (falloff && lastStage) {
        p.lastStage = stageName(*lastStage);
        if (auto found = stageDurations_.find(*lastStage); found != stageDurations_.end()) {
            p.lastStageDurationMs = found->second;
        }
    }
    if (falloff && reason) p.falloffReason = reason;
    STORE_LOG_INFO(kTag, "Report: %@", p.toJSONString().c_str());
    env_.report("launch_timing", p.toJSON(), false);
    return p;
}

void LaunchMonitor::uploadLaunchLogIfNeededWithReportParams(
    const LaunchTimingReportParams& params, const std::optional<std::string>& reason) {
    const bool background = params.isBackgroundModeLaunch.value_or(false);
    const double total = std::trunc(background ? params.totalDurationMsBackgroundMode.value_or(0)
                                               : params.totalDurationMs.value_or(0));
    const bool falloff = params.falloff.value_or(0) == 1;
    if (!(falloff || total > kSlowLaunchMs) || !env_.uploadSwitchOn()) return;
    const std::string summary = "launch_falloff_" + reason.value_or("unknown") + "_" +
                                numberText(params.totalDurationMs) + "_" +
                                numberText(params.totalDurationMsBackgroundMode);
    env_.uploadTodayLog(summary);
}
