#include "tessel/CodedInputDataCrypt.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "VarintReader.h"
#include "tessel/KeyValueHolderCrypt.h"
#include "tessel/PBUtility.h"

namespace tessel {
namespace {

constexpr size_t kInitialBufferSize = 32;

// The next multiple of 16 at or above `value`.
size_t roundUpToBlock(size_t value) {
    return (value + AES_KEY_LEN - 1) / AES_KEY_LEN * AES_KEY_LEN;
}

uint8_t* reallocOrThrow(uint8_t* ptr, size_t size) {
    void* grown = std::realloc(ptr, size);
    if (grown == nullptr) {
        throw std::runtime_error(std::strerror(errno));
    }
    return static_cast<uint8_t*>(grown);
}

}  // namespace

CodedInputDataCrypt::CodedInputDataCrypt(const void* ptr, size_t size, AESCrypt& decrypter)
    : m_ptr(static_cast<const uint8_t*>(ptr)), m_size(ptr ? size : 0), m_decrypter(decrypter) {
    m_decryptBuffer = reallocOrThrow(nullptr, kInitialBufferSize);
    m_decryptBufferSize = kInitialBufferSize;
    AESCryptStatus status;
    m_decrypter.getCurStatus(status);
    // Buffer index modulo 16 always equals the byte's place in its cipher block.
    m_decryptBufferPosition = status.m_number;
    m_decryptBufferDecryptLength = status.m_number;
    m_decryptBufferDiscardPosition = status.m_number;
}

CodedInputDataCrypt::~CodedInputDataCrypt() { std::free(m_decryptBuffer); }

void CodedInputDataCrypt::seek(size_t addedSize) {
    if (addedSize > m_size - m_position) {
        throw std::out_of_range("OutOfSpace");
    }
    m_position += addedSize;
    m_decryptPosition += addedSize;
    AESCryptStatus status;
    m_decrypter.getCurStatus(status);
    m_decryptBufferPosition = status.m_number;
    m_decryptBufferDecryptLength = status.m_number;
    m_decryptBufferDiscardPosition = status.m_number;
}

void CodedInputDataCrypt::consumeBytes(size_t length, bool discardPreData) {
    if (discardPreData) {
        m_decryptBufferDiscardPosition = m_decryptBufferPosition;
    }
    if (bufferedBytes() >= length) {
        return;
    }
    const size_t missing = length - bufferedBytes();
    AESCryptStatus status;
    m_decrypter.getCurStatus(status);
    size_t bytesToDecrypt = roundUpToBlock(status.m_number + missing) - status.m_number;
    bytesToDecrypt = std::min(bytesToDecrypt, m_size - m_decryptPosition);
    if (bytesToDecrypt == 0) {
        return;
    }

    if (m_decryptBufferDecryptLength + bytesToDecrypt > m_decryptBufferSize &&
        m_decryptBufferDiscardPosition >= AES_KEY_LEN) {
        // Drop whole blocks only, so the buffer stays aligned with the cipher blocks.
        const size_t drop = m_decryptBufferDiscardPosition / AES_KEY_LEN * AES_KEY_LEN;
        std::memmove(m_decryptBuffer, m_decryptBuffer + drop, m_decryptBufferDecryptLength - drop);
        m_decryptBufferPosition -= drop;
        m_decryptBufferDecryptLength -= drop;
        m_decryptBufferDiscardPosition = 0;
    }
    if (m_decryptBufferDecryptLength + bytesToDecrypt > m_decryptBufferSize) {
        m_decryptBuffer = reallocOrThrow(m_decryptBuffer, m_decryptBufferSize + bytesToDecrypt);
        m_decryptBufferSize += bytesToDecrypt;
    }
    m_decrypter.decrypt(m_ptr + m_decryptPosition, m_decryptBuffer + m_decryptBufferDecryptLength,
                        bytesToDecrypt);
    m_decryptPosition += bytesToDecrypt;
    m_decryptBufferDecryptLength += bytesToDecrypt;
}

void CodedInputDataCrypt::skipBytes(size_t length) {
    if (length > m_size - m_position) {
        throw std::out_of_range(reachEndMessage(m_position, m_size));
    }
    m_position += length;
    if (bufferedBytes() >= length) {
        m_decryptBufferPosition += length;
        return;
    }
    const size_t missing = length - bufferedBytes();
    AESCryptStatus status;
    m_decrypter.getCurStatus(status);
    // Only a consume that reached the end of the input leaves the stream inside a block, and
    // then everything is buffered already.
    assert(status.m_number == 0);
    const size_t bytesToDecrypt = std::min(roundUpToBlock(missing), m_size - m_decryptPosition);
    size_t done = 0;
    size_t lastChunk = 0;
    while (done < bytesToDecrypt) {
        lastChunk = std::min(AES_KEY_LEN, bytesToDecrypt - done);
        m_decrypter.decrypt(m_ptr + m_decryptPosition + done, m_decryptBuffer, lastChunk);
        done += lastChunk;
    }
    m_decryptPosition += bytesToDecrypt;
    m_decryptBufferDecryptLength = lastChunk;
    m_decryptBufferPosition = lastChunk - (bytesToDecrypt - missing);
    m_decryptBufferDiscardPosition = 0;
}

uint8_t CodedInputDataCrypt::readRawByte() {
    if (m_position == m_size) {
        throw std::out_of_range(reachEndMessage(m_position, m_size));
    }
    consumeBytes(1);
    m_position++;
    return m_decryptBuffer[m_decryptBufferPosition++];
}

int32_t CodedInputDataCrypt::readRawVarint32() {
    consumeBytes(MaxVarintSize);
    return readVarint32([this] { return readRawByte(); });
}

int32_t CodedInputDataCrypt::readInt32() { return readRawVarint32(); }
uint32_t CodedInputDataCrypt::readUInt32() { return static_cast<uint32_t>(readRawVarint32()); }

std::string CodedInputDataCrypt::readString() {
    const int32_t prefix = readRawVarint32();
    const size_t length = checkLengthPrefix(prefix, m_size - m_position);
    consumeBytes(length);
    std::string result(reinterpret_cast<const char*>(m_decryptBuffer + m_decryptBufferPosition),
                       length);
    m_position += length;
    m_decryptBufferPosition += length;
    return result;
}

std::string CodedInputDataCrypt::readString(KeyValueHolderCrypt& kvHolder) {
    consumeBytes(MaxVarintSize, true);
    const size_t offset = m_position;
    std::string key = readString();
    if (key.size() > UINT16_MAX) {
        throw std::length_error("InvalidProtocolBuffer keyTooLong");
    }
    kvHolder.setOffset(static_cast<uint32_t>(key.size()), 0, static_cast<uint32_t>(offset));
    return key;
}

void CodedInputDataCrypt::readData(KeyValueHolderCrypt& kvHolder) {
    const int32_t prefix = readRawVarint32();
    const size_t length = checkLengthPrefix(prefix, m_size - m_position);
    if (!KeyValueHolderCrypt::isValueStoredAsOffset(length)) {
        consumeBytes(length);
        kvHolder = KeyValueHolderCrypt(m_decryptBuffer + m_decryptBufferPosition, length);
        m_position += length;
        m_decryptBufferPosition += length;
        return;
    }
    const uint32_t keySize = kvHolder.keySize();
    const uint32_t offset = kvHolder.offset();
    kvHolder.setOffset(keySize, static_cast<uint32_t>(length), offset);
    // Varints as found in the input, which need not be the shortest form.
    const size_t keyPart = m_position - offset;
    kvHolder.m_offset.pbKeyValueSize = static_cast<uint8_t>(keyPart - keySize);
    // The status at the entry's start: roll back over what is decrypted but unread and over the
    // key part just read, both still in the buffer since the key was read with discard.
    m_decrypter.statusBeforeDecrypt(m_ptr + m_decryptPosition,
                                    m_decryptBuffer + m_decryptBufferDecryptLength,
                                    bufferedBytes() + keyPart, kvHolder.cryptStatus());
    skipBytes(length);
}

}  // namespace tessel
