#pragma once
// Plain-function entries of crash reporting, for code that does not use QANMacCrell.
//
//   QANMacCrellC_Setup("app-id", "app-key", deviceId, NULL, "beta", true);
//   QANMacCrellC_ReportException(1, "ParseError", "bad header", "[\"f()\",\"g()\"]",
//                                "{\"file\":\"a.plist\"}", 0);
//
// Texts are UTF-8, null for none. A JSON text that is null or does not parse is passed on as
// none; QANMacCrellC_ReportUnhandledCrash passes a call stack that is not an array of strings
// as none.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void QANMacCrellC_Setup(const char* appId, const char* appKey, const char* deviceId,
                        const char* userId, const char* channel, bool isRelease);
void QANMacCrellC_UpdateUserIdentifier(const char* userId);
void QANMacCrellC_ReportException(uint32_t category, const char* name, const char* reason,
                                  const char* callStackJson, const char* extraInfoJson,
                                  int32_t terminateApp);
void QANMacCrellC_SetUserValue(const char* key, const char* value);
void QANMacCrellC_ReportUnhandledCrash(const char* name, const char* reason,
                                       const char* callStackJson);

#ifdef __cplusplus
}
#endif
