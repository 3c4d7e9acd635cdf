#pragma once
// Bounded reader over the store's byte encoding. Every read checks the bytes left; malformed or
// truncated input throws (std::out_of_range, std::invalid_argument, std::length_error) with the
// messages of the format, and the library catches these before they leave its interface.
//
//   tessel::CodedInputData input(buffer.getPtr(), buffer.length());
//   uint32_t holder = input.readUInt32();
//   std::string key = input.readString();

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tessel/TesselBuffer.h"

namespace tessel {

class KeyValueHolder;

class CodedInputData {
  public:
    CodedInputData(const void* ptr, size_t size)
        : m_ptr(static_cast<const uint8_t*>(ptr)), m_size(ptr != nullptr ? size : 0) {}

    bool isAtEnd() const { return m_position == m_size; }
    size_t getPosition() const { return m_position; }
    size_t size() const { return m_size; }
    // Throws std::out_of_range("OutOfSpace") past the end; the position then stays.
    void seek(size_t addedSize);

    uint8_t readRawByte();
    // A one-byte varint (most lengths and small numbers) decodes inline, without a call.
    int32_t readRawVarint32() {
        if (m_position < m_size && m_ptr[m_position] < 0x80) {
            return m_ptr[m_position++];
        }
        return readLongerVarint32();
    }
    int64_t readRawVarint64();

    bool readBool();
    int32_t readInt32();
    uint32_t readUInt32();
    int64_t readInt64();
    uint64_t readUInt64();
    float readFloat();
    double readDouble();
    uint32_t readFixed32();
    uint64_t readFixed64();

    std::string readString();
    // The same as a view into the input: no copy.
    std::string_view readStringView();
    // The key of an entry, a view into the input: records the entry's offset and the key size
    // in `kvHolder`.
    std::string_view readString(KeyValueHolder& kvHolder);
    // One bytes form. `copy` false gives a view into the input; `exactly` requires the payload to
    // end at the end of the input.
    TesselBuffer readData(bool copy = true, bool exactly = false);
    // The value of an entry: records its sizes in `kvHolder` and skips the value bytes.
    void readData(KeyValueHolder& kvHolder);

    // Unwraps a data-holder value: `data` must be exactly one bytes form; the result is a view.
    static TesselBuffer readRealData(const TesselBuffer& data);

  private:
    int32_t readLongerVarint32();
    template <typename T>
    T readLittleEndian();
    // Runs the varint decoder `decode` over the input, handing it a byte source.
    template <typename Decode>
    auto readVarint(Decode&& decode);

    const uint8_t* m_ptr;
    size_t m_size;
    size_t m_position = 0;
};

}  // namespace tessel
