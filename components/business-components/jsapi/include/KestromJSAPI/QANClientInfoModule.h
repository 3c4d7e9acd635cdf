#pragma once
// Page module "clientInfo": the trace of the page load of the calling web view.
//
//   page: {"name":"clientInfo.GetReportInfo","callbackId":"r"}
//   // {"t0":1700000000000,"t1":1700000000003,"trace_id":"9F0C...","source_entry":"retry"}
//
// The trace is that of the view registered under the caller's window id; an empty answer when
// none is registered. GUI thread only.

#include <string>

#include <nlohmann/json.hpp>

#include "KestromWebView/QANJSAPIModule.h"
#include "KestromWebView/QANWebViewTraceInfo.h"

class QANClientInfoModule : public QANJSAPIModule {
  public:
    static std::string moduleName() { return "clientInfo"; }
    static void declarePageMethods(QANJSAPIPageMethods<QANClientInfoModule>& methods);

    // The trace as pages read it (unset fields left out).
    static nlohmann::json recordOf(const QANWebViewTraceInfo& trace);

  private:
    void getReportInfo(const nlohmann::json& params, const std::string& callbackId);
};
