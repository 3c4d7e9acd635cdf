#pragma once
// Expiry and size clean-up of a log directory, and the move of files from the cache directory
// into the log directory. Each runs once per appender open, on a one-shot thread.
//
//   tarn::log::CleanupLimits limits;                       // 10 days, no size limit
//   tarn::log::__DelTimeoutFile(log_dir, limits);
//   tarn::log::__MoveOldFiles(cache_dir, log_dir, "P", 3, file_lock);
//
// Nothing here follows a symbolic link: a link is neither a log file nor a day folder, and a
// day folder is removed without descending into links inside it.

#include <atomic>
#include <stdint.h>
#include <string>
#include <time.h>

#include "tarn/comm/mutex.h"

namespace tarn::log {

inline constexpr int64_t kDefaultMaxAliveSeconds = 864000;  // 10 days
inline constexpr uint64_t kMinMaxAliveFileSize = 200ull * 1024 * 1024;
inline constexpr int64_t kMinMaxAliveSeconds = 86400;
inline constexpr uint64_t kSizeCleanupMargin = 50ull * 1024 * 1024;

// The limits an appender's setters change after open; the clean-up reads them when it runs.
struct CleanupLimits {
    std::atomic<int64_t> max_alive_seconds{kDefaultMaxAliveSeconds};
    std::atomic<uint64_t> max_total_size{0};  // 0: no limit
};

struct FileEntry {
    uint64_t size;
    time_t mtime;
    std::string path;
};

// Oldest first.
bool __file_entry_compare(const FileEntry& a, const FileEntry& b);

// Guards every creation, clean-up or move of log directories and files in the process.
Mutex& DirectoryMutex();

// Deletes expired ".relog" files and expired day folders (eight digits) of log_path, then the
// oldest files until the kept ones fall below max_total_size minus 50 MiB.
void __DelTimeoutFile(const std::string& log_path, const CleanupLimits& limits);

// Appends each cache file of nameprefix old enough onto the same name in dest, deleting it
// once appended; stops at the first append that fails.
void __MoveOldFiles(const std::string& src_path, const std::string& dest_path,
                    const std::string& nameprefix, int cache_keep_days, Mutex& file_lock);

// Appends src onto dst; on a short copy dst is cut back to its old size.
bool __AppendFile(const std::string& src_file, const std::string& dst_file);

// Removes a directory tree without following any symbolic link in it.
bool RemoveTreeNoFollow(const std::string& path);

}  // namespace tarn::log
