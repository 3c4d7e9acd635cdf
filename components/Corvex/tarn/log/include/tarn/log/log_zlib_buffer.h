#pragma once
// Block buffer whose async blocks hold one raw deflate stream (magic 0x06..0x09).
//
//   LogZlibBuffer buffer(region, len, true, server_key);

#include <zlib.h>

#include "tarn/log/log_base_buffer.h"

class LogZlibBuffer : public LogBaseBuffer {
  public:
    LogZlibBuffer(void* pbuffer, size_t len, bool is_compress, const char* pubkey);
    ~LogZlibBuffer() override;

    size_t Compress(const void* src, size_t in_len, void* dst, size_t out_len) override;
    void Flush(AutoBuffer& out_buff) override;

  private:
    bool __Reset() override;
    uint8_t __GetMagicSyncStart() override;
    uint8_t __GetMagicAsyncStart() override;
    void __EndStream();

    z_stream cstream_{};
    bool stream_open_ = false;
};
