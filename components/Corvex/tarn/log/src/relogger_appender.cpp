#include "tarn/log/relogger_appender.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <boost/filesystem.hpp>

#include "file_io_scope.h"
#include "format_text.h"
#include "tarn/comm/boost_error_hook.h"
#include "tarn/comm/console_log.h"
#include "tarn/comm/log_formater.h"
#include "tarn/comm/mmap_file.h"
#include "tarn/comm/ptrbuffer.h"
#include "tarn/comm/relogger.h"
#include "tarn/comm/relogger_assert.h"
#include "tarn/comm/scoped_lock.h"
#include "tarn/comm/time_utils.h"
#include "tarn/log/appender_limits.h"
#include "tarn/log/log_base_buffer.h"
#include "tarn/log/log_file_cleanup.h"
#include "tarn/log/log_file_name.h"
#include "tarn/log/log_zlib_buffer.h"
#include "tarn/log/log_zstd_buffer.h"

#ifndef TARN_URL
#define TARN_URL ""
#endif
#ifndef TARN_PATH
#define TARN_PATH ""
#endif
#ifndef TARN_REVISION
#define TARN_REVISION ""
#endif
#ifndef TARN_BUILD_TIME
#define TARN_BUILD_TIME ""
#endif
#ifndef TARN_BUILD_JOB
#define TARN_BUILD_JOB ""
#endif

namespace fs = boost::filesystem;
using namespace tarn::log;

namespace {

// Per-thread recursion guard: a write nested inside a write on the same thread is kept as a
// text and written before that thread's next record.
thread_local int t_write_depth = 0;
thread_local std::unique_ptr<char[]> t_recursion_text;

void CreateDirectories(const std::string& dir) {
    boost::system::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) ReportBoostError(ec);
    setAttrProtectionNone(dir);
}

std::string SpaceInfo(const char* what, const std::string& dir) {
    boost::system::error_code ec;
    fs::space_info info = fs::space(dir, ec);
    if (ec) info = fs::space_info{0, 0, 0};
    char line[256];
    snprintf(line, sizeof(line), "%s space info, capacity:%ju free:%ju available:%ju", what,
             uintmax_t(info.capacity), uintmax_t(info.free), uintmax_t(info.available));
    return line;
}

}  // namespace

ReloggerAppender::ReloggerAppender()
    : thread_async_([this] { __AsyncLogThread(); }),
      mutex_log_file_(std::make_shared<Mutex>()),
      limits_(std::make_shared<CleanupLimits>()) {}

ReloggerAppender::~ReloggerAppender() { Close(); }

ReloggerAppender* ReloggerAppender::NewInstance(const ReLogConfig& config) {
    auto* appender = new ReloggerAppender();
    appender->Open(config);
    return appender;
}

void ReloggerAppender::DelayRelease(ReloggerAppender* appender) {
    if (appender == nullptr || appender->log_close_) return;
    appender->Close();
    Thread([appender]() mutable { Release(appender); }).start_after(kReleaseDelayMs);
}

void ReloggerAppender::Release(ReloggerAppender*& appender) {
    if (appender == nullptr) return;
    appender->Close();
    delete appender;
    appender = nullptr;
}

void ReloggerAppender::Open(const ReLogConfig& config) {
    config_ = config;
    if (config_.log_dir.empty()) {
        // Every path would otherwise start at the file system's root.
        TARN_REPORT("!config.log_dir.empty()");
        return;
    }
    {
        ScopedLock dir_lock(DirectoryMutex());
        if (!config_.cache_dir.empty()) CreateDirectories(config_.cache_dir);
        CreateDirectories(config_.log_dir);
    }
    __StartCleanupThreads();

    uint64_t begin = gettickcount();
    const std::string& mmap_dir = config_.cache_dir.empty() ? config_.log_dir : config_.cache_dir;
    std::string mmap_path = mmap_dir + "/" + config_.name_prefix + kMmapFileExt;
    char* region = nullptr;
    bool use_mmap = false;
    // A block in a file whose owner lives is still being written: recovering, flushing or
    // emptying it would take records from under that writer.
    const FileOwnerLock::Result owner =
        PathFits(mmap_path) ? mmap_owner_.TryTake(mmap_path) : FileOwnerLock::kFailed;
    if (owner == FileOwnerLock::kTaken && OpenMmapFile(mmap_path, kBufferBlockLength, mmap_file_)) {
        // A read-only or short mapping (an existing file keeps its own size) cannot hold a block.
        if (mmap_file_.data() != nullptr && mmap_file_.size() >= kBufferBlockLength) {
            region = mmap_file_.data();
            use_mmap = true;
        } else {
            CloseMmapFile(mmap_file_);
        }
    }
    if (region == nullptr) {
        mmap_owner_.Release();
        heap_region_ = static_cast<char*>(calloc(1, kBufferBlockLength));
        region = heap_region_;
    }
    if (region == nullptr) return;

    const char* key = config_.server_key.c_str();
    if (config_.compression == kZstd) {
        log_buff_ = std::make_shared<LogZstdBuffer>(region, kBufferBlockLength, true, key,
                                                    config_.compression_level);
    } else {
        log_buff_ = std::make_shared<LogZlibBuffer>(region, kBufferBlockLength, true, key);
    }

    AutoBuffer taken_over;
    log_buff_->Flush(taken_over);

    {
        ScopedLock file_lock(*mutex_log_file_);
        log_close_ = false;
        mode_ = config_.mode;
        // A flush thread that already runs takes the fresh region at once; a new one starts
        // asleep.
        bool started = false;
        if (mode_ == kAppenderAsync) thread_async_.start(&started);
        if (!started) __WakeFlushThread();
    }

    if (taken_over.Length() > 0) {
        WriteTips2File("~~~~~ begin of mmap ~~~~~\n");
        __Log2File(taken_over.Ptr(), taken_over.Length(), false);
        WriteTips2File("~~~~~ end of mmap ~~~~~%s\n", __GetMarkInfo().c_str());
    }
    __WriteOpenLines(use_mmap, owner == FileOwnerLock::kHeldElsewhere, gettickcount() - begin);
}

