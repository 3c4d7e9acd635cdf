#include "StorvaneCorvex/QANUpdateRetryCoordinator.h"

#include <chrono>

#include "QANMacUpdater/QANUpdater.h"
#include "StoreLog.h"
#include "StorvaneUpdates/QANIsRetriableNetworkError.h"
#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/timer.h"

namespace {

constexpr const char* kTag = "QANUpdateRetryCoordinator";

std::string described(const std::optional<QANError>& error) {
    return error ? describe(*error) : std::string("(null)");
}

QANUpdateRetryCoordinator::Cancel scheduleOnMainQueue(double seconds, std::function<void()> task) {
    std::shared_ptr<qan::dispatch::Timer> timer = qan::dispatch::Timer::oneShot(
        std::chrono::duration_cast<qan::dispatch::Duration>(std::chrono::duration<double>(seconds)),
        qan::dispatch::mainQueue(), std::move(task));
    // Dropping the handle destroys the timer, which cancels it too.
    return [timer] { timer->cancel(); };
}

}  // namespace

std::shared_ptr<QANUpdateRetryCoordinator> QANUpdateRetryCoordinator::create(
    std::string name, UpdaterProvider updaterProvider, Scheduler scheduler) {
    if (!scheduler) scheduler = scheduleOnMainQueue;
    return std::shared_ptr<QANUpdateRetryCoordinator>(new QANUpdateRetryCoordinator(
        std::move(name), std::move(updaterProvider), std::move(scheduler)));
}

QANUpdateRetryCoordinator::QANUpdateRetryCoordinator(std::string name, UpdaterProvider provider,
                                                     Scheduler scheduler)
    : name_(std::move(name)),
      updaterProvider_(std::move(provider)),
      scheduler_(std::move(scheduler)) {}

QANUpdateRetryCoordinator::~QANUpdateRetryCoordinator() {
    if (pendingRetry_) pendingRetry_();
}

bool QANUpdateRetryCoordinator::takeOverDownloadFailure(const std::optional<QANError>& error) {
    const std::string shown = described(error);
    if (!QANIsRetriableNetworkError(error)) {
        STORE_LOG_INFO(kTag, "[%@] 非网络类错误，不做自动重试。error:%@", name_.c_str(),
                       shown.c_str());
        reset();
        return false;
    }
    if (retryCount_ < maxRetryCount_) {
        pendingError_ = error;
        isRetrying_ = true;
        return true;
    }
    STORE_LOG_ERROR(kTag, "[%@] 自动重试%ld次后仍失败，交由上层处理。error:%@", name_.c_str(),
                    static_cast<long>(retryCount_), shown.c_str());
    reset();
    return false;
}

bool QANUpdateRetryCoordinator::scheduleRetryIfNeededForError(
    const std::optional<QANError>& error) {
    if (!isRetrying_) return false;
    if (!QANIsRetriableNetworkError(error)) {
        STORE_LOG_INFO(kTag, "[%@] 本轮以非网络类错误结束，终止重试。error:%@", name_.c_str(),
                       described(error).c_str());
        reset();
        return false;
    }
    if (isRetryScheduled_) {
        STORE_LOG_INFO(kTag, "[%@] 本次重试已调度，忽略重复调度", name_.c_str());
        return true;
    }
    isRetryScheduled_ = true;
    ++retryCount_;
    const double delay = delayForRetryCount(retryCount_);
    STORE_LOG_WARN(kTag, "[%@] 下载失败将在%.0f秒后重试，第%ld/%ld次，上次错误:%@", name_.c_str(),
                   delay, static_cast<long>(retryCount_), static_cast<long>(maxRetryCount_),
                   described(pendingError_).c_str());
    std::weak_ptr<QANUpdateRetryCoordinator> weak = weak_from_this();
    pendingRetry_ = scheduler_(delay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->pendingRetry_ = nullptr;
        self->performRetry();
    });
    return true;
}

double QANUpdateRetryCoordinator::delayForRetryCount(int64_t count) { return count == 1 ? 3 : 8; }

void QANUpdateRetryCoordinator::performRetry() {
    isRetryScheduled_ = false;
    std::shared_ptr<QANUpdater> updater = updaterProvider_ ? updaterProvider_() : nullptr;
    if (!updater) {
        STORE_LOG_ERROR(kTag, "[%@] 取不到 updater，无法重试", name_.c_str());
        abortWithPendingError();
        return;
    }
    STORE_LOG_INFO(kTag, "[%@] 发起第%ld次重试", name_.c_str(), static_cast<long>(retryCount_));
    updater->checkForFeedUpdatesInBackground();
}

bool QANUpdateRetryCoordinator::abortRetryIfNeeded() {
    if (!isRetrying_) return false;
    STORE_LOG_WARN(kTag, "[%@] 重试流程被中止，上抛失败。上次错误:%@", name_.c_str(),
                   described(pendingError_).c_str());
    abortWithPendingError();
    return true;
}

void QANUpdateRetryCoordinator::abortWithPendingError() {
    const std::optional<QANError> kept = pendingError_;
    reset();
    if (onRetryAborted_) onRetryAborted_(kept);
}

void QANUpdateRetryCoordinator::cancelPendingRetry() {
    if (!pendingRetry_) return;
    STORE_LOG_INFO(kTag, "[%@] 取消尚未执行的重试任务", name_.c_str());
    Cancel cancel = std::move(pendingRetry_);
    pendingRetry_ = nullptr;
    cancel();
}

void QANUpdateRetryCoordinator::reset() {
    cancelPendingRetry();
    isRetrying_ = false;
    isRetryScheduled_ = false;
    retryCount_ = 0;
    pendingError_.reset();
}
