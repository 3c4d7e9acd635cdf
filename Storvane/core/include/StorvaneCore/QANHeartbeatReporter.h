#pragma once
// A "heartbeat_market" event every 900 seconds while the store runs.
//
//   auto& heartbeat = QANHeartbeatReporter::sharedInstance();
//   heartbeat.setCustomParamsBlock([](nlohmann::json& params) { params.update(bandwidth()); });
//   heartbeat.startHeartbeatReporting();      // one at once, then every 900 s
//
// A heartbeat waits for one fetch of the device id when there is none yet, and is sent
// without it after that. Runs on the main queue (timer and device-id answers); start and stop
// are called there.

#include <chrono>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "StorvaneCore/QANSentuSource.h"
#include "StorvaneCore/QANStoreReportSink.h"
#include "qan/dispatch/timer.h"

namespace qan::dispatch {
class Queue;
}

class QANHeartbeatReporter {
  public:
    using CustomParamsBlock = std::function<void(nlohmann::json& params)>;
    static constexpr std::chrono::seconds kInterval{900};

    // Every empty member takes the running program's.
    struct Environment {
        QANStoreReportSink report;
        QANSentuSource sentu;
        qan::dispatch::Queue* mainQueue = nullptr;
        std::chrono::milliseconds interval = kInterval;
    };

    static QANHeartbeatReporter& sharedInstance();

    QANHeartbeatReporter();
    explicit QANHeartbeatReporter(Environment environment);
    ~QANHeartbeatReporter();
    QANHeartbeatReporter(const QANHeartbeatReporter&) = delete;
    QANHeartbeatReporter& operator=(const QANHeartbeatReporter&) = delete;

    void setCustomParamsBlock(CustomParamsBlock block);
    void startHeartbeatReporting();
    void stopHeartbeatReporting();
    void reportHeartbeat();
    void doReportHeartbeat();
    bool isReporting() const { return reporting_; }

  private:
    Environment env_;
    bool reporting_ = false;
    CustomParamsBlock customParams_;
    std::unique_ptr<qan::dispatch::Timer> heartbeatTimer_;
    // Answers that arrive after the reporter has gone see this expired.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
