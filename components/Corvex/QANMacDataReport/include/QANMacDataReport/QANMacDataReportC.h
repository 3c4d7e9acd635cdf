#pragma once
// Plain-function entries of event reporting, for code that does not use QANMacDataReport.
//
//   QANMacDataReportC_Setup("analytics-key", true);
//   QANMacDataReportC_ReportEventWithName("QAN_OPEN", "open_settings", "{\"from\":\"menu\"}");
//
// Texts are UTF-8, null for none. Data that is null, does not parse or is not a JSON object is
// passed on as none.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

void QANMacDataReportC_Setup(const char* appKey, bool isRelease);
void QANMacDataReportC_ReportEvent(const char* eventCode, const char* dataJson);
void QANMacDataReportC_ReportEventWithName(const char* eventCode, const char* eventName,
                                           const char* dataJson);

#ifdef __cplusplus
}
#endif
