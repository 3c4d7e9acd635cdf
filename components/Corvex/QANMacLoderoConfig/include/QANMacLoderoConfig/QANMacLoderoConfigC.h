#pragma once
// Plain C entries of the remote-configuration facade. Texts are UTF-8; a null text argument
// counts as the empty string unless said otherwise.
//
//   QANMacLoderoConfigC_Setup(userId, sentu, true, appId, appKey);
//   int32_t timeout = QANMacLoderoConfigC_IntValueWithKey("key_open_app_request_timeout_sec", 3);
//   char* list = QANMacLoderoConfigC_ArrayValueWithKey_Copy("hosts", "[]");
//   free(list);
//
// The non-copy text results are kept by the facade, one per function, until the next call of
// that function from any thread; callers on several threads use the _Copy forms.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void QANMacLoderoConfigC_Setup(const char* userId, const char* sentu, bool isRelease,
                               const char* appId, const char* appKey);
void QANMacLoderoConfigC_SwitchUserId(const char* userId);
void QANMacLoderoConfigC_SwitchSentu(const char* sentu);
void QANMacLoderoConfigC_SwitchEnvironment(bool isRelease);
bool QANMacLoderoConfigC_IsSwitchOn(const char* key, bool defaultValue);
// The 64-bit value cut to its low 32 bits.
int32_t QANMacLoderoConfigC_IntValueWithKey(const char* key, int32_t defaultValue);
float QANMacLoderoConfigC_FloatValueWithKey(const char* key, float defaultValue);
// The empty text when the read gives no string.
const char* QANMacLoderoConfigC_StringValueWithKey(const char* key, const char* defaultValue);
// `defaultJson` null or not JSON: no default. The empty text when there is no value.
const char* QANMacLoderoConfigC_ArrayValueWithKey(const char* key, const char* defaultJson);
const char* QANMacLoderoConfigC_MapValueWithKey(const char* key, const char* defaultJson);
// Copies the caller releases with free(); null when there is no value.
char* QANMacLoderoConfigC_StringValueWithKey_Copy(const char* key, const char* defaultValue);
char* QANMacLoderoConfigC_ArrayValueWithKey_Copy(const char* key, const char* defaultJson);
char* QANMacLoderoConfigC_MapValueWithKey_Copy(const char* key, const char* defaultJson);
bool QANMacLoderoConfigC_HasConfigInfoWithKey(const char* key);

#ifdef __cplusplus
}
#endif
