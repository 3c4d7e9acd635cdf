#include "tarn/log/log_zstd_buffer.h"

#include <stdint.h>

#include "tarn/log/log_block_format.h"

using namespace tarn::log;

LogZstdBuffer::LogZstdBuffer(void* pbuffer, size_t len, bool is_compress, const char* pubkey,
                             int level)
    : LogBaseBuffer(pbuffer, len, is_compress, pubkey) {
    if (!is_compress_) return;
    cctx_ = ZSTD_createCCtx();
    if (cctx_ == nullptr) return;
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_windowLog, kZstdWindowLog);
}

LogZstdBuffer::~LogZstdBuffer() {
    if (cctx_ == nullptr) return;
    __EndStep();
    ZSTD_freeCCtx(cctx_);
}

size_t LogZstdBuffer::Compress(const void* src, size_t in_len, void* dst, size_t out_len) {
    if (cctx_ == nullptr) return SIZE_MAX;
    ZSTD_inBuffer in{src, in_len, 0};
    ZSTD_outBuffer out{dst, out_len, 0};
    // A failed step would leave a stream no reader can follow.
    if (ZSTD_isError(ZSTD_compressStream2(cctx_, &out, &in, ZSTD_e_flush))) return SIZE_MAX;
    return out.pos;
}

void LogZstdBuffer::Flush(AutoBuffer& out_buff) {
    if (cctx_ != nullptr) __EndStep();
    LogBaseBuffer::Flush(out_buff);
}

bool LogZstdBuffer::__Reset() {
    if (!LogBaseBuffer::__Reset()) return false;
    if (!is_compress_) return true;
    if (cctx_ == nullptr) return false;
    return !ZSTD_isError(ZSTD_CCtx_reset(cctx_, ZSTD_reset_session_only));
}

uint8_t LogZstdBuffer::__GetMagicSyncStart() {
    return is_crypt_ ? kMagicZstdSyncKeyed : kMagicZstdSyncPlain;
}

uint8_t LogZstdBuffer::__GetMagicAsyncStart() {
    return is_crypt_ ? kMagicZstdAsyncKeyed : kMagicZstdAsyncPlain;
}

// An end step with no output room writes nothing into the block.
void LogZstdBuffer::__EndStep() {
    ZSTD_inBuffer in{nullptr, 0, 0};
    ZSTD_outBuffer out{nullptr, 0, 0};
    ZSTD_compressStream2(cctx_, &out, &in, ZSTD_e_end);
}
