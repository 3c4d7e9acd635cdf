#pragma once
// What the HTTP session knows of one task once it is done: its identifier, the URL it ended
// at, the status, and the timing of its transactions. The libcurl session reports one
// transaction, for the request the task ended with; after redirects its phases are placed
// after the time the earlier requests took.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Moments are milliseconds on one steady clock; an unknown moment is none.
struct QANMacHttpTransactionMetrics {
    std::optional<double> fetchStart;
    std::optional<double> domainLookupStart;
    std::optional<double> domainLookupEnd;
    std::optional<double> connectStart;
    std::optional<double> connectEnd;  // after the secure connection, when there is one
    std::optional<double> secureConnectionStart;
    std::optional<double> secureConnectionEnd;
    std::optional<double> requestStart;
    std::optional<double> requestEnd;
    std::optional<double> responseStart;
    std::optional<double> responseEnd;

    std::optional<std::string> remoteAddress;
    std::optional<std::string> networkProtocolName;  // "http/1.1", "h2", ...
    bool reusedConnection = false;
    bool proxyConnection = false;
    int64_t requestHeaderBytes = 0;
    int64_t requestBodyBytes = 0;
    int64_t responseHeaderBytes = 0;
    int64_t responseBodyBytes = 0;
};

struct QANMacHttpTaskMetrics {
    std::vector<QANMacHttpTransactionMetrics> transactions;
};

// A task of the session as the statistics see it.
struct QANMacHttpTaskInfo {
    uint64_t taskIdentifier = 0;
    std::string currentUrl;             // the URL the task ended at; empty when unknown
    std::optional<int64_t> httpStatus;  // none without an HTTP response
};
