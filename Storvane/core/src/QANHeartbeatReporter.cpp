#include "StorvaneCore/QANHeartbeatReporter.h"

#include "StoreLog.h"
#include "qan/dispatch/main_loop.h"

namespace {

constexpr const char* kTag = "QANHeartbeatReporter";

}  // namespace

QANHeartbeatReporter& QANHeartbeatReporter::sharedInstance() {
    static QANHeartbeatReporter reporter;
    return reporter;
}

QANHeartbeatReporter::QANHeartbeatReporter() : QANHeartbeatReporter(Environment{}) {}

QANHeartbeatReporter::QANHeartbeatReporter(Environment environment) : env_(std::move(environment)) {
    if (!env_.report) env_.report = QANFacadeReportSink();
    if (!env_.sentu.current || !env_.sentu.fetch) env_.sentu = QANSentuSource::system();
    if (!env_.mainQueue) env_.mainQueue = &qan::dispatch::mainQueue();
}

QANHeartbeatReporter::~QANHeartbeatReporter() { stopHeartbeatReporting(); }

void QANHeartbeatReporter::setCustomParamsBlock(CustomParamsBlock block) {
    customParams_ = std::move(block);
}

void QANHeartbeatReporter::startHeartbeatReporting() {
    if (reporting_) {
        STORE_LOG_WARN(kTag, "心跳上报已启动，无需重复启动");
        return;
    }
    STORE_LOG_INFO(kTag, "开始心跳上报，间隔：%.0f秒",
                   std::chrono::duration<double>(env_.interval).count());
    reporting_ = true;
    reportHeartbeat();
    heartbeatTimer_ = qan::dispatch::Timer::repeating(env_.interval, *env_.mainQueue,
                                                      [this] { reportHeartbeat(); });
}

void QANHeartbeatReporter::stopHeartbeatReporting() {
    if (!reporting_) return;
    STORE_LOG_INFO(kTag, "停止心跳上报");
    reporting_ = false;
    heartbeatTimer_.reset();
}

void QANHeartbeatReporter::reportHeartbeat() {
    if (!reporting_) return;
    if (!env_.sentu.current().empty()) {
        doReportHeartbeat();
        return;
    }
    STORE_LOG_INFO(kTag, "sentu36 为空，等待 Sentu 就绪后再上报心跳");
    env_.sentu.fetch([this, alive = std::weak_ptr<char>(alive_)](const std::string& sentu36) {
        if (!alive.lock() || !reporting_) return;
        if (sentu36.empty()) STORE_LOG_INFO(kTag, "Sentu 拉取后 sentu36 仍为空，按兜底上报心跳");
        doReportHeartbeat();
    });
}

void QANHeartbeatReporter::doReportHeartbeat() {
    if (!reporting_) return;
    nlohmann::json params = nlohmann::json::object();
    if (customParams_) customParams_(params);
    STORE_LOG_INFO(kTag, "上报心跳数据， params = %@", params.dump().c_str());
    env_.report("heartbeat_market", params.empty() ? nlohmann::json() : params, false);
}
