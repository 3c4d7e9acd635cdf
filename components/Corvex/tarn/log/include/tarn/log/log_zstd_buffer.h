#pragma once
// Block buffer whose async blocks hold one zstd stream (magic 0x0A..0x0D).
//
//   LogZstdBuffer buffer(region, len, true, server_key, 6);

#include <zstd.h>

#include "tarn/log/log_base_buffer.h"

class LogZstdBuffer : public LogBaseBuffer {
  public:
    LogZstdBuffer(void* pbuffer, size_t len, bool is_compress, const char* pubkey, int level);
    ~LogZstdBuffer() override;

    size_t Compress(const void* src, size_t in_len, void* dst, size_t out_len) override;
    void Flush(AutoBuffer& out_buff) override;

  private:
    bool __Reset() override;
    uint8_t __GetMagicSyncStart() override;
    uint8_t __GetMagicAsyncStart() override;
    void __EndStep();

    ZSTD_CCtx* cctx_ = nullptr;
};
