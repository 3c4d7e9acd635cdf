#include "KestromJSAPI/QANClientInfoModule.h"

#include "JSAPILog.h"
#include "KestromWebView/QANWKWebView.h"
#include "KestromWebView/QANWebViewManager.h"

namespace {
constexpr const char* kTag = "QANClientInfoModule";
}

void QANClientInfoModule::declarePageMethods(QANJSAPIPageMethods<QANClientInfoModule>& methods) {
    methods.add("GetReportInfo", &QANClientInfoModule::getReportInfo);
}

nlohmann::json QANClientInfoModule::recordOf(const QANWebViewTraceInfo& trace) {
    nlohmann::json record = nlohmann::json::object();
    if (trace.t0) record["t0"] = *trace.t0;
    if (trace.t1) record["t1"] = *trace.t1;
    if (!trace.traceId.empty()) record["trace_id"] = trace.traceId;
    if (!trace.sourceEntry.empty()) record["source_entry"] = trace.sourceEntry;
    return record;
}

void QANClientInfoModule::getReportInfo(const nlohmann::json&, const std::string& callbackId) {
    JSAPI_INFO(kTag, "前端请求上报信息");
    QANWKWebView* caller = webView();
    QANWKWebView* registered =
        caller ? QANWebViewManager::sharedManager().webViewForWindowId(caller->config().windowId)
               : nullptr;
    if (!registered) {
        sendCallback(callbackId, nullptr);
        return;
    }
    sendCallback(callbackId, recordOf(registered->traceInfo()));
}
