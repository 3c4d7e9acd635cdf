#include "KestromJSAPI/QANDirectoryModule.h"

#include "JSAPILog.h"
#include "KestromBase/QANDirectory.h"
#include "KestromJSAPI/QANPageFileScope.h"
#include "KestromWebView/QANFileViewer.h"
#include "KestromWebView/QANJSAPIError.h"

namespace {
constexpr const char* kTag = "QANDirectoryModule";
}

void QANDirectoryModule::declarePageMethods(QANJSAPIPageMethods<QANDirectoryModule>& methods) {
    methods.add("Create", &QANDirectoryModule::create)
        .add("OpenFilePath", &QANDirectoryModule::openFilePath);
}

void QANDirectoryModule::create(const nlohmann::json& params, const std::string& callbackId) {
    const std::string path = param<std::string>(params, 0, callbackId).value_or("");
    const auto resolved = QANPageFileScope::resolve(path);
    if (!resolved) {
        JSAPI_ERROR(kTag, "Create error: %@", QANPageFileScope::outsideError().message.c_str());
        sendCallback(callbackId, nullptr, QANPageFileScope::outsideError());
        return;
    }
    QANError error;
    if (QANDirectory::createDirectoryAtPath(resolved->string(), &error)) {
        sendCallback(callbackId, nullptr);
        return;
    }
    JSAPI_ERROR(kTag, "Create error: %@", error.message.c_str());
    sendCallback(callbackId, nullptr, QANJSAPIError::plainFailure());
}

void QANDirectoryModule::openFilePath(const nlohmann::json& params, const std::string& callbackId) {
    const std::string path = param<std::string>(params, 0, callbackId).value_or("");
    const auto resolved = QANPageFileScope::resolve(path);
    if (!resolved) {
        sendCallback(callbackId, nullptr, QANPageFileScope::outsideError());
        return;
    }
    if (QANFileViewer::activateFileViewerSelectingFile(resolved->string())) {
        sendCallback(callbackId, nullptr);
        return;
    }
    sendCallback(callbackId, nullptr, QANJSAPIError::plainFailure());
}
