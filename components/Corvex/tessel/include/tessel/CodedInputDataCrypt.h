#pragma once
// Reader over an encrypted dictionary that decrypts as it reads, keeping its buffer aligned with
// the 16-byte cipher blocks so that long values can be skipped and located by cipher status.
// Errors throw as in CodedInputData.
//
//   crypter.resetIV(iv, tessel::AES_KEY_LEN);
//   tessel::CodedInputDataCrypt input(region, size, crypter);
//   input.readUInt32();  // the item size holder

#include <cstddef>
#include <cstdint>
#include <string>

#include "tessel/AESCrypt.h"

namespace tessel {

class KeyValueHolderCrypt;

class CodedInputDataCrypt {
  public:
    CodedInputDataCrypt(const void* ptr, size_t size, AESCrypt& decrypter);
    CodedInputDataCrypt(const CodedInputDataCrypt&) = delete;
    CodedInputDataCrypt& operator=(const CodedInputDataCrypt&) = delete;
    ~CodedInputDataCrypt();

    bool isAtEnd() const { return m_position == m_size; }
    size_t getPosition() const { return m_position; }
    // Advances without decrypting; the caller has positioned the decrypter there already.
    void seek(size_t addedSize);

    uint8_t readRawByte();
    int32_t readRawVarint32();
    int32_t readInt32();
    uint32_t readUInt32();

    std::string readString();
    // The key of an entry: records its offset and key size in `kvHolder`.
    std::string readString(KeyValueHolderCrypt& kvHolder);
    // The value of an entry: a plaintext copy, or for a long value its offset and cipher status.
    void readData(KeyValueHolderCrypt& kvHolder);

  private:
    // Makes sure the next `length` bytes are decrypted in the buffer.
    void consumeBytes(size_t length, bool discardPreData = false);
    void skipBytes(size_t length);
    size_t bufferedBytes() const { return m_decryptBufferDecryptLength - m_decryptBufferPosition; }

    const uint8_t* m_ptr;
    size_t m_size;
    size_t m_position = 0;
    size_t m_decryptPosition = 0;
    AESCrypt& m_decrypter;

    uint8_t* m_decryptBuffer = nullptr;
    size_t m_decryptBufferSize = 0;
    size_t m_decryptBufferPosition = 0;
    size_t m_decryptBufferDecryptLength = 0;
    size_t m_decryptBufferDiscardPosition = 0;
};

}  // namespace tessel
