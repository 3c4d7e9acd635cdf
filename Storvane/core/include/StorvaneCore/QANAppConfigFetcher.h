#pragma once
// Refreshes the backend's per-app configuration on a long timer while the store runs.
//
//   QANAppConfigFetcher::sharedInstance().startFetchForAppConfigInBackgroundTimer();
//
// The timer fires first after 3 hours, then every 12 hours, on its own serial queue
// "com.qan.updateCheckerQueue"; each fire runs one FetchAppConfigTask. A failed fetch is only
// logged and the timer goes on.

#include <memory>
#include <mutex>

#include "StorvaneEngine/FetchAppConfigTask.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/dispatch/timer.h"

class BackgroundAppConfigFetchTimer {
  public:
    static constexpr double kDefaultInterval = 43200;  // seconds
    static constexpr double kDefaultDelay = 10800;     // seconds before the first fire

    // The task environment is handed to each fetch task (empty: the running program's).
    BackgroundAppConfigFetchTimer();
    explicit BackgroundAppConfigFetchTimer(FetchAppConfigTask::Environment taskEnvironment);
    // Stops the timer and waits for a fetch that is being started right now.
    ~BackgroundAppConfigFetchTimer();
    BackgroundAppConfigFetchTimer(const BackgroundAppConfigFetchTimer&) = delete;
    BackgroundAppConfigFetchTimer& operator=(const BackgroundAppConfigFetchTimer&) = delete;

    // Replaces a running timer.
    void startFetchingAppConfig();
    void stopFetchingAppConfigs();
    // One fetch, now, on the caller's thread.
    void fetchAppConfig();

    double interval() const;
    void setInterval(double seconds);
    double delay() const;
    void setDelay(double seconds);
    bool hasTimer() const;
    qan::dispatch::SerialQueue& timerQueue() { return timerQueue_; }

  private:
    FetchAppConfigTask::Environment taskEnvironment_;
    mutable std::mutex mutex_;
    double interval_ = kDefaultInterval;
    double delay_ = kDefaultDelay;
    std::unique_ptr<qan::dispatch::Timer> timer_;
    qan::dispatch::SerialQueue timerQueue_{"com.qan.updateCheckerQueue"};
};

class QANAppConfigFetcher {
  public:
    static QANAppConfigFetcher& sharedInstance();
    static bool isRelease() { return true; }

    QANAppConfigFetcher();
    explicit QANAppConfigFetcher(FetchAppConfigTask::Environment taskEnvironment);

    void startFetchForAppConfigInBackgroundTimer();
    BackgroundAppConfigFetchTimer& timer() { return timer_; }

  private:
    BackgroundAppConfigFetchTimer timer_;
};
