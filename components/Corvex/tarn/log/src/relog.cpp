#include "tarn/log/relog.h"

#include <map>
#include <mutex>
#include <string>

#include "tarn/comm/relogger.h"
#include "tarn/comm/relogger_category.h"
#include "tarn/log/appender.h"
#include "tarn/log/relogger_appender.h"

using tarn::comm::ReloggerCategory;

namespace tarn::relog {
namespace {

std::map<std::string, uintptr_t>& GetGlobalInstanceMap() {
    static auto* instances = new std::map<std::string, uintptr_t>();
    return *instances;
}

std::mutex& GetGlobalMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

ReloggerCategory* Category(uintptr_t instance_ptr) {
    return reinterpret_cast<ReloggerCategory*>(instance_ptr);
}

ReloggerAppender* Appender(uintptr_t instance_ptr) {
    return reinterpret_cast<ReloggerAppender*>(Category(instance_ptr)->GetAppender());
}

// Handle 0 stands for the global front end and the default appender.
template <typename Global, typename Instance>
auto OnHandle(uintptr_t instance_ptr, Global global, Instance instance) {
    return instance_ptr == 0 ? global() : instance(*Category(instance_ptr));
}

template <typename Global, typename Instance>
void OnAppender(uintptr_t instance_ptr, Global global, Instance instance) {
    if (instance_ptr == 0) {
        global();
    } else {
        instance(*Appender(instance_ptr));
    }
}

}  // namespace

uintptr_t NewReloggerInstance(const ReLogConfig& config, TLogLevel level) {
    if (config.log_dir.empty() || config.name_prefix.empty()) return 0;
    std::lock_guard<std::mutex> lock(GetGlobalMutex());
    auto& instances = GetGlobalInstanceMap();
    auto it = instances.find(config.name_prefix);
    if (it != instances.end()) return it->second;

    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
    ReloggerCategory* category = ReloggerCategory::NewInstance(
        reinterpret_cast<uintptr_t>(appender),
        [appender](const ReLoggerInfo_t* info, const char* log) { appender->Write(info, log); });
    category->SetLevel(level);
    uintptr_t handle = reinterpret_cast<uintptr_t>(category);
    instances[config.name_prefix] = handle;
    return handle;
}

uintptr_t GetReloggerInstance(const char* nameprefix) {
    if (nameprefix == nullptr) return 0;
    std::lock_guard<std::mutex> lock(GetGlobalMutex());
    auto& instances = GetGlobalInstanceMap();
    auto it = instances.find(nameprefix);
    return it == instances.end() ? 0 : it->second;
}

void ReleaseReloggerInstance(const char* nameprefix) {
    if (nameprefix == nullptr) return;
    std::lock_guard<std::mutex> lock(GetGlobalMutex());
    auto& instances = GetGlobalInstanceMap();
    auto it = instances.find(nameprefix);
    if (it == instances.end()) return;
    ReloggerCategory* category = Category(it->second);
    ReloggerAppender::DelayRelease(Appender(it->second));
    ReloggerCategory::DelayRelease(category);
    instances.erase(it);
}

void ReloggerWrite(uintptr_t instance_ptr, const ReLoggerInfo_t* info, const char* log) {
    OnHandle(
        instance_ptr, [&] { relogger_Write(info, log); },
        [&](ReloggerCategory& c) { c.Write(info, log); });
}

bool IsEnabledFor(uintptr_t instance_ptr, TLogLevel level) {
    return OnHandle(
        instance_ptr, [&] { return relogger_IsEnabledFor(level); },
        [&](ReloggerCategory& c) { return c.IsEnabledFor(level); });
}

TLogLevel GetLevel(uintptr_t instance_ptr) {
    return OnHandle(
        instance_ptr, [] { return relogger_Level(); },
        [](ReloggerCategory& c) { return c.GetLevel(); });
}

void SetLevel(uintptr_t instance_ptr, TLogLevel level) {
    OnHandle(
        instance_ptr, [&] { relogger_SetLevel(level); },
        [&](ReloggerCategory& c) { c.SetLevel(level); });
}

void SetAppenderMode(uintptr_t instance_ptr, TAppenderMode mode) {
    OnAppender(
        instance_ptr, [&] { appender_setmode(mode); },
        [&](ReloggerAppender& a) { a.SetMode(mode); });
}

void Flush(uintptr_t instance_ptr, bool is_sync) {
    OnAppender(
        instance_ptr, [&] { is_sync ? appender_flush_sync() : appender_flush(); },
        [&](ReloggerAppender& a) { is_sync ? a.FlushSync() : a.Flush(); });
}

void SetConsoleLogOpen(uintptr_t instance_ptr, bool is_open) {
    OnAppender(
        instance_ptr, [&] { appender_set_console_log(is_open); },
        [&](ReloggerAppender& a) { a.SetConsoleLog(is_open); });
}

void SetMaxFileSize(uintptr_t instance_ptr, int64_t max_file_size) {
    const uint64_t size = uint64_t(max_file_size);
    OnAppender(
        instance_ptr, [&] { appender_set_max_file_size(size); },
        [&](ReloggerAppender& a) { a.SetMaxFileSize(size); });
}

void SetMaxAliveFileSize(uintptr_t instance_ptr, int64_t max_size) {
    if (max_size < 0) return;  // below any accepted limit
    const uint64_t size = uint64_t(max_size);
    OnAppender(
        instance_ptr, [&] { appender_set_max_alive_file_size(size); },
        [&](ReloggerAppender& a) { a.SetMaxAliveFileSize(size); });
}

void SetMaxAliveTime(uintptr_t instance_ptr, int64_t alive_seconds) {
    OnAppender(
        instance_ptr, [&] { appender_set_max_alive_duration(long(alive_seconds)); },
        [&](ReloggerAppender& a) { a.SetMaxAliveDuration(long(alive_seconds)); });
}

}  // namespace tarn::relog
