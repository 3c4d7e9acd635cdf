#define OPENSSL_SUPPRESS_DEPRECATED
#include "tessel/AESCrypt.h"

#include <openssl/aes.h>
#include <openssl/rand.h>
#include <sys/random.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>

namespace tessel {
namespace {

void copyPadded(uint8_t (&dest)[AES_KEY_LEN], const void* source, size_t length) {
    std::memset(dest, 0, AES_KEY_LEN);
    if (source != nullptr && length > 0) {
        std::memcpy(dest, source, std::min(length, AES_KEY_LEN));
    }
}

// Unpredictable bytes from the kernel; OpenSSL's generator only if the kernel refuses.
void randomBytes(void* dest, size_t length) {
    auto* out = static_cast<uint8_t*>(dest);
    while (length > 0) {
        const ssize_t got = getrandom(out, length, 0);
        if (got <= 0) {
            if (RAND_bytes(out, static_cast<int>(length)) == 1) {
                return;
            }
            // Last resort: a time-seeded generator still yields values in range.
            std::mt19937 generator(static_cast<uint32_t>(std::time(nullptr)));
            for (size_t i = 0; i < length; i++) out[i] = static_cast<uint8_t>(generator());
            return;
        }
        out += got;
        length -= static_cast<size_t>(got);
    }
}

}  // namespace

bool AESCryptStatus::operator==(const AESCryptStatus& other) const {
    return m_number == other.m_number && std::memcmp(m_vector, other.m_vector, AES_KEY_LEN) == 0;
}

AESCrypt::AESCrypt(const void* key, size_t keyLength, const void* iv, size_t ivLength) {
    if (key == nullptr || keyLength == 0) {
        return;
    }
    copyPadded(m_key, key, keyLength);
    resetIV(iv, ivLength);
    auto schedule = std::make_shared<AES_KEY>();
    AES_set_encrypt_key(m_key, AES_KEY_BITSET_LEN, schedule.get());
    m_aesKey = std::move(schedule);
}

AESCrypt::AESCrypt(AESCrypt&& other) noexcept = default;
AESCrypt& AESCrypt::operator=(AESCrypt&& other) noexcept = default;
AESCrypt::~AESCrypt() = default;

void AESCrypt::resetIV(const void* iv, size_t ivLength) {
    m_number = 0;
    if (iv != nullptr && ivLength > 0) {
        copyPadded(m_vector, iv, ivLength);
    } else {
        std::memcpy(m_vector, m_key, AES_KEY_LEN);
    }
}

void AESCrypt::encrypt(const void* input, void* output, size_t length) {
    runCFB(input, output, length, AES_ENCRYPT);
}

void AESCrypt::decrypt(const void* input, void* output, size_t length) {
    runCFB(input, output, length, AES_DECRYPT);
}

void AESCrypt::runCFB(const void* input, void* output, size_t length, int direction) {
    if (input == nullptr || output == nullptr || length == 0 || !m_aesKey) {
        return;
    }
    int number = static_cast<int>(m_number);
    AES_cfb128_encrypt(static_cast<const uint8_t*>(input), static_cast<uint8_t*>(output), length,
                       m_aesKey.get(), m_vector, &number, direction);
    m_number = static_cast<uint32_t>(number);
}

void AESCrypt::getCurStatus(AESCryptStatus& status) const {
    status.m_number = static_cast<uint8_t>(m_number);
    std::memcpy(status.m_vector, m_vector, AES_KEY_LEN);
}

void AESCrypt::resetStatus(const AESCryptStatus& status) {
    m_number = status.m_number % AES_KEY_LEN;
    std::memcpy(m_vector, status.m_vector, AES_KEY_LEN);
}

AESCrypt AESCrypt::cloneWithStatus(const AESCryptStatus& status) const {
    AESCrypt clone;
    clone.m_isClone = true;
    clone.m_aesKey = m_aesKey;
    std::memcpy(clone.m_key, m_key, AES_KEY_LEN);
    clone.resetStatus(status);
    return clone;
}

void AESCrypt::getKey(void* output) const { std::memcpy(output, m_key, AES_KEY_LEN); }

void AESCrypt::statusBeforeDecrypt(const void* encryptedEnd, const void* decryptedEnd,
                                   size_t length, AESCryptStatus& status) {
    if (length == 0) {
        return;
    }
    if (!m_aesRollbackKey) {
        m_aesRollbackKey = std::make_unique<AES_KEY>();
        AES_set_decrypt_key(m_key, AES_KEY_BITSET_LEN, m_aesRollbackKey.get());
    }
    const auto* cipher = static_cast<const uint8_t*>(encryptedEnd);
    const auto* plain = static_cast<const uint8_t*>(decryptedEnd);
    uint32_t number = m_number;
    uint8_t vector[AES_KEY_LEN];
    std::memcpy(vector, m_vector, AES_KEY_LEN);

    // Within the current block the register holds ciphertext up to the running number; put the
    // keystream back, and once the block is whole again, decrypt it into the register before.
    if (number > 0) {
        while (number > 0 && length > 0) {
            --number;
            --length;
            --cipher;
            --plain;
            vector[number] = *cipher ^ *plain;
        }
        if (number == 0) {
            AES_decrypt(vector, vector, m_aesRollbackKey.get());
        }
    }
    while (length >= AES_KEY_LEN) {
        cipher -= AES_KEY_LEN;
        plain -= AES_KEY_LEN;
        length -= AES_KEY_LEN;
        for (size_t i = 0; i < AES_KEY_LEN; i++) {
            vector[i] = cipher[i] ^ plain[i];
        }
        AES_decrypt(vector, vector, m_aesRollbackKey.get());
    }
    if (length > 0) {
        cipher -= length;
        plain -= length;
        const size_t start = AES_KEY_LEN - length;
        for (size_t i = 0; i < length; i++) {
            vector[start + i] = cipher[i] ^ plain[i];
        }
        number = static_cast<uint32_t>(start);
    }
    status.m_number = static_cast<uint8_t>(number);
    std::memcpy(status.m_vector, vector, AES_KEY_LEN);
}

void AESCrypt::fillRandomIV(void* vector) { randomBytes(vector, AES_KEY_LEN); }

uint32_t AESCrypt::randomItemSizeHolder(uint32_t width) {
    static constexpr uint32_t lowerBounds[] = {0, 1u << 7, 1u << 14, 1u << 21, 1u << 28};
    static constexpr uint32_t upperBounds[] = {1u << 7, 1u << 14, 1u << 21, 1u << 28};
    uint32_t random = 0;
    randomBytes(&random, sizeof(random));
    if (width < 1 || width > 5) {
        width = 4;
    }
    if (width == 5) {
        return lowerBounds[4] + (random & 0x7fffffffu);
    }
    const uint32_t lower = lowerBounds[width - 1];
    return lower + random % (upperBounds[width - 1] - lower);
}

}  // namespace tessel
