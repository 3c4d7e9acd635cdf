#include "KestromWebView/QANWebViewTraceInfo.h"

#include <chrono>

#include <QUuid>

std::string QANWebViewTraceInfo::generateTraceId() {
    return QUuid::createUuid().toString(QUuid::Id128).toStdString();
}

int64_t QANWebViewTraceInfo::currentTimestamp() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

QANWebViewTraceInfo QANWebViewTraceInfo::make(const std::string& source, int64_t t0) {
    QANWebViewTraceInfo trace;
    trace.traceId = generateTraceId();
    trace.t0 = t0 > 0 ? t0 : currentTimestamp();
    trace.t1 = currentTimestamp();
    trace.sourceEntry = source;
    return trace;
}

std::string QANWebViewTraceInfo::description() const {
    auto text = [](const std::optional<int64_t>& value) {
        return value ? std::to_string(*value) : std::string("nil");
    };
    const std::string difference = t0 && t1 ? std::to_string(*t1 - *t0) + "ms" : std::string("nil");
    return "<QANWebViewTraceInfo: traceId=" + traceId + ", t0=" + text(t0) + ", t1=" + text(t1) +
           ", t1-t0=" + difference + ", sourceEntry=" + sourceEntry + ">";
}
