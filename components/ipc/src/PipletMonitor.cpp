#include "Piplet/PipletMonitor.h"

#include "Piplet/testing/MonitorReset.h"
#include "QANSocketClient/QANSocketClient.h"
#include "QANSocketClient/QANSocketEngine.h"
#include "qan/dispatch/main_loop.h"

namespace {

const char* connectionEventType(int event) {
    static const char* const kTypes[] = {"ipc_connect_start",     "ipc_connect_success",
                                         "ipc_connect_failed",    "ipc_reconnect_start",
                                         "ipc_reconnect_success", "ipc_reconnect_failed"};
    return event >= 0 && event < 6 ? kTypes[event] : "";
}

std::string text(const PipletMonitor::Value& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return std::to_string(std::get<int64_t>(value));
}

}  // namespace

PipletMonitor& PipletMonitor::sharedInstance() {
    static PipletMonitor* const monitor = new PipletMonitor();  // outlives late reports at exit
    return *monitor;
}

void PipletMonitor::setupWithClientName(const std::optional<std::string>& clientName,
                                        ReportBlock reportBlock) {
    if (!reportBlock) return;
    {
        std::lock_guard lock(mutex_);
        clientName_ = clientName.value_or("");
        reportBlock_ = std::move(reportBlock);
        isSetup_ = true;
    }
    getSharedQANSocketEngineInstance().setMonitorCallback(
        [this](QANSocketClient::MonitorEvent event, int code, const std::string& message) {
            reportConnectionEvent(static_cast<int>(event), code, message);
        });
}

void PipletMonitor::reportConnectionEvent(int event, int code, const std::string& message) const {
    std::string name;
    ReportBlock block;
    {
        std::lock_guard lock(mutex_);
        name = clientName_;
        block = reportBlock_;
    }
    if (!block) return;
    Params params{{"client_name", name}};
    if (code != 0 || !message.empty()) {
        params["error_code"] = static_cast<int64_t>(code);
        params["msg"] = message;
    }
    block(connectionEventType(event), params);
}

void PipletMonitor::reportInstallServerStart() {
    reportEventWithType("server_install_start", std::nullopt);
}

void PipletMonitor::reportInstallServerSuccess() {
    reportEventWithType("server_install_success", std::nullopt);
}

void PipletMonitor::reportInstallServerFailedWithErrorCode(
    int64_t code, const std::optional<std::string>& message) {
    reportEventWithType("server_install_failed",
                        Params{{"error_code", code}, {"msg", message.value_or("")}});
}

void PipletMonitor::reportStartServerWithNewTask(const Value& errorCode) {
    reportEventWithType("ipc_start_with_new_task", Params{{"error_code", errorCode}});
}

void PipletMonitor::reportEventWithType(const std::string& eventType,
                                        const std::optional<Params>& params) {
    std::string name;
    ReportBlock block;
    {
        std::lock_guard lock(mutex_);
        if (!isSetup_ || !reportBlock_) return;
        name = clientName_;
        block = reportBlock_;
    }
    Params all{{"client_name", name}};
    if (params)
        for (const auto& [key, value] : *params) all[key] = value;
    qan::dispatch::mainQueue().async(
        [block = std::move(block), eventType, all = std::move(all)] { block(eventType, all); });
}

std::string PipletMonitor::clientName() const {
    std::lock_guard lock(mutex_);
    return clientName_;
}

bool PipletMonitor::isSetup() const {
    std::lock_guard lock(mutex_);
    return isSetup_;
}

void PipletMonitorSetup(
    const std::string& clientName,
    std::function<void(const std::string& eventType, const std::map<std::string, std::string>&)>
        report) {
    if (!report) return;
    PipletMonitor::sharedInstance().setupWithClientName(
        clientName, [report = std::move(report)](const std::string& eventType,
                                                 const PipletMonitor::Params& params) {
            std::map<std::string, std::string> texts;
            for (const auto& [key, value] : params) texts[key] = text(value);
            report(eventType, texts);
        });
}

void piplet::testing::resetMonitor() {
    PipletMonitor& monitor = PipletMonitor::sharedInstance();
    std::lock_guard lock(monitor.mutex_);
    monitor.clientName_.clear();
    monitor.reportBlock_ = nullptr;
    monitor.isSetup_ = false;
}
