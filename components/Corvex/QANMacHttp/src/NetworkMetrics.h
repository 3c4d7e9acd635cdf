#pragma once
// The connection measurements of a command, from the session's metrics of its task.

#include <nlohmann/json.hpp>

#include "QANMacHttp/QANMacHttpTaskMetrics.h"

namespace qanmac_http {

// Walks the transactions in order, each overwriting what an earlier one set. Durations and
// relative times are whole milliseconds toward zero, -1 when an end is unknown. Answers false
// (and stops) at a transaction without a fetch start: its costs are set, its relative times not.
bool applyNetworkMetrics(nlohmann::json& measurements, const QANMacHttpTaskMetrics& metrics);

}  // namespace qanmac_http
