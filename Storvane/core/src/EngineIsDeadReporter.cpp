#include "StorvaneCore/EngineIsDeadReporter.h"

#include "StoreLog.h"

EngineIsDeadReporter::EngineIsDeadReporter(QANStoreReportSink report)
    : report_(report ? std::move(report) : QANFacadeReportSink()) {}

void EngineIsDeadReporter::doEngineIsDeadReport() { reportEvent("engine_is_dead", nullptr); }

void EngineIsDeadReporter::reportEvent(const std::string& code, const nlohmann::json& params) {
    STORE_LOG_INFO("QAN_IPC", "上报引擎挂起退出事件");
    report_(code, params, false);
}
