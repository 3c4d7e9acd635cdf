#pragma once
// Named logger instances: one category and one appender per file name prefix.
//
//   ReLogConfig config;
//   config.log_dir = dir;
//   config.name_prefix = "QAN_diag";
//   uintptr_t logger = tarn::relog::NewReloggerInstance(config, kLevelInfo);
//   if (tarn::relog::IsEnabledFor(logger, kLevelWarn)) tarn::relog::ReloggerWrite(logger, &info,
//   "x"); tarn::relog::ReleaseReloggerInstance("QAN_diag");  // the handle must not be used after
//   this
//
// Handle 0 stands for the global front end and the default appender.

#include <stdint.h>

#include "tarn/comm/relogger_info.h"
#include "tarn/log/relog_config.h"

namespace tarn::relog {

// 0 when log_dir or name_prefix is empty; an existing instance of the prefix is returned as is.
uintptr_t NewReloggerInstance(const ReLogConfig& config, TLogLevel level);
uintptr_t GetReloggerInstance(const char* nameprefix);
// The appender is closed at once; appender and category are freed 5000 ms later.
void ReleaseReloggerInstance(const char* nameprefix);

// Does not test the level: ask IsEnabledFor first.
void ReloggerWrite(uintptr_t instance_ptr, const ReLoggerInfo_t* info, const char* log);
bool IsEnabledFor(uintptr_t instance_ptr, TLogLevel level);
TLogLevel GetLevel(uintptr_t instance_ptr);
void SetLevel(uintptr_t instance_ptr, TLogLevel level);
void SetAppenderMode(uintptr_t instance_ptr, TAppenderMode mode);
void Flush(uintptr_t instance_ptr, bool is_sync);
void SetConsoleLogOpen(uintptr_t instance_ptr, bool is_open);
void SetMaxFileSize(uintptr_t instance_ptr, int64_t max_file_size);
void SetMaxAliveFileSize(uintptr_t instance_ptr, int64_t max_size);   // ignored below 200 MiB
void SetMaxAliveTime(uintptr_t instance_ptr, int64_t alive_seconds);  // ignored below a day

}  // namespace tarn::relog
