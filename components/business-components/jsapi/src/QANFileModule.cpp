#include "KestromJSAPI/QANFileModule.h"

#include <stdexcept>

#include "JSAPILog.h"
#include "KestromBase/QANFile.h"
#include "KestromJSAPI/QANPageFileScope.h"
#include "KestromWebView/QANJSAPIError.h"

namespace {

constexpr const char* kTag = "QANFileModule";

// The service's error, or -1 without a description when it gave none.
QANError failureOf(const QANError& error) {
    return error.domain.empty() ? QANJSAPIError::plainFailure() : error;
}

}  // namespace

void QANFileModule::declarePageMethods(QANJSAPIPageMethods<QANFileModule>& methods) {
    methods.add("Exists", &QANFileModule::exists)
        .add("Delete", &QANFileModule::remove)
        .add("getMd5", &QANFileModule::getMd5);
}

void QANFileModule::exists(const nlohmann::json& params, const std::string& callbackId) {
    const std::string path = param<std::string>(params, 0, callbackId).value_or("");
    answerFileService(callbackId, QANPageFileScope::resolve(path), &QANFile::isFileExistsAtPath,
                      "Exists error: %@");
}

void QANFileModule::remove(const nlohmann::json& params, const std::string& callbackId) {
    const std::string path = param<std::string>(params, 0, callbackId).value_or("");
    // Strictly inside: a page never removes one of the folders themselves.
    answerFileService(callbackId, QANPageFileScope::resolve(path, QANPageFileScope::Reach::Inside),
                      &QANFile::deleteFileAtPath, "Delete error: %@");
}

void QANFileModule::answerFileService(const std::string& callbackId,
                                      const std::optional<std::filesystem::path>& resolved,
                                      bool (*service)(const std::string&, QANError*),
                                      const char* errorFormat) {
    QANError error;
    if (!resolved) {
        error = QANPageFileScope::outsideError();
    } else if (service(resolved->string(), &error)) {
        sendCallback(callbackId, nullptr);
        return;
    }
    JSAPI_ERROR(kTag, errorFormat, error.message.c_str());
    sendCallback(callbackId, nullptr, failureOf(error));
}

void QANFileModule::getMd5(const nlohmann::json& params, const std::string& callbackId) {
    const std::string path = param<std::string>(params, 0, callbackId).value_or("");
    const auto resolved = QANPageFileScope::resolve(path);
    if (!resolved) {
        sendCallback(callbackId, nullptr, QANPageFileScope::outsideError());
        return;
    }
    QANError error;
    std::string readable;
    std::optional<std::string> digest;
    if (QANFile::validateAndResolveFilePath(resolved->string(), &readable, &error))
        digest = QANFile::getFileSHA256AtPath(readable);
    // The manager answers a method that fails this way with -10004 and the reason.
    if (!digest)
        throw std::runtime_error(error.message.empty() ? "the file cannot be read" : error.message);
    sendCallback(callbackId, {{"md5", *digest}});
}
