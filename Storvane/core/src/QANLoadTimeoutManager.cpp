#include "StorvaneCore/QANLoadTimeoutManager.h"

#include <chrono>

#include "StoreLog.h"
#include "qan/dispatch/main_loop.h"

namespace {

constexpr const char* kTag = "QANLoadTimeoutManager";

}  // namespace

QANLoadTimeoutManager::QANLoadTimeoutManager()
    : QANLoadTimeoutManager(kDefaultTimeout, {}, nullptr) {}

QANLoadTimeoutManager::QANLoadTimeoutManager(double timeoutInterval, std::weak_ptr<void> sender,
                                             TimeoutCallback callback, qan::dispatch::Queue* queue)
    : timeoutInterval_(timeoutInterval),
      sender_(std::move(sender)),
      callback_(std::move(callback)),
      queue_(queue ? queue : &qan::dispatch::mainQueue()) {}

QANLoadTimeoutManager::~QANLoadTimeoutManager() { timer_.reset(); }

void QANLoadTimeoutManager::start() {
    timer_.reset();
    const auto delay = std::chrono::duration_cast<qan::dispatch::Duration>(
        std::chrono::duration<double>(timeoutInterval_));
    // The timer is owned here and cancelled before the manager goes, so `this` outlives it.
    timer_ = qan::dispatch::Timer::oneShot(delay, *queue_, [this] {
        STORE_LOG_WARN(kTag, "加载超时 (%.1f秒)", timeoutInterval_);
        handleTimeout();
    });
    running_ = true;
    STORE_LOG_INFO(kTag, "开始超时计时 (%.1f秒)", timeoutInterval_);
}

void QANLoadTimeoutManager::cancel() {
    if (!timer_) return;
    timer_.reset();
    running_ = false;
    STORE_LOG_INFO(kTag, "取消超时计时");
}

void QANLoadTimeoutManager::fireTimeout() {
    cancel();
    handleTimeout();
}

void QANLoadTimeoutManager::handleTimeout() {
    running_ = false;
    // Dropping the timer from inside its own callback does not wait for it.
    timer_.reset();
    if (callback_) callback_(sender_.lock());
}
