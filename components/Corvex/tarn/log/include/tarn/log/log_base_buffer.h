#pragma once
// Gathers records into the current block inside one fixed memory region that the caller owns
// (the appender's mapped cache file or a heap block), so an open block survives a crash.
//
//   LogZlibBuffer buffer(region, 153600, true, server_key);  // takes over a block left there
//   buffer.Write(line, len);        // async: compressed, enciphered, appended to the block
//   AutoBuffer out;
//   buffer.Flush(out);              // out holds the closed block; the region is empty again
//
// Not safe for concurrent use: the owner serialises every call.

#include <stddef.h>
#include <stdint.h>
#include <string>

#include "tarn/comm/autobuffer.h"
#include "tarn/comm/ptrbuffer.h"

class LogCrypt;

class LogBaseBuffer {
  public:
    LogBaseBuffer(void* pbuffer, size_t len, bool is_compress, const char* pubkey);
    virtual ~LogBaseBuffer();
    LogBaseBuffer(const LogBaseBuffer&) = delete;
    LogBaseBuffer& operator=(const LogBaseBuffer&) = delete;

    // Byte range [begin_pos, end_pos) of the blocks that cover hours [begin_hour, end_hour) in a
    // log file. Failures are described in err_msg.
    static bool GetPeriodLogs(const char* log_path, int begin_hour, int end_hour,
                              unsigned long& begin_pos, unsigned long& end_pos,
                              std::string& err_msg);

    PtrBuffer& GetData() { return buff_; }

    // Bytes written into dst, or SIZE_MAX on failure.
    virtual size_t Compress(const void* src, size_t in_len, void* dst, size_t out_len) = 0;
    // Closes the open block into out_buff (nothing for a block without records) and empties
    // the region.
    virtual void Flush(AutoBuffer& out_buff);

    // Sync write: appends one plain block to out_buff; the region is not touched.
    bool Write(const void* data, size_t input_len, AutoBuffer& out_buff);
    // Async write into the open block, starting one when none is open.
    bool Write(const void* data, size_t length);

  protected:
    virtual bool __Reset();
    void __Flush();
    void __Clear();
    void __Fix();
    virtual uint8_t __GetMagicSyncStart() = 0;
    virtual uint8_t __GetMagicAsyncStart() = 0;
    static uint8_t __GetMagicEnd();

    PtrBuffer buff_;
    bool is_compress_;
    LogCrypt* log_crypt_;
    bool is_crypt_;
    size_t remain_nocrypt_len_ = 0;
    // Reused by every async write, so that a record costs no allocation.
    AutoBuffer crypt_scratch_;
};
