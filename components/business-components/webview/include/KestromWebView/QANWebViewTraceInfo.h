#pragma once
// The trace of a web view's current load: a fresh id and the times at which the load was asked
// for (t0) and started (t1), with the source label of whoever asked.
//
//   QANWebViewTraceInfo trace = QANWebViewTraceInfo::make("retry", 0);
//   log(trace.description());   // "<QANWebViewTraceInfo: traceId=..., t1-t0=3ms, ...>"

#include <cstdint>
#include <optional>
#include <string>

struct QANWebViewTraceInfo {
    std::optional<int64_t> t0;  // milliseconds since 1970
    std::optional<int64_t> t1;
    std::string traceId;
    std::string sourceEntry;

    // A UUID without dashes: 32 hexadecimal characters.
    static std::string generateTraceId();
    static int64_t currentTimestamp();
    // A new trace: t0 = `t0` when above 0, else now; t1 = now.
    static QANWebViewTraceInfo make(const std::string& source, int64_t t0);
    std::string description() const;
};
