#include "tarn/comm/log_formater.h"

#include <algorithm>
#include <atomic>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "level_letter.h"
#include "tarn/comm/name_extract.h"

namespace {

// The room test guarantees this much before anything is written, so the header (at most 723
// bytes) is written without further checks.
constexpr size_t kMinFreeForRecord = 5 * 1024;
constexpr size_t kMinFreeForNote = 128;
constexpr size_t kTextReserve = 130;
constexpr size_t kMaxTextLength = 65535;
constexpr size_t kMaxHeaderText = 100;
constexpr size_t kMaxCountedSize = 1024 * 1024;
constexpr size_t kTimeScratch = 64;

// Records dropped for lack of room since the last note; formatting runs on many threads.
std::atomic<int> error_count{0};
std::atomic<int> error_size{0};

// Writes into [p, limit) and never past it.
class Cursor {
  public:
    Cursor(char* p, char* limit) : p_(p), limit_(limit) {}

    void Put(const char* text) { PutBounded(text, static_cast<size_t>(limit_ - p_)); }

    void PutBounded(const char* text, size_t max) {
        if (text == nullptr) return;
        size_t n = std::min(strnlen(text, max), static_cast<size_t>(limit_ - p_));
        memcpy(p_, text, n);
        p_ += n;
    }

    // Signed decimal, no leading zeros, padded with zeros to at least width digits.
    void PutNumber(long long value, int width = 1) {
        char digits[24];
        int n = 0;
        unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (n < width) digits[n++] = '0';
        if (value < 0) PutChar('-');
        while (n > 0) PutChar(digits[--n]);
    }

    void PutChar(char c) {
        if (p_ < limit_) *p_++ = c;
    }

    char* Position() const { return p_; }

  private:
    char* p_;
    char* limit_;
};

// "2024-01-01 +80 03:04:05.345": the zone is the UTC offset in tenths of an hour.
void PutTimeText(Cursor& out, const struct timeval& tv) {
    if (tv.tv_sec == 0) return;
    time_t seconds = tv.tv_sec;
    struct tm tm;
    if (localtime_r(&seconds, &tm) == nullptr) return;

    char scratch[kTimeScratch];
    Cursor time(scratch, scratch + sizeof(scratch) - 1);
    time.PutNumber(1900LL + tm.tm_year, 4);
    time.PutChar('-');
    time.PutNumber(tm.tm_mon + 1, 2);
    time.PutChar('-');
    time.PutNumber(tm.tm_mday, 2);
    time.PutChar(' ');
    long zone = tm.tm_gmtoff / 360;
    if (tm.tm_gmtoff > 0) time.PutChar('+');
    time.PutNumber(zone);
    time.PutChar(' ');
    time.PutNumber(tm.tm_hour, 2);
    time.PutChar(':');
    time.PutNumber(tm.tm_min, 2);
    time.PutChar(':');
    time.PutNumber(tm.tm_sec, 2);
    time.PutChar('.');
    time.PutNumber(tv.tv_usec / 1000, 3);
    *time.Position() = '\0';
    out.PutBounded(scratch, kTimeScratch);
}

// The low 32 bits as a signed number.
long long Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

void PutHeader(Cursor& out, const ReLoggerInfo_t& info, const char* logbody) {
    out.Put("[");
    out.Put(logbody != nullptr ? tarn::comm::LevelLetter(info.level) : "F");
    out.Put("][");
    PutTimeText(out, info.time);
    out.Put("][");
    out.PutNumber(Low32(info.pid));
    out.Put(", ");
    out.PutNumber(Low32(info.tid));
    if (info.tid == info.maintid) out.Put("*");
    out.Put("][");
    out.PutBounded(info.thread_name, kMaxHeaderText);
    out.Put("][");
    out.PutBounded(info.tag, kMaxHeaderText);
    out.Put("][");
    if (info.sequence != nullptr) {
        out.PutBounded(info.sequence, kMaxHeaderText);
        out.Put("][");
    }
    if (info.extra != nullptr) {
        out.PutBounded(info.extra, kMaxHeaderText);
        out.Put("][");
    }
    const char* file_name = ExtractFileName(info.file);
    const char* function = info.function != nullptr ? info.function : "";
    if (file_name[0] != '\0' || function[0] != '\0') {
        out.PutBounded(file_name, kMaxHeaderText);
        out.Put(", ");
        out.PutBounded(function, kMaxHeaderText);
        out.Put(", ");
        out.PutNumber(info.line);
        out.Put("][");
    }
}

void Advance(PtrBuffer& log, size_t n) {
    log.Length(log.Pos() + static_cast<off_t>(n), log.Length() + n);
}

void NoteDroppedRecord(PtrBuffer& log, const char* logbody) {
    error_count.fetch_add(1);
    error_size.store(logbody != nullptr ? static_cast<int>(strnlen(logbody, kMaxCountedSize)) : 0);
    size_t free = log.MaxLength() - log.Length();
    if (free < kMinFreeForNote) return;
    int count = error_count.exchange(0);
    int size = error_size.exchange(0);
    int n = snprintf(static_cast<char*>(log.PosPtr()), free, "[F]log_size <= 5*1024, err(%d, %d)\n",
                     count, size);
    if (n > 0) Advance(log, std::min(static_cast<size_t>(n), free - 1));
}

}  // namespace

void log_formater(const ReLoggerInfo_t* info, const char* logbody, PtrBuffer& log) {
    if (log.MaxLength() <= log.Length() + kMinFreeForRecord) {
        NoteDroppedRecord(log, logbody);
        return;
    }

    char* const begin = static_cast<char*>(log.PosPtr());
    char* const limit = static_cast<char*>(log.Ptr()) + log.MaxLength();
    if (info != nullptr) {
        Cursor header(begin, limit);
        PutHeader(header, *info, logbody);
        Advance(log, static_cast<size_t>(header.Position() - begin));
    }

    if (logbody == nullptr) {
        static const char kNullBody[] = "error!! NULL==_logbody";
        log.Write(kNullBody, sizeof(kNullBody) - 1);
    } else {
        size_t free = log.MaxLength() - log.Length();
        size_t limit_len = free < kTextReserve + 1 ? 0 : free - kTextReserve;
        limit_len = std::min(limit_len, kMaxTextLength);
        log.Write(logbody, strnlen(logbody, limit_len));
    }

    const char* data = static_cast<const char*>(log.Ptr());
    if (log.Pos() == 0 || data[log.Pos() - 1] != '\n') log.Write("\n", 1);
}
