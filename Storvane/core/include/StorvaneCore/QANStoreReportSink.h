#pragma once
// Where the store's reporters hand their events: the reporting facade, queued on its report
// queue or sent at once on the caller's thread. Tests give a reporter their own sink.
//
//   QANStoreReportSink sink = QANFacadeReportSink();
//   sink("heartbeat_market", nlohmann::json(), /*immediately=*/false);   // no parameters

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

// A null `params` means the event has no parameters.
using QANStoreReportSink =
    std::function<void(const std::string& code, const nlohmann::json& params, bool immediately)>;

// The shared reporting facade (QANJXDataReporter()).
QANStoreReportSink QANFacadeReportSink();
