#include "NetworkMetrics.h"

#include <cmath>
#include <optional>
#include <utility>

namespace qanmac_http {

namespace {

// Whole milliseconds toward zero; -1 when either end is unknown.
int64_t span(const std::optional<double>& from, const std::optional<double>& to) {
    if (!from || !to) return -1;
    return static_cast<int64_t>(std::trunc(*to - *from));
}

using Transaction = QANMacHttpTransactionMetrics;
using Moment = std::optional<double> Transaction::*;

struct Span {
    const char* key;
    Moment from;
    Moment to;
};

constexpr Span kCosts[] = {
    {"dns_cost", &Transaction::domainLookupStart, &Transaction::domainLookupEnd},
    {"tcp_cost", &Transaction::connectStart, &Transaction::connectEnd},
    {"ssl_cost", &Transaction::secureConnectionStart, &Transaction::secureConnectionEnd},
    {"request_cost", &Transaction::requestStart, &Transaction::requestEnd},
    {"wait_rsp_cost", &Transaction::requestEnd, &Transaction::responseStart},
    {"response_cost", &Transaction::responseStart, &Transaction::responseEnd},
};

// Each moment relative to the transaction's fetch start.
constexpr std::pair<const char*, Moment> kMoments[] = {
    {"dns_start_time", &Transaction::domainLookupStart},
    {"dns_end_time", &Transaction::domainLookupEnd},
    {"connect_start_time", &Transaction::connectStart},
    {"connect_end_time", &Transaction::connectEnd},
    {"ssl_start_time", &Transaction::secureConnectionStart},
    {"ssl_end_time", &Transaction::secureConnectionEnd},
    {"request_start_time", &Transaction::requestStart},
    {"request_end_time", &Transaction::requestEnd},
    {"response_start_time", &Transaction::responseStart},
    {"response_end_time", &Transaction::responseEnd},
};

void addTransaction(nlohmann::json& metrics, const Transaction& t) {
    if (t.remoteAddress) metrics["remote_address"] = *t.remoteAddress;
    if (t.networkProtocolName) metrics["network_protocol"] = *t.networkProtocolName;
    metrics["reuse_conn"] = t.reusedConnection;
    metrics["use_proxy"] = t.proxyConnection;
    metrics["request_header_bytes"] = t.requestHeaderBytes;
    metrics["request_body_bytes"] = t.requestBodyBytes;
    metrics["response_header_bytes"] = t.responseHeaderBytes;
    metrics["response_body_bytes"] = t.responseBodyBytes;
    metrics["total_sent_bytes"] = t.requestHeaderBytes + t.requestBodyBytes;
    metrics["total_received_bytes"] = t.responseHeaderBytes + t.responseBodyBytes;
    for (const auto& cost : kCosts) {
        metrics[cost.key] = span(t.*cost.from, t.*cost.to);
    }
}

void addRelativeTimes(nlohmann::json& metrics, const Transaction& t) {
    for (const auto& [key, moment] : kMoments) {
        metrics[key] = span(t.fetchStart, t.*moment);
    }
}

}  // namespace

bool applyNetworkMetrics(nlohmann::json& measurements, const QANMacHttpTaskMetrics& metrics) {
    for (const auto& transaction : metrics.transactions) {
        addTransaction(measurements, transaction);
        if (!transaction.fetchStart) {
            return false;
        }
        addRelativeTimes(measurements, transaction);
    }
    return true;
}

}  // namespace qanmac_http
