#pragma once
// Where one value of an encrypted store lies: small values as an inline plaintext copy, values up
// to 256 bytes as a heap copy, longer ones as the entry's offset plus the cipher status there
// (decrypted again on each read).
//
//   if (tessel::KeyValueHolderCrypt::isValueStoredAsOffset(n)) { ... }
//   tessel::TesselBuffer value = holder.toTesselBuffer(regionStart, crypter);

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "tessel/AESCrypt.h"
#include "tessel/KeyHash.h"
#include "tessel/TesselBuffer.h"

namespace tessel {

enum class KeyValueHolderType : uint8_t {
    Direct = 0,  // inline plaintext, up to 27 bytes
    Memory = 1,  // heap plaintext
    Offset = 2,  // in the file, decrypted on read
};

class KeyValueHolderCrypt {
  public:
    static constexpr size_t SmallValueSize = 27;
    static constexpr size_t MemoryValueLimit = 256;

    static bool isValueStoredAsOffset(size_t valueSize) { return valueSize > MemoryValueLimit; }

    KeyValueHolderCrypt() noexcept;
    // A plaintext copy, inline or on the heap by length.
    KeyValueHolderCrypt(const void* valuePtr, size_t valueLength);
    // Takes over the heap bytes of an owning buffer, else copies.
    explicit KeyValueHolderCrypt(TesselBuffer&& data);
    // An offset holder; its cipher status is set by the caller.
    KeyValueHolderCrypt(uint32_t keyLength, uint32_t valueLength, uint32_t offset);
    KeyValueHolderCrypt(KeyValueHolderCrypt&& other) noexcept;
    KeyValueHolderCrypt& operator=(KeyValueHolderCrypt&& other) noexcept;
    KeyValueHolderCrypt(const KeyValueHolderCrypt&) = delete;
    KeyValueHolderCrypt& operator=(const KeyValueHolderCrypt&) = delete;
    ~KeyValueHolderCrypt();

    KeyValueHolderType type() const { return m_type; }
    uint32_t realValueSize() const;

    // Offset holders only.
    uint32_t offset() const { return m_offset.offset; }
    uint16_t keySize() const { return m_offset.keySize; }
    // Both length varints together.
    uint8_t pbKeyValueSize() const { return m_offset.pbKeyValueSize; }
    AESCryptStatus& cryptStatus() { return m_offset.cryptStatus; }
    const AESCryptStatus& cryptStatus() const { return m_offset.cryptStatus; }

    // A view of the plaintext for copies; for an offset holder a fresh buffer decrypted from
    // `basePtr` (the start of the encoded dictionary) with a clone of `crypter`, which is not
    // moved.
    TesselBuffer toTesselBuffer(const void* basePtr, const AESCrypt* crypter) const;

  private:
    friend class CodedInputDataCrypt;

    void release() noexcept;
    void takeFrom(KeyValueHolderCrypt& other) noexcept;
    void setOffset(uint32_t keyLength, uint32_t valueLength, uint32_t offset);

    KeyValueHolderType m_type = KeyValueHolderType::Direct;
    union {
        struct {
            uint8_t length;
            uint8_t bytes[SmallValueSize];
        } m_direct;
        struct {
            uint32_t size;
            void* ptr;
        } m_memory;
        struct {
            uint8_t pbKeyValueSize;
            uint16_t keySize;
            uint32_t valueSize;
            uint32_t offset;
            AESCryptStatus cryptStatus;
        } m_offset;
    };
};

using TesselMapCrypt = std::unordered_map<std::string, KeyValueHolderCrypt, KeyHash, KeyEqual>;

}  // namespace tessel
