#pragma once
// Bounded writer of the store's byte encoding over caller-owned memory. Writing past the end
// throws std::out_of_range and writes nothing of that value; the library catches it.
//
//   tessel::TesselBuffer buffer(tessel::pbRawVarint32Size(n) + n);
//   tessel::CodedOutputData output(buffer.getPtr(), buffer.length());
//   output.writeData(value);

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tessel/TesselBuffer.h"

namespace tessel {

class CodedOutputData {
  public:
    CodedOutputData(void* ptr, size_t size);

    size_t spaceLeft() const { return m_size > m_position ? m_size - m_position : 0; }
    // Advances even when that passes the end (then throws "OutOfSpace"); later writes fail.
    void seek(size_t addedSize);
    void reset() { m_position = 0; }
    size_t getPosition() const { return m_position; }
    void setPosition(size_t position) { m_position = position; }

    void writeRawByte(uint8_t value);
    void writeRawVarint32(int32_t value);
    void writeRawVarint64(int64_t value);
    void writeRawLittleEndian32(int32_t value);
    void writeRawLittleEndian64(int64_t value);

    void writeBool(bool value);
    void writeInt32(int32_t value);
    void writeUInt32(uint32_t value);
    void writeInt64(int64_t value);
    void writeUInt64(uint64_t value);
    void writeFloat(float value);
    void writeDouble(double value);
    void writeFixed32(uint32_t value);
    void writeFixed64(uint64_t value);

    // The bytes without a length prefix.
    void writeRawData(const TesselBuffer& data);
    void writeRawData(const void* data, size_t length);
    // Varint32 length, then the bytes.
    void writeData(const TesselBuffer& data);
    void writeString(std::string_view value);

  private:
    void checkRoom(size_t numberOfBytes) const;

    uint8_t* m_ptr;
    size_t m_size;
    size_t m_position = 0;
};

}  // namespace tessel
