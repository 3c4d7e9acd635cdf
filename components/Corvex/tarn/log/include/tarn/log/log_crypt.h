#pragma once
// Writes block headers and enciphers async payloads with a key agreed against the server's
// secp256k1 public key (see log_block_format.h).
//
//   LogCrypt crypt(server_key_hex);           // null or malformed: no key, IsCrypt() false
//   AutoBuffer block;
//   crypt.CryptSyncLog(line, len, block, kMagicZlibSyncPlain, kMagicEnd);

#include <stddef.h>
#include <stdint.h>

#include "tarn/comm/autobuffer.h"

class LogCrypt {
  public:
    explicit LogCrypt(const char* pubkey);
    // With a given client key pair instead of a fresh one, so the enciphered bytes can be
    // checked against known answers.
    LogCrypt(const char* pubkey, const uint8_t client_public_key[64],
             const uint8_t client_private_key[32]);
    virtual ~LogCrypt();
    LogCrypt(const LogCrypt&) = delete;
    LogCrypt& operator=(const LogCrypt&) = delete;

    static uint32_t GetHeaderLen();
    static uint32_t GetTailerLen();

    // False unless len covers a header with a valid magic.
    static bool GetLogHour(const char* data, size_t len, int& begin_hour, int& end_hour);
    static void UpdateLogHour(char* data);
    // 0 when len is below a header or the magic is invalid.
    static uint32_t GetLogLen(const char* data, size_t len);
    static void UpdateLogLen(char* data, uint32_t add_len);

    // A whole header at data; numbered headers take the next process-wide sequence number.
    void SetHeaderInfo(char* data, bool numbered, uint8_t magic_start);
    void SetTailerInfo(char* data, uint8_t magic_end);

    // Appends one complete sync block (header, data in clear, tailer) to out_buff.
    void CryptSyncLog(const char* log_data, size_t input_len, AutoBuffer& out_buff,
                      uint8_t magic_start, uint8_t magic_end);
    // Makes out_buff exactly input_len bytes: with a key every complete 8-byte unit enciphered
    // and the remainder (returned in remain_nocrypt_len) in clear; without one a plain copy.
    void CryptAsyncLog(const char* log_data, size_t input_len, AutoBuffer& out_buff,
                       size_t& remain_nocrypt_len);

    bool Fix(const char* data, size_t data_len, uint32_t& raw_log_len);
    bool IsCrypt() const { return is_crypt_; }

  private:
    void __Agree(const uint8_t server_key[64], const uint8_t client_public_key[64],
                 const uint8_t client_private_key[32]);

    uint32_t tea_key_[4] = {};
    uint8_t client_pubkey_[64] = {};  // zero without a key
    bool is_crypt_ = false;
};
