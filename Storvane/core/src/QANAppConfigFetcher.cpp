#include "StorvaneCore/QANAppConfigFetcher.h"

#include <chrono>

#include "StoreLog.h"

namespace {

constexpr const char* kTag = "QANAppConfigFetcher";

qan::dispatch::Duration seconds(double value) {
    return std::chrono::duration_cast<qan::dispatch::Duration>(
        std::chrono::duration<double>(value));
}

}  // namespace

BackgroundAppConfigFetchTimer::BackgroundAppConfigFetchTimer()
    : BackgroundAppConfigFetchTimer(FetchAppConfigTask::Environment{}) {}

BackgroundAppConfigFetchTimer::BackgroundAppConfigFetchTimer(
    FetchAppConfigTask::Environment taskEnvironment)
    : taskEnvironment_(std::move(taskEnvironment)) {}

BackgroundAppConfigFetchTimer::~BackgroundAppConfigFetchTimer() { stopFetchingAppConfigs(); }

void BackgroundAppConfigFetchTimer::startFetchingAppConfig() {
    stopFetchingAppConfigs();
    std::lock_guard lock(mutex_);
    STORE_LOG_INFO(kTag, "启动后台定时应用配置拉取器。启动延时：%f 定时器启动间隔:%f", delay_,
                   interval_);
    // The timer is owned here and cancelled (waiting for a running fire) before this object
    // goes, so the callback never outlives it.
    timer_ = std::make_unique<qan::dispatch::Timer>(
        timerQueue_, seconds(delay_), seconds(interval_), [this] { fetchAppConfig(); });
    timer_->start();
}

void BackgroundAppConfigFetchTimer::stopFetchingAppConfigs() {
    std::unique_ptr<qan::dispatch::Timer> stopped;
    {
        std::lock_guard lock(mutex_);
        stopped = std::move(timer_);
    }
    stopped.reset();
}

void BackgroundAppConfigFetchTimer::fetchAppConfig() {
    FetchAppConfigTask task(FetchAppConfigTask::generateId(), taskEnvironment_);
    task.executeTaskWithCompletion([](bool success, const std::optional<std::string>& error) {
        STORE_LOG_INFO(kTag, "后台定时应用配置拉取完成，结果：%d 错误信息:%@", success ? 1 : 0,
                       error ? error->c_str() : "无");
    });
}

double BackgroundAppConfigFetchTimer::interval() const {
    std::lock_guard lock(mutex_);
    return interval_;
}

void BackgroundAppConfigFetchTimer::setInterval(double seconds) {
    std::lock_guard lock(mutex_);
    interval_ = seconds;
}

double BackgroundAppConfigFetchTimer::delay() const {
    std::lock_guard lock(mutex_);
    return delay_;
}

void BackgroundAppConfigFetchTimer::setDelay(double seconds) {
    std::lock_guard lock(mutex_);
    delay_ = seconds;
}

bool BackgroundAppConfigFetchTimer::hasTimer() const {
    std::lock_guard lock(mutex_);
    return timer_ != nullptr;
}

QANAppConfigFetcher& QANAppConfigFetcher::sharedInstance() {
    static QANAppConfigFetcher fetcher;
    return fetcher;
}

QANAppConfigFetcher::QANAppConfigFetcher()
    : QANAppConfigFetcher(FetchAppConfigTask::Environment{}) {}

QANAppConfigFetcher::QANAppConfigFetcher(FetchAppConfigTask::Environment taskEnvironment)
    : timer_(std::move(taskEnvironment)) {}

void QANAppConfigFetcher::startFetchForAppConfigInBackgroundTimer() {
    timer_.startFetchingAppConfig();
}
