#include "tessel/CodedOutputData.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "tessel/PBUtility.h"

namespace tessel {

CodedOutputData::CodedOutputData(void* ptr, size_t size)
    : m_ptr(static_cast<uint8_t*>(ptr)), m_size(ptr ? size : 0) {}

void CodedOutputData::seek(size_t addedSize) {
    m_position += addedSize;
    if (m_position > m_size) {
        throw std::out_of_range("OutOfSpace");
    }
}

void CodedOutputData::checkRoom(size_t numberOfBytes) const {
    if (numberOfBytes > spaceLeft()) {
        throw std::out_of_range("m_position: " + std::to_string(m_position) +
                                ", numberOfBytes: " + std::to_string(numberOfBytes) +
                                ", m_size: " + std::to_string(m_size));
    }
}

void CodedOutputData::writeRawByte(uint8_t value) {
    if (m_position >= m_size) {
        throw std::out_of_range("m_position: " + std::to_string(m_position) +
                                " m_size: " + std::to_string(m_size));
    }
    m_ptr[m_position++] = value;
}

// A varint32 is the varint of the unsigned 32-bit pattern.
void CodedOutputData::writeRawVarint32(int32_t value) {
    writeRawVarint64(static_cast<int64_t>(static_cast<uint32_t>(value)));
}

void CodedOutputData::writeRawVarint64(int64_t value) {
    auto bits = static_cast<uint64_t>(value);
    while (bits > 0x7f) {
        writeRawByte(static_cast<uint8_t>((bits & 0x7f) | 0x80));
        bits >>= 7;
    }
    writeRawByte(static_cast<uint8_t>(bits));
}

void CodedOutputData::writeRawLittleEndian32(int32_t value) { writeRawData(&value, sizeof(value)); }
void CodedOutputData::writeRawLittleEndian64(int64_t value) { writeRawData(&value, sizeof(value)); }

void CodedOutputData::writeBool(bool value) { writeRawByte(value ? 1 : 0); }

void CodedOutputData::writeInt32(int32_t value) {
    if (value >= 0) {
        writeRawVarint32(value);
    } else {
        writeRawVarint64(value);
    }
}

void CodedOutputData::writeUInt32(uint32_t value) { writeRawVarint32(static_cast<int32_t>(value)); }
void CodedOutputData::writeInt64(int64_t value) { writeRawVarint64(value); }
void CodedOutputData::writeUInt64(uint64_t value) { writeRawVarint64(static_cast<int64_t>(value)); }
void CodedOutputData::writeFloat(float value) { writeRawData(&value, sizeof(value)); }
void CodedOutputData::writeDouble(double value) { writeRawData(&value, sizeof(value)); }
void CodedOutputData::writeFixed32(uint32_t value) { writeRawData(&value, sizeof(value)); }
void CodedOutputData::writeFixed64(uint64_t value) { writeRawData(&value, sizeof(value)); }

void CodedOutputData::writeRawData(const TesselBuffer& data) {
    writeRawData(data.getPtr(), data.length());
}

void CodedOutputData::writeRawData(const void* data, size_t length) {
    if (length == 0) {
        return;
    }
    checkRoom(length);
    std::memcpy(m_ptr + m_position, data, length);
    m_position += length;
}

void CodedOutputData::writeData(const TesselBuffer& data) {
    writeString(std::string_view(static_cast<const char*>(data.getPtr()), data.length()));
}

void CodedOutputData::writeString(std::string_view value) {
    checkRoom(pbRawVarint32Size(static_cast<uint32_t>(value.size())) + value.size());
    writeRawVarint32(static_cast<int32_t>(value.size()));
    writeRawData(value.data(), value.size());
}

}  // namespace tessel