void ReloggerAppender::__WriteOpenLines(bool use_mmap, bool mmap_in_use, uint64_t mmap_ms) {
    std::string mark = __GetMarkInfo();
    std::string open_line =
        std::string("^^^^^^^^^^") + __DATE__ + "^^^" + __TIME__ + "^^^^^^^^^^" + mark;
    Write(nullptr, open_line.c_str());

    char line[256];
    snprintf(line, sizeof(line), "get mmap time: %llu", (unsigned long long)mmap_ms);
    Write(nullptr, line);
    Write(nullptr, "TARN_URL: " TARN_URL);
    Write(nullptr, "TARN_PATH: " TARN_PATH);
    Write(nullptr, "TARN_REVISION: " TARN_REVISION);
    Write(nullptr, "TARN_BUILD_TIME: " TARN_BUILD_TIME);
    Write(nullptr, "TARN_BUILD_JOB: " TARN_BUILD_JOB);
    snprintf(line, sizeof(line), "log appender mode:%d, use mmap:%d", int(mode_.load()),
             use_mmap ? 1 : 0);
    Write(nullptr, line);
    if (mmap_in_use) Write(nullptr, "mmap file in use by another appender, buffer in memory");
    if (!config_.cache_dir.empty())
        Write(nullptr, SpaceInfo("cache dir", config_.cache_dir).c_str());
    Write(nullptr, SpaceInfo("log dir", config_.log_dir).c_str());
}

void ReloggerAppender::__StartCleanupThreads() {
    auto limits = limits_;
    auto file_lock = mutex_log_file_;
    if (!config_.cache_dir.empty()) {
        std::string cache_dir = config_.cache_dir;
        std::string log_dir = config_.log_dir;
        std::string prefix = config_.name_prefix;
        int keep_days = config_.cache_keep_days;
        Thread([cache_dir, limits] {
            __DelTimeoutFile(cache_dir, *limits);
        }).start_after(kCleanupDelayMs);
        Thread([cache_dir, log_dir, prefix, keep_days, file_lock] {
            __MoveOldFiles(cache_dir, log_dir, prefix, keep_days, *file_lock);
        }).start_after(kMoveDelayMs);
    }
    std::string log_dir = config_.log_dir;
    Thread([log_dir, limits] { __DelTimeoutFile(log_dir, *limits); }).start_after(kCleanupDelayMs);
}

void ReloggerAppender::Close() {
    // Only the first of concurrent closes (a delayed release, the exit handler) runs.
    if (log_close_ || close_started_.exchange(true)) return;

    std::string close_line = std::string("$$$$$$$$$$") + __DATE__ + "$$$" + __TIME__ +
                             "$$$$$$$$$$" + __GetMarkInfo() + "\n";
    Write(nullptr, close_line.c_str());

    {
        // Set under the lock the flush thread waits with, so it cannot miss the wake-up.
        ScopedLock queue_lock(mutex_closed_blocks_);
        log_close_ = true;
        cond_buffer_async_.notifyAll();
    }
    thread_async_.join();

    // Records of writers that passed the closed check before it was set land here, after the
    // blocks closed before them.
    ScopedLock file_lock(*mutex_log_file_);
    FileIoScope in_file_io;
    {
        ScopedLock buffer_lock(mutex_buffer_async_);
        if (log_buff_) __CloseOpenBlockLocked();
        log_buff_.reset();
        if (IsMmapFileOpenSucc(mmap_file_)) {
            memset(mmap_file_.data(), 0, kBufferBlockLength);
            CloseMmapFile(mmap_file_);
            mmap_owner_.Release();  // only once the region is empty and unmapped
        } else {
            free(heap_region_);
        }
        heap_region_ = nullptr;
    }
    ClosedBlocks leftover;
    {
        ScopedLock queue_lock(mutex_closed_blocks_);
        leftover.swap(closed_blocks_);
        closed_bytes_ = 0;
    }
    __WriteBlocksLocked(leftover, true);
    __CloseLogFile();
    files_closed_ = true;
}

