// Hexadecimal dumps: relogger_memory_dump and ReloggerAppender::Dump.

#include "tarn/log/relogger_dump.h"

#include <algorithm>
#include <ctype.h>
#include <errno.h>
#include <memory>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "tarn/comm/relogger_assert.h"
#include "tarn/log/appender_limits.h"
#include "tarn/log/log_file_name.h"
#include "tarn/log/relogger_appender.h"

using namespace tarn::log;

namespace {

constexpr size_t kDumpTextLen = 4096;
constexpr size_t kMemoryDumpLineBytes = 32;
constexpr size_t kFileDumpLineBytes = 16;
constexpr size_t kFileDumpMaxLines = 32;

thread_local std::unique_ptr<char[]> sg_tss_dumpfile;

// The thread's dump text, zeroed.
char* DumpText() {
    if (!sg_tss_dumpfile) sg_tss_dumpfile.reset(new char[kDumpTextLen]);
    memset(sg_tss_dumpfile.get(), 0, kDumpTextLen);
    return sg_tss_dumpfile.get();
}

constexpr size_t DumpLineLen(size_t n) { return 6 * n + 2; }

// Writes the hexadecimal part and the character part of n bytes (DumpLineLen(n) characters).
size_t WriteDumpLine(const uint8_t* bytes, size_t n, char* out) {
    static const char kHex[] = "0123456789abcdef";
    char* p = out;
    for (size_t i = 0; i < n; ++i) {
        *p++ = kHex[bytes[i] >> 4];
        *p++ = kHex[bytes[i] & 0xF];
        *p++ = ' ';
    }
    *p++ = '\n';
    for (size_t i = 0; i < n; ++i) {
        *p++ = isgraph(bytes[i]) ? char(bytes[i]) : ' ';
        *p++ = ' ';
        *p++ = ' ';
    }
    *p++ = '\n';
    return size_t(p - out);
}

class ErrnoKeeper {
  public:
    ErrnoKeeper() : saved_(errno) {}
    ~ErrnoKeeper() { errno = saved_; }

  private:
    int saved_;
};

}  // namespace

const char* relogger_memory_dump(const void* dumpbuffer, size_t len) {
    if (dumpbuffer == nullptr || len == 0) return "";
    ErrnoKeeper keep_errno;
    char* text = DumpText();
    int n = snprintf(text, kDumpTextLen, "\n%zu bytes:\n", len);
    if (n < 0 || size_t(n) >= kDumpTextLen) return "<format log failed>";

    size_t used = size_t(n);
    const auto* bytes = static_cast<const uint8_t*>(dumpbuffer);
    size_t offset = 0;
    while (offset < len && used < kDumpTextLen - 2) {
        size_t count = std::min(kMemoryDumpLineBytes, len - offset);
        while (count > 0 && used + DumpLineLen(count) > kDumpTextLen - 1) --count;
        if (count == 0) break;
        used += WriteDumpLine(bytes + offset, count, text + used);
        offset += count;
    }
    text[used] = '\0';
    return text;
}

const char* ReloggerAppender::Dump(const void* dumpbuffer, size_t len) {
    // Without a log folder the day folder would land in the file system's root.
    if (dumpbuffer == nullptr || len == 0 || config_.log_dir.empty()) return "";
    ErrnoKeeper keep_errno;
    char* text = DumpText();

    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char day[32];
    snprintf(day, sizeof(day), "%d%02d%02d", 1900 + t.tm_year, 1 + t.tm_mon, t.tm_mday);
    std::string dir = config_.log_dir + "/" + day + "/";
    char name[96];
    snprintf(name, sizeof(name), "%d%02d%02d%02d%02d%02d_%d.dump", 1900 + t.tm_year, 1 + t.tm_mon,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, int(len));
    std::string path = dir + name;
    if (!PathFits(path)) return "";

    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) mkdir(dir.c_str(), 0755);
    FILE* fileid = fopen(path.c_str(), "wb");
    if (fileid == nullptr) {
        TARN_REPORT2("nullptr != fileid", "%s, errno:(%d, %s)", path.c_str(), errno,
                     strerror(errno));
        return "";
    }
    fwrite(dumpbuffer, 1, len, fileid);
    fclose(fileid);

    int n = snprintf(text, kDumpTextLen, "\n dump file to %s :\n", path.c_str());
    size_t used = n < 0 ? 0 : std::min(size_t(n), kDumpTextLen - 1);
    const auto* bytes = static_cast<const uint8_t*>(dumpbuffer);
    for (size_t line = 0; line < kFileDumpMaxLines && line * kFileDumpLineBytes < len; ++line) {
        size_t count = std::min(kFileDumpLineBytes, len - line * kFileDumpLineBytes);
        if (used + DumpLineLen(count) > kDumpTextLen - 1) break;
        used += WriteDumpLine(bytes + line * kFileDumpLineBytes, count, text + used);
    }
    text[used] = '\0';
    return text;
}
