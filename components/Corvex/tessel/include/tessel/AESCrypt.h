#pragma once
// AES-128 in CFB-128 mode as one continuous stream: encrypting in pieces equals encrypting at
// once, and a saved status (running number and feedback register) resumes the stream anywhere.
//
//   tessel::AESCrypt crypt(key.data(), key.size(), iv, tessel::AES_KEY_LEN);
//   tessel::AESCryptStatus status;
//   crypt.getCurStatus(status);
//   crypt.encrypt(plain, cipher, n);
//   tessel::AESCrypt reader = crypt.cloneWithStatus(status);
//   reader.decrypt(cipher, back, n);  // back == plain

#include <cstddef>
#include <cstdint>
#include <memory>

struct aes_key_st;

namespace tessel {

constexpr size_t AES_KEY_LEN = 16;
constexpr size_t AES_KEY_BITSET_LEN = 128;

// The position of a cipher stream.
struct AESCryptStatus {
    uint8_t m_number = 0;  // keystream bytes used of the current block, 0..15
    uint8_t m_vector[AES_KEY_LEN] = {};

    bool operator==(const AESCryptStatus& other) const;
};

class AESCrypt {
  public:
    // Keys longer than 16 bytes are cut, shorter ones padded with zeros; the same for the
    // vector, and without one the key serves as the vector. An empty key makes an inert object.
    AESCrypt(const void* key, size_t keyLength, const void* iv = nullptr, size_t ivLength = 0);
    AESCrypt(AESCrypt&& other) noexcept;
    AESCrypt& operator=(AESCrypt&& other) noexcept;
    AESCrypt(const AESCrypt&) = delete;
    AESCrypt& operator=(const AESCrypt&) = delete;
    ~AESCrypt();

    // `input` and `output` may be the same memory; null pointers or a zero length do nothing.
    void encrypt(const void* input, void* output, size_t length);
    void decrypt(const void* input, void* output, size_t length);

    void getCurStatus(AESCryptStatus& status) const;
    void resetStatus(const AESCryptStatus& status);
    void resetIV(const void* iv = nullptr, size_t ivLength = 0);
    // A copy positioned at `status` that shares this object's key schedule.
    AESCrypt cloneWithStatus(const AESCryptStatus& status) const;
    // The 16 key bytes.
    void getKey(void* output) const;
    bool isClone() const { return m_isClone; }

    // The status `length` bytes before the current position. `encryptedEnd` and `decryptedEnd`
    // point just past the last `length` ciphertext and plaintext bytes processed. The object
    // itself is not changed; a length of 0 leaves `status` untouched.
    void statusBeforeDecrypt(const void* encryptedEnd, const void* decryptedEnd, size_t length,
                             AESCryptStatus& status);

    // 16 unpredictable bytes.
    static void fillRandomIV(void* vector);
    // A random number whose varint32 takes exactly `width` (1 to 5) bytes.
    static uint32_t randomItemSizeHolder(uint32_t width);

  private:
    AESCrypt() = default;
    // `direction` is OpenSSL's AES_ENCRYPT or AES_DECRYPT.
    void runCFB(const void* input, void* output, size_t length, int direction);

    bool m_isClone = false;
    uint32_t m_number = 0;
    std::shared_ptr<const aes_key_st> m_aesKey;
    std::unique_ptr<aes_key_st> m_aesRollbackKey;
    uint8_t m_key[AES_KEY_LEN] = {};
    uint8_t m_vector[AES_KEY_LEN] = {};
};

}  // namespace tessel
