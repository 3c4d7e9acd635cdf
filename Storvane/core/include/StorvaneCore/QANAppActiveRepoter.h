#pragma once
// "show_market" when the store window becomes the key window, and "market_exit_event" with the
// time spent when it stops being the key window or closes.
//
//   auto active = std::make_unique<QANAppActiveRepoter>();
//   active->startActiveReport();       // the first time the window becomes key
//   active->pauseActiveReport();       // it resigns key: the exit event with the stay
//   active->continueActiveReport();    // key again: a new active event
//   active->stopActiveReport();        // the window closes
//
// An active event waits for the device id at most 5 seconds; the id's answer and the time-out
// together send exactly one. Times are milliseconds since 2001-01-01. Main queue only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "StorvaneCore/QANSentuSource.h"
#include "StorvaneCore/QANStoreReportSink.h"
#include "qan/dispatch/timer.h"

namespace qan::dispatch {
class Queue;
}

class QANAppActiveRepoter {
  public:
    static constexpr std::chrono::seconds kSentuWait{5};

    // Every empty member takes the running program's.
    struct Environment {
        QANStoreReportSink report;
        QANSentuSource sentu;
        qan::dispatch::Queue* mainQueue = nullptr;
        std::chrono::milliseconds sentuWait = kSentuWait;
        std::function<double()> absoluteNow;  // seconds since 2001
        // The report base parameters builder's decisions.
        std::function<bool()> shouldTreatAsPlainWarmStart;
        std::function<std::string()> refreshReportSession;
    };

    QANAppActiveRepoter();
    explicit QANAppActiveRepoter(Environment environment);
    QANAppActiveRepoter(const QANAppActiveRepoter&) = delete;
    QANAppActiveRepoter& operator=(const QANAppActiveRepoter&) = delete;

    void startActiveReport();
    void pauseActiveReport();
    void continueActiveReport();
    void stopActiveReport();

    void reportActiveEvent();
    void reportExitEvent();
    void didFetchSentu();
    // Milliseconds since the active period began; 0 when none (or negative).
    int64_t durationOfStay();

    bool isReporting() const { return reporting_; }
    bool waitForSentu() const { return waitForSentu_; }
    int64_t startTimeInMilliseconds() const { return startTimeInMilliseconds_; }

  private:
    int64_t nowMilliseconds() const;

    Environment env_;
    bool reporting_ = false;
    bool waitForSentu_ = false;
    int64_t startTimeInMilliseconds_ = 0;
    std::unique_ptr<qan::dispatch::Timer> sentuTimeout_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
