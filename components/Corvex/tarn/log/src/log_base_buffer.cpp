#include "tarn/log/log_base_buffer.h"

#include <string.h>

#include "tarn/log/log_block_format.h"
#include "tarn/log/log_crypt.h"

using namespace tarn::log;

LogBaseBuffer::LogBaseBuffer(void* pbuffer, size_t len, bool is_compress, const char* pubkey)
    : is_compress_(is_compress), log_crypt_(new LogCrypt(pubkey)) {
    is_crypt_ = log_crypt_->IsCrypt();
    buff_.Attach(pbuffer, len);
    __Fix();
}

LogBaseBuffer::~LogBaseBuffer() { delete log_crypt_; }

uint8_t LogBaseBuffer::__GetMagicEnd() { return kMagicEnd; }

bool LogBaseBuffer::Write(const void* data, size_t input_len, AutoBuffer& out_buff) {
    if (data == nullptr || input_len == 0) return false;
    log_crypt_->CryptSyncLog(static_cast<const char*>(data), input_len, out_buff,
                             __GetMagicSyncStart(), __GetMagicEnd());
    return true;
}

bool LogBaseBuffer::Write(const void* data, size_t length) {
    if (data == nullptr || length == 0) return false;
    if (buff_.Length() == 0 && !__Reset()) return false;

    size_t before_len = buff_.Length();
    // One byte stays free for the tailer the block gets when it is closed.
    size_t room = buff_.MaxLength() - before_len - kTailerLen;
    char* at = static_cast<char*>(buff_.Ptr()) + before_len;
    size_t write_len;
    if (is_compress_) {
        write_len = Compress(data, length, at, room);
        if (write_len == SIZE_MAX) return false;
    } else {
        write_len = length < room ? length : room;
        memcpy(at, data, write_len);
    }

    // Every complete unit before `crypt_from` is enciphered; the clear tail is taken up again.
    size_t crypt_from = before_len - remain_nocrypt_len_;
    size_t old_remain = remain_nocrypt_len_;
    AutoBuffer& out_tmp = crypt_scratch_;
    log_crypt_->CryptAsyncLog(static_cast<const char*>(buff_.Ptr()) + crypt_from,
                              write_len + old_remain, out_tmp, remain_nocrypt_len_);
    memcpy(static_cast<char*>(buff_.Ptr()) + crypt_from, out_tmp.Ptr(), out_tmp.Length());
    size_t new_len = crypt_from + out_tmp.Length();
    buff_.Length(off_t(new_len), new_len);
    LogCrypt::UpdateLogLen(static_cast<char*>(buff_.Ptr()),
                           uint32_t(out_tmp.Length() - old_remain));
    return true;
}

void LogBaseBuffer::Flush(AutoBuffer& out_buff) {
    char* block = static_cast<char*>(buff_.Ptr());
    if (LogCrypt::GetLogLen(block, buff_.Length()) != 0) {
        __Flush();
        out_buff.Write(block, buff_.Length());
    }
    __Clear();
}

bool LogBaseBuffer::__Reset() {
    if (buff_.Ptr() == nullptr || buff_.MaxLength() < kHeaderLen + kTailerLen) return false;
    __Clear();
    log_crypt_->SetHeaderInfo(static_cast<char*>(buff_.Ptr()), is_compress_,
                              __GetMagicAsyncStart());
    buff_.Length(off_t(kHeaderLen), kHeaderLen);
    return true;
}

void LogBaseBuffer::__Flush() {
    char* block = static_cast<char*>(buff_.Ptr());
    LogCrypt::UpdateLogHour(block);
    log_crypt_->SetTailerInfo(block + buff_.Length(), __GetMagicEnd());
    size_t len = buff_.Length() + kTailerLen;
    buff_.Length(off_t(len), len);
}

void LogBaseBuffer::__Clear() {
    if (buff_.Ptr() != nullptr) memset(buff_.Ptr(), 0, buff_.MaxLength());
    buff_.Length(0, 0);
    remain_nocrypt_len_ = 0;
}

void LogBaseBuffer::__Fix() {
    uint32_t raw_log_len = 0;
    size_t len = 0;
    // A header whose block and tailer would run past the region is damaged: not followed.
    if (log_crypt_->Fix(static_cast<const char*>(buff_.Ptr()), buff_.MaxLength(), raw_log_len) &&
        kHeaderLen + uint64_t(raw_log_len) + kTailerLen <= buff_.MaxLength()) {
        len = kHeaderLen + raw_log_len;
    }
    buff_.Length(off_t(len), len);
}
