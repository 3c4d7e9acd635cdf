#include "tarn/log/log_zlib_buffer.h"

#include <stdint.h>

#include "tarn/log/log_block_format.h"

using namespace tarn::log;

LogZlibBuffer::LogZlibBuffer(void* pbuffer, size_t len, bool is_compress, const char* pubkey)
    : LogBaseBuffer(pbuffer, len, is_compress, pubkey) {}

LogZlibBuffer::~LogZlibBuffer() { __EndStream(); }

size_t LogZlibBuffer::Compress(const void* src, size_t in_len, void* dst, size_t out_len) {
    if (!stream_open_) return SIZE_MAX;
    cstream_.next_in = static_cast<Bytef*>(const_cast<void*>(src));
    cstream_.avail_in = uInt(in_len);
    cstream_.next_out = static_cast<Bytef*>(dst);
    cstream_.avail_out = uInt(out_len);
    if (deflate(&cstream_, Z_SYNC_FLUSH) != Z_OK) return SIZE_MAX;
    return out_len - cstream_.avail_out;
}

void LogZlibBuffer::Flush(AutoBuffer& out_buff) {
    __EndStream();
    LogBaseBuffer::Flush(out_buff);
}

bool LogZlibBuffer::__Reset() {
    if (!LogBaseBuffer::__Reset()) return false;
    if (!is_compress_) return true;
    __EndStream();
    cstream_ = z_stream{};
    if (deflateInit2(&cstream_, kDeflateLevel, Z_DEFLATED, kDeflateWindowBits, kDeflateMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    stream_open_ = true;
    return true;
}

uint8_t LogZlibBuffer::__GetMagicSyncStart() {
    return is_crypt_ ? kMagicZlibSyncKeyed : kMagicZlibSyncPlain;
}

uint8_t LogZlibBuffer::__GetMagicAsyncStart() {
    return is_crypt_ ? kMagicZlibAsyncKeyed : kMagicZlibAsyncPlain;
}

void LogZlibBuffer::__EndStream() {
    if (!stream_open_) return;
    deflateEnd(&cstream_);
    stream_open_ = false;
}
