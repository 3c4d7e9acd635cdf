#pragma once
// Turns log records into log files for one directory and file name prefix.
//
//   ReLogConfig config;
//   config.log_dir = dir;
//   config.name_prefix = "QAN_app";
//   ReloggerAppender* appender = ReloggerAppender::NewInstance(config);  // opened
//   appender->Write(&info, "connected");
//   appender->FlushSync();
//   ReloggerAppender::DelayRelease(appender);  // closed now, freed 5000 ms later
//
// Asynchronous mode gathers records into a compressed, optionally encrypted block in a 150 KiB
// region (a mapped cache file "<prefix>.mmap3" when possible, so the block survives a crash)
// that a flush thread writes out; synchronous mode writes one plain block per record at once.
// The mapped file has one owner, the appender holding its lock: only the owner recovers a block
// left there, writes and empties it. Another appender of the prefix, in this process or
// another, gathers its block in memory, and both append whole blocks to the same files.
// Lock order: directory lock, then file lock, then buffer lock, then the closed-block queue's lock.

#include <atomic>
#include <memory>
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <time.h>
#include <vector>

#include <boost/iostreams/device/mapped_file.hpp>

#include "tarn/comm/autobuffer.h"
#include "tarn/comm/condition.h"
#include "tarn/comm/file_owner_lock.h"
#include "tarn/comm/mutex.h"
#include "tarn/comm/relogger_info.h"
#include "tarn/comm/thread.h"
#include "tarn/log/relog_config.h"

class LogBaseBuffer;

namespace tarn::log {
struct CleanupLimits;
}

class ReloggerAppender {
  public:
    // Opens an appender; it is returned also when the open failed (it then ignores writes).
    static ReloggerAppender* NewInstance(const ReLogConfig& config);
    static void DelayRelease(ReloggerAppender* appender);
    static void Release(ReloggerAppender*& appender);

    ~ReloggerAppender();
    ReloggerAppender(const ReloggerAppender&) = delete;
    ReloggerAppender& operator=(const ReloggerAppender&) = delete;

    void Open(const ReLogConfig& config);
    void Close();

    // info may be null for a raw text.
    void Write(const ReLoggerInfo_t* info, const char* log);
    void WriteTips2File(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void SetMode(TAppenderMode mode);
    void Flush();
    void FlushSync();

    void SetConsoleLog(bool is_open);
    void SetMaxFileSize(uint64_t max_byte_size);
    void SetMaxAliveFileSize(uint64_t max_byte_size);  // ignored below 200 MiB
    void SetMaxAliveDuration(long max_time);           // ignored below one day
    uint64_t GetMaxAliveFileSize() const;
    long GetMaxAliveDuration() const;

    // Copy the directory (not a file) into out. False when it does not fit: a path is never cut.
    bool GetCurrentLogPath(char* log_path, unsigned int len);
    bool GetCurrentLogCachePath(char* log_path, unsigned int len);

    bool GetfilepathFromTimespan(int timespan, const char* prefix,
                                 std::vector<std::string>& filepath_vec);
    bool MakeLogfileName(int timespan, const char* prefix, std::vector<std::string>& filepath_vec);

    // Writes the memory into a dump file under the log directory and returns a text naming it
    // and showing its first bytes; valid until the next dump on the same thread.
    const char* Dump(const void* dumpbuffer, size_t len);

  private:
    ReloggerAppender();

    std::string __GetMarkInfo();
    void __WriteSync(const ReLoggerInfo_t* info, const char* log);
    void __WriteAsync(const ReLoggerInfo_t* info, const char* log);
    void __AsyncLogThread();
    void __WakeFlushThread();
    // mmap_in_use: the mapped file's owner is another appender.
    void __WriteOpenLines(bool use_mmap, bool mmap_in_use, uint64_t mmap_ms);

    // One plain block of text, built by the buffer; false once the appender is closed.
    bool __MakePlainBlock(const char* text, size_t len, AutoBuffer& out);
    std::shared_ptr<LogBaseBuffer> __Buffer();

    // Files (log_file_routing.cpp).
    void __Log2File(const void* data, size_t len, bool move_file);
    void __Log2FileLocked(const void* data, size_t len, bool move_file);  // file lock held
    // Asynchronous pipeline (relogger_appender_async.cpp). A block is closed and queued in
    // closed_blocks_ within one hold of the buffer lock, so the queue keeps the order of
    // closing; blocks are taken out of it and written only while the file lock is held, so they
    // reach the file in that order.
    using ClosedBlocks = std::vector<std::unique_ptr<AutoBuffer>>;
    // Buffer lock held. write_out tells whether the queue has grown to kBufferWriteOutLength.
    void __CloseOpenBlockLocked(bool* write_out = nullptr);
    // Writes the waiting closed blocks and, with close_open, the open block after them. False
    // once the buffer is gone; `closing` tells whether close had begun when they were taken.
    bool __WriteOutBlocks(bool close_open, bool move_file, bool* closing);
    void __WriteBlocksLocked(const ClosedBlocks& blocks, bool move_file);  // file lock held
    bool __OpenLogFile(const std::string& log_dir);
    void __CloseLogFile();
    bool __WriteFile(const void* data, size_t len, FILE* file);
    bool __CacheLogs();
    bool __MakeLogFileName(const timeval& tv, const std::string& logdir, const char* prefix,
                           const std::string& fileext, std::string& filepath);
    void __WriteTips2Console(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void __StartCleanupThreads();

    ReLogConfig config_;
    std::shared_ptr<LogBaseBuffer> log_buff_;
    boost::iostreams::mapped_file mmap_file_;
    FileOwnerLock mmap_owner_;  // held exactly while mmap_file_ is this appender's region
    char* heap_region_ = nullptr;
    Thread thread_async_;
    Mutex mutex_buffer_async_;
    // Shared with the one-shot clean-up threads, which may outlive the appender.
    std::shared_ptr<Mutex> mutex_log_file_;
    FILE* logfile_ = nullptr;
    time_t openfiletime_ = 0;
    bool files_closed_ = false;  // set by close under the file lock; no file opens after it
    std::atomic<bool> consolelog_open_{false};
    std::atomic<bool> log_close_{true};
    std::atomic<bool> close_started_{false};
    // Guards the queue of closed blocks and the wake-up state of the flush thread, which waits
    // on it: handing a block over never waits for a writer that is compressing.
    Mutex mutex_closed_blocks_;
    Condition cond_buffer_async_;   // waited on with mutex_closed_blocks_
    bool flush_requested_ = false;  // guarded by mutex_closed_blocks_
    ClosedBlocks closed_blocks_;    // guarded by mutex_closed_blocks_
    size_t closed_bytes_ = 0;       // guarded by mutex_closed_blocks_
    std::atomic<TAppenderMode> mode_{kAppenderAsync};
    std::atomic<uint64_t> max_file_size_{0};
    std::shared_ptr<tarn::log::CleanupLimits> limits_;
    time_t last_time_ = 0;
    uint64_t last_tick_ = 0;
    std::string last_file_path_;
};
