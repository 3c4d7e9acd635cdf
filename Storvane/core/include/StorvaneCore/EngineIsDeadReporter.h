#pragma once
// "engine_is_dead": the background service is about to kill a hung engine.
//
//   EngineIsDeadReporter().doEngineIsDeadReport();

#include <string>

#include <nlohmann/json.hpp>

#include "StorvaneCore/QANStoreReportSink.h"

class EngineIsDeadReporter {
  public:
    // An empty sink reports through the reporting facade.
    explicit EngineIsDeadReporter(QANStoreReportSink report = nullptr);

    void doEngineIsDeadReport();
    // A null `params` is an event without parameters.
    void reportEvent(const std::string& code, const nlohmann::json& params);

  private:
    QANStoreReportSink report_;
};
