#include "tessel/KeyValueHolderCrypt.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tessel/PBUtility.h"

namespace tessel {

KeyValueHolderCrypt::KeyValueHolderCrypt() noexcept : m_direct{} {}

KeyValueHolderCrypt::KeyValueHolderCrypt(const void* valuePtr, size_t valueLength) : m_direct{} {
    if (valueLength <= SmallValueSize) {
        m_direct.length = static_cast<uint8_t>(valueLength);
        if (valueLength > 0) {
            std::memcpy(m_direct.bytes, valuePtr, valueLength);
        }
        return;
    }
    void* copy = std::malloc(valueLength);
    if (copy == nullptr) {
        throw std::runtime_error(std::strerror(errno));
    }
    std::memcpy(copy, valuePtr, valueLength);
    m_type = KeyValueHolderType::Memory;
    m_memory.size = static_cast<uint32_t>(valueLength);
    m_memory.ptr = copy;
}

KeyValueHolderCrypt::KeyValueHolderCrypt(TesselBuffer&& data) : m_direct{} {
    if (data.isSmall() || data.isNoCopy()) {
        *this = KeyValueHolderCrypt(data.getPtr(), data.length());
        return;
    }
    // An owning heap buffer hands its bytes over instead of being copied.
    m_type = KeyValueHolderType::Memory;
    m_memory.size = static_cast<uint32_t>(data.length());
    m_memory.ptr = data.getPtr();
    data.detach();
}

KeyValueHolderCrypt::KeyValueHolderCrypt(uint32_t keyLength, uint32_t valueLength, uint32_t offset)
    : m_direct{} {
    setOffset(keyLength, valueLength, offset);
}

void KeyValueHolderCrypt::setOffset(uint32_t keyLength, uint32_t valueLength, uint32_t offset) {
    release();
    m_type = KeyValueHolderType::Offset;
    m_offset.pbKeyValueSize =
        static_cast<uint8_t>(pbRawVarint32Size(keyLength) + pbRawVarint32Size(valueLength));
    m_offset.keySize = static_cast<uint16_t>(keyLength);
    m_offset.valueSize = valueLength;
    m_offset.offset = offset;
    m_offset.cryptStatus = AESCryptStatus{};
}

KeyValueHolderCrypt::KeyValueHolderCrypt(KeyValueHolderCrypt&& other) noexcept : m_direct{} {
    takeFrom(other);
}

KeyValueHolderCrypt& KeyValueHolderCrypt::operator=(KeyValueHolderCrypt&& other) noexcept {
    if (this != &other) {
        release();
        takeFrom(other);
    }
    return *this;
}

KeyValueHolderCrypt::~KeyValueHolderCrypt() { release(); }

void KeyValueHolderCrypt::release() noexcept {
    if (m_type == KeyValueHolderType::Memory) {
        std::free(m_memory.ptr);
    }
    m_type = KeyValueHolderType::Direct;
    m_direct = {};
}

void KeyValueHolderCrypt::takeFrom(KeyValueHolderCrypt& other) noexcept {
    m_type = other.m_type;
    switch (m_type) {
        case KeyValueHolderType::Direct:
            m_direct = other.m_direct;
            break;
        case KeyValueHolderType::Memory:
            m_memory = other.m_memory;
            break;
        case KeyValueHolderType::Offset:
            m_offset = other.m_offset;
            break;
    }
    other.m_type = KeyValueHolderType::Direct;
    other.m_direct = {};
}

uint32_t KeyValueHolderCrypt::realValueSize() const {
    switch (m_type) {
        case KeyValueHolderType::Direct:
            return m_direct.length;
        case KeyValueHolderType::Memory:
            return m_memory.size;
        case KeyValueHolderType::Offset:
            return m_offset.valueSize;
    }
    return 0;
}

TesselBuffer KeyValueHolderCrypt::toTesselBuffer(const void* basePtr,
                                                 const AESCrypt* crypter) const {
    switch (m_type) {
        case KeyValueHolderType::Direct:
            return TesselBuffer(m_direct.bytes, m_direct.length, TesselBufferNoCopy);
        case KeyValueHolderType::Memory:
            return TesselBuffer(m_memory.ptr, m_memory.size, TesselBufferNoCopy);
        case KeyValueHolderType::Offset:
            break;
    }
    if (basePtr == nullptr || crypter == nullptr) {
        return TesselBuffer();
    }
    // Decrypting from the saved status needs the key part first; it is dropped 16 bytes at a
    // time through a scratch block.
    AESCrypt decrypter = crypter->cloneWithStatus(m_offset.cryptStatus);
    const auto* cursor = static_cast<const uint8_t*>(basePtr) + m_offset.offset;
    size_t keyPart = m_offset.pbKeyValueSize + m_offset.keySize;
    uint8_t scratch[AES_KEY_LEN];
    while (keyPart > 0) {
        const size_t chunk = std::min(keyPart, AES_KEY_LEN);
        decrypter.decrypt(cursor, scratch, chunk);
        cursor += chunk;
        keyPart -= chunk;
    }
    TesselBuffer value(m_offset.valueSize);
    decrypter.decrypt(cursor, value.getPtr(), m_offset.valueSize);
    return value;
}

}  // namespace tessel
