#include "QANMacDataReport/QANMacDataReportC.h"

#include "QANMacCrell/QANMacJsonText.h"
#include "QANMacDataReport/QANMacDataReport.h"

namespace {

std::optional<nlohmann::json> objectOrNone(const char* dataJson) {
    auto data = qanJsonOrNone(dataJson);
    return data && data->is_object() ? data : std::nullopt;
}

}  // namespace

extern "C" {

void QANMacDataReportC_Setup(const char* appKey, bool isRelease) {
    QANMacDataReport::sharedInstance().setupWithAppKey(qanTextOrNone(appKey).value_or(""),
                                                       isRelease);
}

void QANMacDataReportC_ReportEvent(const char* eventCode, const char* dataJson) {
    QANMacDataReport::sharedInstance().reportEventCode(qanTextOrNone(eventCode).value_or(""),
                                                       objectOrNone(dataJson));
}

void QANMacDataReportC_ReportEventWithName(const char* eventCode, const char* eventName,
                                           const char* dataJson) {
    QANMacDataReport::sharedInstance().reportEventCode(
        qanTextOrNone(eventCode).value_or(""), qanTextOrNone(eventName), objectOrNone(dataJson));
}

}  // extern "C"
