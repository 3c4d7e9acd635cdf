#pragma once
// Retries one target's failed update download a few times before the failure is reported.
//
//   auto coordinator = QANUpdateRetryCoordinator::create(
//       "EngineUpgradeDelegate", [] { return
//       QANMacUpdateManager::sharedInstance().getEngineUpdater(); });
//   coordinator->setOnRetryAborted([](const std::optional<QANError>& error) { notifyFailed(error);
//   }); if (coordinator->takeOverDownloadFailure(error)) return;          // adopted: no failure
//   yet if (coordinator->scheduleRetryIfNeededForError(cycleError)) return;  // a retry is pending
//
// States: idle; adopted (a retriable download failure was taken over); scheduled (a retry
// waits for its delay: 3 s before the first, 8 s before every later one); running (the new
// update cycle is under way, still adopted). With the default budget of two, one failure leads
// to at most two automatic retries. The retry asks the provider for the updater when it
// starts, so an updater replaced meanwhile is the one that retries.
//
// Main thread only: the delegates call it there, and the scheduled retry runs there. A
// scheduled retry holds the coordinator weakly; destroying the coordinator cancels it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qan/error/qan_error.h"

class QANUpdater;

class QANUpdateRetryCoordinator : public std::enable_shared_from_this<QANUpdateRetryCoordinator> {
  public:
    using UpdaterProvider = std::function<std::shared_ptr<QANUpdater>()>;
    using AbortHandler = std::function<void(const std::optional<QANError>& error)>;
    // Cancels a scheduled task: after it returns the task does not start.
    using Cancel = std::function<void()>;
    // Runs `task` on the main queue after `seconds`.
    using Scheduler = std::function<Cancel(double seconds, std::function<void()> task)>;

    static constexpr int64_t kDefaultMaxRetryCount = 2;

    // An empty scheduler uses a timer on the main queue.
    static std::shared_ptr<QANUpdateRetryCoordinator> create(std::string name,
                                                             UpdaterProvider updaterProvider,
                                                             Scheduler scheduler = {});
    ~QANUpdateRetryCoordinator();
    QANUpdateRetryCoordinator(const QANUpdateRetryCoordinator&) = delete;
    QANUpdateRetryCoordinator& operator=(const QANUpdateRetryCoordinator&) = delete;

    // True when the failure is adopted for a retry (retriable, budget left).
    bool takeOverDownloadFailure(const std::optional<QANError>& error);
    // At the end of a failed cycle: true while the failure stays with the coordinator (a
    // retry is scheduled or already was).
    bool scheduleRetryIfNeededForError(const std::optional<QANError>& error);
    // Gives up an adopted failure: true when one was under way (the abort handler has run).
    bool abortRetryIfNeeded();
    void reset();
    void cancelPendingRetry();
    void performRetry();
    // 3 seconds before the first retry, 8 before any other.
    static double delayForRetryCount(int64_t count);

    void setOnRetryAborted(AbortHandler handler) { onRetryAborted_ = std::move(handler); }
    const std::string& name() const { return name_; }
    bool isRetrying() const { return isRetrying_; }
    bool isRetryScheduled() const { return isRetryScheduled_; }
    bool hasPendingRetry() const { return static_cast<bool>(pendingRetry_); }
    int64_t retryCount() const { return retryCount_; }
    int64_t maxRetryCount() const { return maxRetryCount_; }
    void setMaxRetryCount(int64_t count) { maxRetryCount_ = count; }
    const std::optional<QANError>& pendingError() const { return pendingError_; }

  private:
    QANUpdateRetryCoordinator(std::string name, UpdaterProvider provider, Scheduler scheduler);
    // Resets and hands the kept error to the abort handler.
    void abortWithPendingError();

    bool isRetrying_ = false;
    int64_t maxRetryCount_ = kDefaultMaxRetryCount;
    int64_t retryCount_ = 0;
    std::optional<QANError> pendingError_;
    AbortHandler onRetryAborted_;
    const std::string name_;
    const UpdaterProvider updaterProvider_;
    const Scheduler scheduler_;
    bool isRetryScheduled_ = false;
    Cancel pendingRetry_;
};
