#pragma once
// Plain C entries of the device-identifier facade. Texts are UTF-8; a null pointer argument
// counts as the empty string.
//
//   QANMacSentuC_Setup("app-key", true);
//   const char* q36 = QANMacSentuC_GetSentu36();   // valid until this thread calls it again
//   QANMacSentuC_GetSENTUAsync(onSentu, context);  // onSentu runs on the main queue
//
// A returned text stays valid until the next call of the same entry on the same thread.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// The texts are valid only during the call.
typedef void (*QANMacSentuCCallback)(const char* sentu16, const char* sentu36, void* userData);

void QANMacSentuC_Setup(const char* appKey, bool isRelease);
void QANMacSentuC_PreWarm(void);
void QANMacSentuC_Fetch(void);
const char* QANMacSentuC_GetSentu(void);
const char* QANMacSentuC_GetSentu36(void);
// Does nothing when the callback is null.
void QANMacSentuC_GetSENTUAsync(QANMacSentuCCallback callback, void* userData);
const char* QANMacSentuC_GetUSKey(const char* busId, const char* busInfos);

#ifdef __cplusplus
}
#endif
