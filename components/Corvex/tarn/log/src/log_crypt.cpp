#include "tarn/log/log_crypt.h"

#include <atomic>
#include <string.h>
#include <time.h>

#include <openssl/crypto.h>

#include "tarn/log/log_block_format.h"
#include "tarn/log/secp256k1.h"
#include "tarn/log/tea.h"

using namespace tarn::log;

namespace {

// One counter for the whole process; a numbered header never carries 0.
std::atomic<uint16_t> sg_seq{0};

uint16_t NextSequence() {
    uint16_t old = sg_seq.load(std::memory_order_relaxed);
    uint16_t next;
    do {
        next = old == UINT16_MAX ? 1 : uint16_t(old + 1);
    } while (!sg_seq.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return next;
}

int LocalHour() {
    time_t now = time(nullptr);
    struct tm tm_now {};
    localtime_r(&now, &tm_now);
    return tm_now.tm_hour;
}

uint32_t LoadLe32(const char* p) {
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void StoreLe32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = char(uint8_t(v >> (8 * i)));
}

bool HasHeader(const char* data, size_t len) {
    return data != nullptr && len >= kHeaderLen && IsValidMagic(uint8_t(data[kMagicOffset]));
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseServerKey(const char* text, uint8_t key[64]) {
    if (text == nullptr || strnlen(text, 256) != kServerKeyHexLen) return false;
    for (size_t i = 0; i < kSecp256k1PublicKeyLen; ++i) {
        int hi = HexValue(text[2 * i]);
        int lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        key[i] = uint8_t(hi << 4 | lo);
    }
    return true;
}

}  // namespace

LogCrypt::LogCrypt(const char* pubkey) {
    uint8_t server_key[kSecp256k1PublicKeyLen];
    if (!ParseServerKey(pubkey, server_key)) return;
    uint8_t client_pub[kSecp256k1PublicKeyLen];
    uint8_t client_priv[kSecp256k1PrivateKeyLen];
    if (Secp256k1MakeKey(client_pub, client_priv)) __Agree(server_key, client_pub, client_priv);
    // The private key must not outlive the agreement.
    OPENSSL_cleanse(client_priv, sizeof(client_priv));
}

LogCrypt::LogCrypt(const char* pubkey, const uint8_t client_public_key[64],
                   const uint8_t client_private_key[32]) {
    uint8_t server_key[kSecp256k1PublicKeyLen];
    if (ParseServerKey(pubkey, server_key)) {
        __Agree(server_key, client_public_key, client_private_key);
    }
}

void LogCrypt::__Agree(const uint8_t server_key[64], const uint8_t client_public_key[64],
                       const uint8_t client_private_key[32]) {
    uint8_t secret[kSecp256k1SecretLen];
    if (Secp256k1SharedSecret(server_key, client_private_key, secret)) {
        memcpy(client_pubkey_, client_public_key, sizeof(client_pubkey_));
        TeaKeyFromBytes(secret, tea_key_);
        is_crypt_ = true;
    }
    OPENSSL_cleanse(secret, sizeof(secret));
}

LogCrypt::~LogCrypt() { OPENSSL_cleanse(tea_key_, sizeof(tea_key_)); }

uint32_t LogCrypt::GetHeaderLen() { return uint32_t(kHeaderLen); }

uint32_t LogCrypt::GetTailerLen() { return uint32_t(kTailerLen); }

bool LogCrypt::GetLogHour(const char* data, size_t len, int& begin_hour, int& end_hour) {
    if (!HasHeader(data, len)) return false;
    begin_hour = int8_t(data[kBeginHourOffset]);
    end_hour = int8_t(data[kEndHourOffset]);
    return true;
}

void LogCrypt::UpdateLogHour(char* data) { data[kEndHourOffset] = char(LocalHour()); }

uint32_t LogCrypt::GetLogLen(const char* data, size_t len) {
    if (!HasHeader(data, len)) return 0;
    return LoadLe32(data + kLengthOffset);
}

void LogCrypt::UpdateLogLen(char* data, uint32_t add_len) {
    uint32_t old = GetLogLen(data, kHeaderLen);
    StoreLe32(data + kLengthOffset, old + add_len);
}

void LogCrypt::SetHeaderInfo(char* data, bool numbered, uint8_t magic_start) {
    data[kMagicOffset] = char(magic_start);
    uint16_t seq = numbered ? NextSequence() : 0;
    data[kSequenceOffset] = char(uint8_t(seq));
    data[kSequenceOffset + 1] = char(uint8_t(seq >> 8));
    int hour = LocalHour();
    data[kBeginHourOffset] = char(hour);
    data[kEndHourOffset] = char(hour);
    StoreLe32(data + kLengthOffset, 0);
    memcpy(data + kClientKeyOffset, client_pubkey_, kClientKeyLen);
}

void LogCrypt::SetTailerInfo(char* data, uint8_t magic_end) { data[0] = char(magic_end); }

void LogCrypt::CryptSyncLog(const char* log_data, size_t input_len, AutoBuffer& out_buff,
                            uint8_t magic_start, uint8_t magic_end) {
    size_t start = out_buff.Length();
    size_t block_len = kHeaderLen + input_len + kTailerLen;
    out_buff.Seek(0, AutoBuffer::SeekEnd);
    out_buff.AllocWrite(block_len);
    if (out_buff.Length() < start + block_len) return;  // allocation failed
    out_buff.Seek(0, AutoBuffer::SeekEnd);
    char* block = static_cast<char*>(out_buff.Ptr(off_t(start)));
    SetHeaderInfo(block, false, magic_start);
    StoreLe32(block + kLengthOffset, uint32_t(input_len));
    memcpy(block + kHeaderLen, log_data, input_len);
    SetTailerInfo(block + kHeaderLen + input_len, magic_end);
}

void LogCrypt::CryptAsyncLog(const char* log_data, size_t input_len, AutoBuffer& out_buff,
                             size_t& remain_nocrypt_len) {
    out_buff.Length(0, 0);
    out_buff.Write(log_data, input_len);
    if (out_buff.Length() != input_len) return;
    if (!is_crypt_) {
        remain_nocrypt_len = 0;
        return;
    }
    remain_nocrypt_len = input_len % kTeaUnitLen;
    auto* p = static_cast<uint8_t*>(out_buff.Ptr());
    for (size_t i = 0; i + kTeaUnitLen <= input_len; i += kTeaUnitLen) {
        TeaEncryptUnit(p + i, tea_key_);
    }
}

bool LogCrypt::Fix(const char* data, size_t data_len, uint32_t& raw_log_len) {
    if (!HasHeader(data, data_len)) return false;
    raw_log_len = GetLogLen(data, data_len);
    return true;
}
