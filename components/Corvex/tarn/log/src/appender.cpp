#include "tarn/log/appender.h"

#include <atomic>
#include <mutex>
#include <stdlib.h>

#include "tarn/comm/relogger.h"
#include "tarn/comm/thread.h"
#include "tarn/log/appender_limits.h"
#include "tarn/log/relogger_appender.h"

namespace {

std::atomic<ReloggerAppender*> sg_default_appender{nullptr};
std::atomic<bool> sg_release_guard{false};
std::atomic<bool> sg_default_console_log_open{false};
std::mutex sg_mutex;
std::once_flag sg_exit_hook;

// The open default appender, or null.
ReloggerAppender* Default() { return sg_release_guard ? sg_default_appender.load() : nullptr; }

void CloseAtExit() {
    if (!sg_release_guard.exchange(false)) return;
    if (ReloggerAppender* appender = sg_default_appender.load()) appender->Close();
}

}  // namespace

void appender_open(const ReLogConfig& config) {
    if (ReloggerAppender* appender = sg_default_appender.load()) {
        appender->WriteTips2File("appender has already been opened. _dir:%s _nameprefix:%s",
                                 config.log_dir.c_str(), config.name_prefix.c_str());
        return;
    }
    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
    appender->SetConsoleLog(sg_default_console_log_open);
    sg_default_appender = appender;
    sg_release_guard = true;
    relogger_SetAppender(&relogger_appender);
    std::call_once(sg_exit_hook, [] { atexit(&CloseAtExit); });
}

void appender_close() {
    std::lock_guard<std::mutex> lock(sg_mutex);
    if (!sg_release_guard.exchange(false)) return;
    ReloggerAppender* appender = sg_default_appender.exchange(nullptr);
    if (appender == nullptr) return;
    appender->Close();
    Thread([appender]() mutable {
        ReloggerAppender::Release(appender);
    }).start_after(tarn::log::kReleaseDelayMs);
}

void appender_flush() {
    if (ReloggerAppender* appender = Default()) appender->Flush();
}

void appender_flush_sync() {
    if (ReloggerAppender* appender = Default()) appender->FlushSync();
}

void appender_setmode(TAppenderMode mode) {
    if (ReloggerAppender* appender = Default()) appender->SetMode(mode);
}

bool appender_get_current_log_path(char* log_path, unsigned int len) {
    ReloggerAppender* appender = Default();
    return appender && appender->GetCurrentLogPath(log_path, len);
}

bool appender_get_current_log_cache_path(char* log_path, unsigned int len) {
    ReloggerAppender* appender = Default();
    return appender && appender->GetCurrentLogCachePath(log_path, len);
}

void appender_set_console_log(bool is_open) {
    sg_default_console_log_open = is_open;
    if (ReloggerAppender* appender = Default()) appender->SetConsoleLog(is_open);
}

void appender_set_max_file_size(uint64_t max_byte_size) {
    if (ReloggerAppender* appender = Default()) appender->SetMaxFileSize(max_byte_size);
}

void appender_set_max_alive_file_size(uint64_t max_byte_size) {
    if (ReloggerAppender* appender = Default()) appender->SetMaxAliveFileSize(max_byte_size);
}

void appender_set_max_alive_duration(long max_time) {
    if (ReloggerAppender* appender = Default()) appender->SetMaxAliveDuration(max_time);
}

bool appender_getfilepath_from_timespan(int timespan, const char* prefix,
                                        std::vector<std::string>& filepath_vec) {
    ReloggerAppender* appender = Default();
    return appender && appender->GetfilepathFromTimespan(timespan, prefix, filepath_vec);
}

bool appender_make_logfile_name(int timespan, const char* prefix,
                                std::vector<std::string>& filepath_vec) {
    ReloggerAppender* appender = Default();
    return appender && appender->MakeLogfileName(timespan, prefix, filepath_vec);
}

void relogger_appender(const ReLoggerInfo_t* info, const char* log) {
    if (ReloggerAppender* appender = Default()) appender->Write(info, log);
}

const char* relogger_dump(const void* dumpbuffer, size_t len) {
    ReloggerAppender* appender = Default();
    return appender ? appender->Dump(dumpbuffer, len) : "";
}
