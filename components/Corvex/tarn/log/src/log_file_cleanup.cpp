#include "tarn/log/log_file_cleanup.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tarn/comm/scoped_lock.h"
#include "tarn/comm/strutil.h"
#include "tarn/log/log_file_name.h"

namespace tarn::log {
namespace {

constexpr size_t kCopyChunk = 4096;
constexpr size_t kDayFolderNameLen = 8;
constexpr int64_t kSecondsPerDay = 86400;

bool IsDayFolderName(const std::string& name) {
    return name.size() == kDayFolderNameLen &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool HasLogExtension(const std::string& name) {
    return strutil::EndsWith(name, std::string(".") + kLogFileExt) &&
           name.size() > strlen(kLogFileExt) + 1;
}

// Calls fn(name, lstat) for each entry of dir except "." and "..".
template <typename Fn>
void ForEachEntry(const std::string& dir, Fn fn) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished
        if (!fn(name, st)) break;
    }
    closedir(d);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveTreeAt(int parent_fd, const char* name) {
    int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return unlinkat(parent_fd, name, 0) == 0;  // a file or a link: remove itself
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
        close(fd);
        return false;
    }
    bool ok = true;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        ok = RemoveTreeAt(fd, e->d_name) && ok;
    }
    closedir(d);
    return unlinkat(parent_fd, name, AT_REMOVEDIR) == 0 && ok;
}

}  // namespace

bool __file_entry_compare(const FileEntry& a, const FileEntry& b) { return a.mtime < b.mtime; }

Mutex& DirectoryMutex() {
    static Mutex* sg_mutex_dir_attr = new Mutex();  // never destroyed: detached runs may use it
    return *sg_mutex_dir_attr;
}

bool RemoveTreeNoFollow(const std::string& path) { return RemoveTreeAt(AT_FDCWD, path.c_str()); }

void __DelTimeoutFile(const std::string& log_path, const CleanupLimits& limits) {
    ScopedLock dir_lock(DirectoryMutex());
    if (!IsDirectory(log_path)) return;
    const time_t now = time(nullptr);
    const int64_t max_alive = limits.max_alive_seconds.load();
    const uint64_t max_total = limits.max_total_size.load();

    std::vector<FileEntry> kept;
    uint64_t total = 0;
    ForEachEntry(log_path, [&](const std::string& name, const struct stat& st) {
        std::string path = log_path + "/" + name;
        bool is_log = S_ISREG(st.st_mode) && HasLogExtension(name);
        int64_t age = int64_t(now) - int64_t(st.st_mtime);
        if (age > 0 && age > max_alive) {
            if (is_log) {
                unlink(path.c_str());
            } else if (S_ISDIR(st.st_mode) && IsDayFolderName(name)) {
                RemoveTreeNoFollow(path);
            }
        } else if (is_log) {
            kept.push_back({uint64_t(st.st_size), st.st_mtime, path});
            total += uint64_t(st.st_size);
        }
        return true;
    });

    if (max_total == 0 || total < max_total) return;
    const uint64_t target = max_total > kSizeCleanupMargin ? max_total - kSizeCleanupMargin : 0;
    std::sort(kept.begin(), kept.end(), __file_entry_compare);
    for (const auto& entry : kept) {
        if (total < target) break;
        if (unlink(entry.path.c_str()) == 0) total -= entry.size;
    }
}

void __MoveOldFiles(const std::string& src_path, const std::string& dest_path,
                    const std::string& nameprefix, int cache_keep_days, Mutex& file_lock) {
    ScopedLock dir_lock(DirectoryMutex());
    if (src_path == dest_path || !IsDirectory(src_path)) return;
    ScopedLock file_guard(file_lock);
    const time_t now = time(nullptr);
    ForEachEntry(src_path, [&](const std::string& name, const struct stat& st) {
        if (!S_ISREG(st.st_mode) || !strutil::StartsWith(name, nameprefix) ||
            !strutil::EndsWith(name, kLogFileExt)) {
            return true;
        }
        int64_t age = int64_t(now) - int64_t(st.st_mtime);
        if (cache_keep_days > 0 && age > 0 && age < int64_t(cache_keep_days) * kSecondsPerDay) {
            return true;
        }
        std::string src_file = src_path + "/" + name;
        if (!__AppendFile(src_file, dest_path + "/" + name)) return false;
        unlink(src_file.c_str());
        return true;
    });
}

bool __AppendFile(const std::string& src_file, const std::string& dst_file) {
    if (src_file == dst_file) return false;
    struct stat st {};
    if (::stat(src_file.c_str(), &st) != 0) return false;
    if (st.st_size == 0) return true;

    FILE* src = fopen(src_file.c_str(), "rb");
    if (src == nullptr) return false;
    FILE* dst = fopen(dst_file.c_str(), "ab");
    if (dst == nullptr) {
        fclose(src);
        return false;
    }
    fseek(src, 0, SEEK_END);
    long src_size = ftell(src);
    fseek(src, 0, SEEK_SET);
    fseek(dst, 0, SEEK_END);
    long dst_size = ftell(dst);

    char buffer[kCopyChunk];
    while (!feof(src) && !ferror(src) && !ferror(dst)) {
        size_t n = fread(buffer, 1, sizeof(buffer), src);
        if (n > 0) fwrite(buffer, 1, n, dst);
    }
    fflush(dst);
    fseek(dst, 0, SEEK_END);
    long new_size = ftell(dst);
    bool complete = !ferror(src) && !ferror(dst) && new_size >= dst_size + src_size;
    if (!complete && ftruncate(fileno(dst), dst_size) != 0) complete = false;
    fclose(src);
    fclose(dst);
    return complete;
}

}  // namespace tarn::log
