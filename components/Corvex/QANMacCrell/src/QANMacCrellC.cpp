#include "QANMacCrell/QANMacCrellC.h"

#include "QANMacCrell/QANMacCrell.h"
#include "QANMacCrell/QANMacJsonText.h"

namespace {

std::optional<std::vector<std::string>> stackOrNone(const std::optional<nlohmann::json>& json) {
    if (!json || !json->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (const auto& line : *json) {
        if (!line.is_string()) {
            return std::nullopt;
        }
        lines.push_back(line.get<std::string>());
    }
    return lines;
}

}  // namespace

extern "C" {

void QANMacCrellC_Setup(const char* appId, const char* appKey, const char* deviceId,
                        const char* userId, const char* channel, bool isRelease) {
    QANMacCrell::sharedInstance().setupWithAppId(
        qanTextOrNone(appId).value_or(""), qanTextOrNone(appKey).value_or(""),
        qanTextOrNone(deviceId).value_or(""), qanTextOrNone(userId).value_or(""),
        qanTextOrNone(channel).value_or(""), isRelease);
}

void QANMacCrellC_UpdateUserIdentifier(const char* userId) {
    QANMacCrell::sharedInstance().updateUserIdentifier(qanTextOrNone(userId).value_or(""));
}

void QANMacCrellC_ReportException(uint32_t category, const char* name, const char* reason,
                                  const char* callStackJson, const char* extraInfoJson,
                                  int32_t terminateApp) {
    QANMacCrell::reportExceptionWithCategory(category, qanTextOrNone(name), qanTextOrNone(reason),
                                             qanJsonOrNone(callStackJson),
                                             qanJsonOrNone(extraInfoJson), terminateApp != 0);
}

void QANMacCrellC_SetUserValue(const char* key, const char* value) {
    QANMacCrell::setUserValue(qanTextOrNone(value), qanTextOrNone(key));
}

void QANMacCrellC_ReportUnhandledCrash(const char* name, const char* reason,
                                       const char* callStackJson) {
    QANMacCrell::reportUnhandledCrashWithName(qanTextOrNone(name), qanTextOrNone(reason),
                                              stackOrNone(qanJsonOrNone(callStackJson)));
}

}  // extern "C"
