// Where the appender's blocks land: file names, the cache directory, opening and writing files.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include "file_io_scope.h"
#include "format_text.h"
#include "tarn/comm/console_log.h"
#include "tarn/comm/scoped_lock.h"
#include "tarn/comm/time_utils.h"
#include "tarn/log/appender_limits.h"
#include "tarn/log/log_file_cleanup.h"
#include "tarn/log/log_file_name.h"
#include "tarn/log/relogger_appender.h"

namespace fs = boost::filesystem;
using namespace tarn::log;

namespace {

constexpr int64_t kSecondsPerDay = 86400;

timeval Now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return tv;
}

timeval DaysAgo(int days) {
    timeval tv = Now();
    tv.tv_sec -= time_t(days) * kSecondsPerDay;
    return tv;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool SameLocalDay(time_t a, time_t b) {
    struct tm ta {
    }, tb{};
    localtime_r(&a, &ta);
    localtime_r(&b, &tb);
    return ta.tm_year == tb.tm_year && ta.tm_mon == tb.tm_mon && ta.tm_mday == tb.tm_mday;
}

// Unbuffered, each block goes to the file in one write(2): appenders of the same prefix in other
// processes append to the same file, and a block split over several writes could be cut in two
// by theirs.
FILE* OpenForAppending(const std::string& path) {
    FILE* file = fopen(path.c_str(), "ab");
    if (file != nullptr) setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

bool CopyDir(const std::string& dir, char* out, unsigned int len) {
    // A directory that does not fit is refused, never cut: a cut path names another folder.
    if (out == nullptr || len == 0 || dir.empty() || dir.size() >= len) return false;
    memcpy(out, dir.c_str(), dir.size() + 1);
    return true;
}

}  // namespace

bool ReloggerAppender::GetCurrentLogPath(char* log_path, unsigned int len) {
    return CopyDir(config_.log_dir, log_path, len);
}

bool ReloggerAppender::GetCurrentLogCachePath(char* log_path, unsigned int len) {
    return CopyDir(config_.cache_dir, log_path, len);
}

bool ReloggerAppender::__MakeLogFileName(const timeval& tv, const std::string& logdir,
                                         const char* prefix, const std::string& fileext,
                                         std::string& filepath) {
    std::string stem = __MakeLogFileNamePrefix(tv, prefix);
    long index = 0;
    if (max_file_size_ > 0) {
        index =
            __GetNextFileIndex(stem, fileext, config_.log_dir, config_.cache_dir, max_file_size_);
    }
    filepath = logdir + "/" + stem;
    if (index > 0) filepath += "_" + std::to_string(index);
    filepath += "." + fileext;
    return PathFits(filepath);
}

bool ReloggerAppender::GetfilepathFromTimespan(int timespan, const char* prefix,
                                               std::vector<std::string>& filepath_vec) {
    if (config_.log_dir.empty()) return false;
    timeval tv = DaysAgo(timespan);
    __GetFilePathsFromTimeval(tv, config_.log_dir, prefix, kLogFileExt, filepath_vec);
    if (!config_.cache_dir.empty()) {
        __GetFilePathsFromTimeval(tv, config_.cache_dir, prefix, kLogFileExt, filepath_vec);
    }
    return true;
}

bool ReloggerAppender::MakeLogfileName(int timespan, const char* prefix,
                                       std::vector<std::string>& filepath_vec) {
    if (config_.log_dir.empty()) return false;
    timeval tv = DaysAgo(timespan);
    std::string log_path;
    if (!__MakeLogFileName(tv, config_.log_dir, prefix, kLogFileExt, log_path)) return false;
    if (config_.cache_dir.empty()) {
        filepath_vec.push_back(log_path);
        return true;
    }
    std::string cache_path;
    if (!__MakeLogFileName(tv, config_.cache_dir, prefix, kLogFileExt, cache_path)) return false;
    bool log_exists = Exists(log_path);
    bool cache_exists = Exists(cache_path);
    if (log_exists) filepath_vec.push_back(log_path);
    if (cache_exists) filepath_vec.push_back(cache_path);
    if (!log_exists && !cache_exists) filepath_vec.push_back(log_path);
    return true;
}

bool ReloggerAppender::__CacheLogs() {
    if (config_.cache_dir.empty() || config_.cache_keep_days <= 0) return false;
    std::string log_path;
    if (!__MakeLogFileName(Now(), config_.log_dir, config_.name_prefix.c_str(), kLogFileExt,
                           log_path) ||
        Exists(log_path)) {
        return false;
    }
    boost::system::error_code ec;
    fs::space_info info = fs::space(config_.cache_dir, ec);
    return !ec && info.available >= kMinCacheFreeSpace;
}

void ReloggerAppender::__Log2File(const void* data, size_t len, bool move_file) {
    ScopedLock file_lock(*mutex_log_file_);
    FileIoScope in_file_io;
    __Log2FileLocked(data, len, move_file);
}

void ReloggerAppender::__Log2FileLocked(const void* data, size_t len, bool move_file) {
    if (data == nullptr || len == 0 || config_.log_dir.empty() || files_closed_) return;
    const bool async = mode_ == kAppenderAsync;

    // Opens the file of dir and writes; in asynchronous mode every write closes the file again.
    // Returns whether the file opened and whether the write succeeded.
    auto write_into = [&](const std::string& dir, bool* written) {
        if (!__OpenLogFile(dir)) return false;
        bool ok = __WriteFile(data, len, logfile_);
        if (written) *written = ok;
        if (async) __CloseLogFile();
        return true;
    };

    if (config_.cache_dir.empty()) {
        write_into(config_.log_dir, nullptr);
        return;
    }

    const timeval tv = Now();
    const char* prefix = config_.name_prefix.c_str();
    std::string cache_path;
    bool named = __MakeLogFileName(tv, config_.cache_dir, prefix, kLogFileExt, cache_path);
    if (__CacheLogs()) {
        if (write_into(config_.cache_dir, nullptr)) return;
    } else if (named && Exists(cache_path) && write_into(config_.cache_dir, nullptr)) {
        std::string log_path;
        if (move_file && __MakeLogFileName(tv, config_.log_dir, prefix, kLogFileExt, log_path) &&
            __AppendFile(cache_path, log_path)) {
            if (!async) __CloseLogFile();
            unlink(cache_path.c_str());
        }
        return;
    }

    bool written = false;
    write_into(config_.log_dir, &written);
    if (written) return;
    if (!async) __CloseLogFile();
    write_into(config_.cache_dir, nullptr);
}

bool ReloggerAppender::__OpenLogFile(const std::string& log_dir) {
    if (config_.log_dir.empty()) return false;
    const timeval tv = Now();
    const time_t now = tv.tv_sec;
    if (logfile_ != nullptr) {
        if (SameLocalDay(now, openfiletime_)) return true;
        __CloseLogFile();
    }

    const uint64_t now_tick = gettickcount();
    openfiletime_ = now;
    std::string logfilepath;
    bool named =
        __MakeLogFileName(tv, log_dir, config_.name_prefix.c_str(), kLogFileExt, logfilepath);

    if (now < last_time_) {
        // The wall clock went back: keep writing where the later time wrote.
        logfile_ = OpenForAppending(last_file_path_);
        if (logfile_ == nullptr) {
            __WriteTips2Console("open file error:%d %s, path:%s", errno, strerror(errno),
                                last_file_path_.c_str());
        }
        return logfile_ != nullptr;
    }

    if (named) logfile_ = OpenForAppending(logfilepath);
    if (logfile_ == nullptr) {
        __WriteTips2Console("open file error:%d %s, path:%s", errno, strerror(errno),
                            logfilepath.c_str());
    }

    if (last_time_ != 0 && logfile_ != nullptr) {
        int64_t time_diff = int64_t(now) - int64_t(last_time_);
        uint64_t tick_diff = now_tick - last_tick_;
        if (time_diff > int64_t(tick_diff / 1000) + kClockJumpSeconds) {
            char log[kTipsLength];
            snprintf(log, sizeof(log),
                     "[F][ last log file:%s from %s to %s, time_diff:%ld, tick_diff:%llu\n",
                     last_file_path_.c_str(), FormatLocalTime(last_time_).c_str(),
                     FormatLocalTime(now).c_str(), long(time_diff), (unsigned long long)tick_diff);
            AutoBuffer block;
            if (__MakePlainBlock(log, strlen(log), block)) {
                fwrite(block.Ptr(), 1, block.Length(), logfile_);
            }
        }
    }
    last_file_path_ = logfilepath;
    last_tick_ = now_tick;
    last_time_ = now;
    return logfile_ != nullptr;
}

void ReloggerAppender::__CloseLogFile() {
    if (logfile_ == nullptr) return;
    openfiletime_ = 0;
    fclose(logfile_);
    logfile_ = nullptr;
}

bool ReloggerAppender::__WriteFile(const void* data, size_t len, FILE* file) {
    if (file == nullptr) return false;
    long before_len = ftell(file);
    if (before_len < 0) return false;
    // Flushed at once: a record reported as written must not wait in a stdio buffer.
    if (fwrite(data, 1, len, file) == len && fflush(file) == 0) return true;

    int err = ferror(file);
    __WriteTips2Console("write file error:%d", err);
    clearerr(file);
    if (ftruncate(fileno(file), before_len) != 0) {
        __WriteTips2Console("write file error:%d", errno);
    }
    fseek(file, 0, SEEK_END);
    char err_log[256];
    snprintf(err_log, sizeof(err_log), "\nwrite file error:%d\n", err);
    AutoBuffer block;
    if (__MakePlainBlock(err_log, strlen(err_log), block)) {
        fwrite(block.Ptr(), 1, block.Length(), file);
        fflush(file);
    }
    return false;
}

void ReloggerAppender::__WriteTips2Console(const char* format, ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    std::string tips = VFormatText(kTipsLength, format, args);
    va_end(args);
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = kLevelError;
    ConsoleLog(&info, tips.c_str());
}
