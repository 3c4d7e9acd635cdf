#pragma once
// The process-wide default appender, which the global front end writes into.
//
//   ReLogConfig config;
//   config.log_dir = dir;
//   config.name_prefix = "QAN_app";
//   appender_open(config);          // installs relogger_appender as the front end's appender
//   relogger_SetLevel(kLevelInfo);
//   relogger_Print(&info, "hello %d", 1);
//   appender_close();               // freed 5000 ms later
//
// Every function does nothing (false, or the empty text) while no default appender is open.

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "tarn/comm/relogger_info.h"
#include "tarn/log/relog_config.h"

extern "C" {

void appender_open(const ReLogConfig& config);
void appender_close();
void appender_flush();
void appender_flush_sync();
void appender_setmode(TAppenderMode mode);
bool appender_get_current_log_path(char* log_path, unsigned int len);
bool appender_get_current_log_cache_path(char* log_path, unsigned int len);
// Remembered also while closed: the next opened default appender takes it over.
void appender_set_console_log(bool is_open);
void appender_set_max_file_size(uint64_t max_byte_size);
void appender_set_max_alive_file_size(uint64_t max_byte_size);
void appender_set_max_alive_duration(long max_time);

void relogger_appender(const ReLoggerInfo_t* info, const char* log);
const char* relogger_dump(const void* dumpbuffer, size_t len);

}  // extern "C"

bool appender_getfilepath_from_timespan(int timespan, const char* prefix,
                                        std::vector<std::string>& filepath_vec);
bool appender_make_logfile_name(int timespan, const char* prefix,
                                std::vector<std::string>& filepath_vec);