std::shared_ptr<LogBaseBuffer> ReloggerAppender::__Buffer() {
    ScopedLock buffer_lock(mutex_buffer_async_);
    return log_buff_;
}

bool ReloggerAppender::__MakePlainBlock(const char* text, size_t len, AutoBuffer& out) {
    // A copy of the buffer keeps it alive while a concurrent close drops the appender's hold.
    std::shared_ptr<LogBaseBuffer> buffer = __Buffer();
    return buffer && buffer->Write(text, len, out);
}

std::string ReloggerAppender::__GetMarkInfo() {
    const std::string when = FormatLocalTime(time(nullptr));
    char mark[512];
    snprintf(mark, sizeof(mark), "[%jd,%jd][%s]", intmax_t(relogger_pid()),
             intmax_t(relogger_tid()), when.c_str());
    return mark;
}

void ReloggerAppender::WriteTips2File(const char* format, ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    std::string tips = VFormatText(kTipsLength, format, args);
    va_end(args);

    AutoBuffer block;
    if (__MakePlainBlock(tips.data(), tips.size(), block)) {
        __Log2File(block.Ptr(), block.Length(), false);
    }
}

void ReloggerAppender::Write(const ReLoggerInfo_t* info, const char* log) {
    if (log_close_) return;
    int saved_errno = errno;
    ++t_write_depth;

    if (consolelog_open_) ConsoleLog(info, log);

    // Inside file output (see FileIoScope) only an asynchronous write, which then takes no file
    // lock, may go on; anything else is kept as the saved text, or dropped when one is kept
    // already.
    const bool takes_turn = t_write_depth == 1 || t_recursion_text;
    const bool may_write = !FileIoScope::Active() || (mode_ == kAppenderAsync && !t_recursion_text);
    if (takes_turn && may_write) {
        if (t_recursion_text) {
            std::unique_ptr<char[]> saved = std::move(t_recursion_text);
            WriteTips2File("%s", saved.get());
        }
        if (mode_ == kAppenderSync) {
            __WriteSync(info, log);
        } else {
            __WriteAsync(info, log);
        }
    } else if (!t_recursion_text && t_write_depth <= kMaxRecursionDepth) {
        t_recursion_text.reset(new char[kLineLength]());
        ReLoggerInfo_t fatal = info ? *info : ReLoggerInfo_t RELOGGER_INFO_INIT;
        fatal.level = kLevelFatal;
        char* text = t_recursion_text.get();
        int n = snprintf(text, kTipsLength,
                         "ERROR!!! relogger_appender Recursive calls!!!, count:%d", t_write_depth);
        if (n > 0 && n < int(kTipsLength) - 1) {
            snprintf(text + n, kTipsLength - size_t(n), "%s", log ? log : "");
        }
        ConsoleLog(&fatal, text);
    }

    --t_write_depth;
    errno = saved_errno;
}

void ReloggerAppender::__WriteSync(const ReLoggerInfo_t* info, const char* log) {
    // Not zeroed: only the Length() bytes log_formater writes are ever read.
    char temp[kLineLength];
    PtrBuffer line(temp, 0, sizeof(temp));
    log_formater(info, log, line);

    AutoBuffer block;
    if (__MakePlainBlock(temp, line.Length(), block)) {
        __Log2File(block.Ptr(), block.Length(), false);
    }
}

void ReloggerAppender::SetMode(TAppenderMode mode) {
    mode_ = mode;
    __WakeFlushThread();
    if (mode_ == kAppenderAsync) thread_async_.start();
}

void ReloggerAppender::SetConsoleLog(bool is_open) { consolelog_open_ = is_open; }

void ReloggerAppender::SetMaxFileSize(uint64_t max_byte_size) { max_file_size_ = max_byte_size; }

void ReloggerAppender::SetMaxAliveFileSize(uint64_t max_byte_size) {
    if (max_byte_size >= kMinMaxAliveFileSize) limits_->max_total_size = max_byte_size;
}

void ReloggerAppender::SetMaxAliveDuration(long max_time) {
    if (max_time >= kMinMaxAliveSeconds) limits_->max_alive_seconds = max_time;
}

uint64_t ReloggerAppender::GetMaxAliveFileSize() const { return limits_->max_total_size; }

long ReloggerAppender::GetMaxAliveDuration() const { return long(limits_->max_alive_seconds); }
