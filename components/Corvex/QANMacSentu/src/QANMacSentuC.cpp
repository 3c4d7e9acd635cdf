#include "QANMacSentu/QANMacSentuC.h"

#include <string>

#include "QANMacSentu/QANMacSentu.h"

namespace {

std::string textOrEmpty(const char* text) {
    return QANMacSentu::qan_sentu_stringOrNil(text).value_or(std::string());
}

}  // namespace

extern "C" {

void QANMacSentuC_Setup(const char* appKey, bool isRelease) {
    QANMacSentu::sharedInstance().setupWithAppKey(textOrEmpty(appKey), isRelease);
}

void QANMacSentuC_PreWarm(void) { QANMacSentu::sharedInstance().preWarm(); }

void QANMacSentuC_Fetch(void) { QANMacSentu::sharedInstance().fetch(); }

const char* QANMacSentuC_GetSentu(void) {
    thread_local std::string last;
    last = QANMacSentu::sharedInstance().getSentu();
    return last.c_str();
}

const char* QANMacSentuC_GetSentu36(void) {
    thread_local std::string last;
    last = QANMacSentu::sharedInstance().getSentu36();
    return last.c_str();
}

void QANMacSentuC_GetSENTUAsync(QANMacSentuCCallback callback, void* userData) {
    if (!callback) return;
    QANMacSentu::sharedInstance().getSENTUWithBlock(
        [callback, userData](const std::string& q16, const std::string& q36) {
            callback(q16.c_str(), q36.c_str(), userData);
        });
}

const char* QANMacSentuC_GetUSKey(const char* busId, const char* busInfos) {
    thread_local std::string last;
    last =
        QANMacSentu::sharedInstance().getUSKeyWithBusId(textOrEmpty(busId), textOrEmpty(busInfos));
    return last.c_str();
}

}  // extern "C"
