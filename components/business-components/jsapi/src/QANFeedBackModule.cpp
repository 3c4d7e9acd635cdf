#include "KestromJSAPI/QANFeedBackModule.h"

#include "JSAPILog.h"
#include "KestromDiagnose/QANDiagnosticLog.h"
#include "KestromWebView/QANJSAPIError.h"

namespace {
constexpr const char* kTag = "QANFeedBackModule";
}

void QANFeedBackModule::declarePageMethods(QANJSAPIPageMethods<QANFeedBackModule>& methods) {
    methods.add("UploadDiagnosis", &QANFeedBackModule::uploadDiagnosis);
}

void QANFeedBackModule::uploadDiagnosis(const nlohmann::json& params,
                                        const std::string& callbackId) {
    const std::string summary = param<std::string>(params, 0, callbackId).value_or("");
    QANDiagnosticLog::sharedInstance().uploadTodayLogWithSummary(
        summary, lifetime_.onMain([this, callbackId](bool success, const std::string& message) {
            if (success) {
                sendCallback(callbackId, nullptr);
                return;
            }
            JSAPI_WARN(kTag, "UploadDiagnosis failed: %@", message.c_str());
            sendCallback(callbackId, nullptr, QANJSAPIError::plainFailure());
        }));
}
