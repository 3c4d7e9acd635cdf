#pragma once
// Plain C entries of the logger facade. Strings are UTF-8; a null pointer stands for none.
//
//   QANMacLogC_Setup(true, "main", "");
//   QANMacLogC_Logf(2, "Tag", __FILE__, __func__, __LINE__, "started %d", 1);
//   QANMacLogC_SetupFor("com.example.sub", true, "sub", "", 2);
//   QANMacLogC_LogfFor("com.example.sub", 3, "Tag", __FILE__, __func__, __LINE__, "%s", "x");

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*QANMacLogCBypassHandler)(int32_t level, const char* tag, const char* file,
                                        const char* function, int32_t line, const char* message);

void QANMacLogC_Setup(bool isRelease, const char* identifier, const char* destDictName);
void QANMacLogC_SetupWithLevel(bool isRelease, const char* identifier, const char* destDictName,
                               int32_t defaultLevel);
// Registers a logger named `identifier` (not the default logger): write with QANMacLogC_LogfFor.
void QANMacLogC_SetupWithLevelAndDisableReLogAndUseStdOutput(bool isRelease, const char* identifier,
                                                             const char* destDictName,
                                                             int32_t defaultLevel,
                                                             bool isDisableReLogAndUseStdOutput);
void QANMacLogC_SetupFor(const char* loggerIdentifier, bool isRelease, const char* logDirIdentifier,
                         const char* destDictName, int32_t defaultLevel);
void QANMacLogC_SetupForWithDisableReLogAndUseStdOutput(
    const char* loggerIdentifier, bool isRelease, const char* logDirIdentifier,
    const char* destDictName, int32_t defaultLevel, bool isDisableReLogAndUseStdOutput);
// `%@` reads a `const char*`. Before the default logger is set up the record is refused with
// a warning line on stderr.
void QANMacLogC_Logf(int32_t level, const char* tag, const char* file, const char* function,
                     int32_t line, const char* format, ...);
void QANMacLogC_LogfFor(const char* loggerIdentifier, int32_t level, const char* tag,
                        const char* file, const char* function, int32_t line, const char* format,
                        ...) __attribute__((format(printf, 7, 8)));
// Null removes the handler.
void QANMacLogC_RegisterBypassHandler(QANMacLogCBypassHandler handler);
void QANMacLogC_FlushAllLogs(void);

#ifdef __cplusplus
}
#endif
