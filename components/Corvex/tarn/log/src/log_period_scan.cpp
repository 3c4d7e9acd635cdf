// LogBaseBuffer::GetPeriodLogs: finds the byte range of the blocks of an hour range in a file.

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <string>

#include "format_text.h"
#include "tarn/log/log_base_buffer.h"
#include "tarn/log/log_block_format.h"
#include "tarn/log/log_crypt.h"

using namespace tarn::log;

namespace {

constexpr size_t kMessageLen = 1024;
constexpr size_t kMaxHourReport = 0xFFFFF;

}  // namespace

bool LogBaseBuffer::GetPeriodLogs(const char* log_path, int begin_hour, int end_hour,
                                  unsigned long& begin_pos, unsigned long& end_pos,
                                  std::string& err_msg) {
    if (log_path == nullptr || end_hour <= begin_hour) {
        err_msg += FormatText(kMessageLen, "NULL == _logPath || _endHour <= _beginHour, %d, %d",
                              begin_hour, end_hour);
        return false;
    }
    FILE* file = fopen(log_path, "rb");
    if (file == nullptr) {
        err_msg += FormatText(kMessageLen, "open file fail:%s", strerror(errno));
        return false;
    }
    if (fseek(file, 0, SEEK_END) != 0) {
        err_msg += FormatText(kMessageLen, "fseek(file, 0, SEEK_END):%s", strerror(errno));
        fclose(file);
        return false;
    }
    long file_size = ftell(file);
    if (fseek(file, 0, SEEK_SET) != 0) {
        err_msg += FormatText(kMessageLen, "fseek(file, 0, SEEK_SET) error:%s", strerror(errno));
        fclose(file);
        return false;
    }

    begin_pos = 0;
    end_pos = 0;
    bool found = false;
    int last_end = -1;
    long last_after = 0;
    std::string kept;
    char header[kHeaderLen];

    while (!feof(file) && !ferror(file)) {
        if (ftell(file) + long(kHeaderLen + kTailerLen) > file_size) {
            kept = "ftell(file) + __GetHeaderLen() + sizeof(kMagicEnd)) > file_size error";
            break;
        }
        long before_len = ftell(file);
        if (fread(header, 1, kHeaderLen, file) != kHeaderLen) {
            kept =
                FormatText(kMessageLen,
                           "fread(buff.Ptr(), 1, __GetHeaderLen(), file) error:%s, before_len:%ld.",
                           strerror(errno), before_len);
            break;
        }
        uint32_t len = LogCrypt::GetLogLen(header, kHeaderLen);
        bool resync = !IsValidMagic(uint8_t(header[kMagicOffset])) ||
                      ftell(file) + long(len) + long(kTailerLen) > file_size;
        if (!resync) {
            if (fseek(file, long(len), SEEK_CUR) != 0) {
                kept = FormatText(kMessageLen,
                                  "fseek(file, len, SEEK_CUR):%s, before_len:%ld, len:%u.",
                                  strerror(errno), before_len, len);
                break;
            }
            uint8_t end = 0;
            if (fread(&end, 1, 1, file) != 1) {
                kept = FormatText(kMessageLen,
                                  "fread(&end, 1, 1, file) err:%s, before_len:%ld, len:%u.",
                                  strerror(errno), before_len, len);
                break;
            }
            resync = end != kMagicEnd;
        }
        if (resync) {
            if (fseek(file, before_len + 1, SEEK_SET) != 0) {
                kept = FormatText(kMessageLen,
                                  "fseek(file, before_len+1, SEEK_SET) err:%s, before_len:%ld.",
                                  strerror(errno), before_len);
                break;
            }
            continue;
        }

        int b = 0;
        int e = 0;
        if (!LogCrypt::GetLogHour(header, kHeaderLen, b, e)) {
            kept = FormatText(
                kMessageLen,
                "__GetLogHour(buff.Ptr(), buff.Length(), beginHour, endHour) err, before_len:%ld.",
                before_len);
            break;
        }
        // A block that ran past midnight counts for the hour it ended in.
        if (b > e) b = e;
        if (err_msg.size() <= kMaxHourReport) {
            err_msg += std::to_string(b) + "-" + std::to_string(e) + " ";
        }

        long after = ftell(file);
        if (!found) {
            if ((b < begin_hour && e >= begin_hour) || (last_end < begin_hour && b >= begin_hour)) {
                begin_pos = (unsigned long)before_len;
                found = true;
            }
            if (!found) {
                last_end = e;
                last_after = after;
                continue;
            }
        }
        if (b < end_hour && e >= end_hour) end_pos = (unsigned long)after;
        if (last_end < end_hour && b >= end_hour) end_pos = (unsigned long)last_after;
        last_end = e;
        last_after = after;
    }

    if (found && last_end < end_hour) end_pos = (unsigned long)file_size;
    fclose(file);

    if (end_pos > begin_pos) return true;
    err_msg += kept;
    err_msg += FormatText(kMessageLen, "begintpos:%lu, endpos:%lu, filesize:%ld.", begin_pos,
                          end_pos, file_size);
    return false;
}
