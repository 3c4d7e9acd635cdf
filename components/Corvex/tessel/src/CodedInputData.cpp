#include "tessel/CodedInputData.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "VarintReader.h"
#include "tessel/KeyValueHolder.h"

namespace tessel {

void CodedInputData::seek(size_t addedSize) {
    if (addedSize > m_size - m_position) {
        throw std::out_of_range("OutOfSpace");
    }
    m_position += addedSize;
}

namespace {

// Out of line so that the readers around it stay small enough to inline.
[[noreturn]] [[gnu::noinline]] [[gnu::cold]] void throwReachEnd(size_t position, size_t size) {
    throw std::out_of_range(reachEndMessage(position, size));
}

}  // namespace

uint8_t CodedInputData::readRawByte() {
    if (m_position == m_size) {
        throwReachEnd(m_position, m_size);
    }
    return m_ptr[m_position++];
}

// Decodes through a local cursor: stores to a member between the byte loads would make the
// compiler reload the member fields after each one.
template <typename Decode>
auto CodedInputData::readVarint(Decode&& decode) {
    const uint8_t* cursor = m_ptr + m_position;
    if (m_size - m_position >= kMaxVarintBytes) {
        const auto value = decode([&cursor] { return *cursor++; });
        m_position = static_cast<size_t>(cursor - m_ptr);
        return value;
    }
    const uint8_t* const end = m_ptr + m_size;
    const auto value = decode([&] {
        if (cursor == end) {
            m_position = m_size;
            throwReachEnd(m_position, m_size);
        }
        return *cursor++;
    });
    m_position = static_cast<size_t>(cursor - m_ptr);
    return value;
}

int32_t CodedInputData::readLongerVarint32() {
    return readVarint([](auto&& nextByte) { return readVarint32(nextByte); });
}

int64_t CodedInputData::readRawVarint64() {
    return readVarint([](auto&& nextByte) { return readVarint64(nextByte); });
}

template <typename T>
T CodedInputData::readLittleEndian() {
    if (m_size - m_position < sizeof(T)) {
        throw std::out_of_range(reachEndMessage(m_position, m_size));
    }
    T value;
    std::memcpy(&value, m_ptr + m_position, sizeof(T));
    m_position += sizeof(T);
    return value;
}

bool CodedInputData::readBool() { return readRawVarint32() != 0; }
int32_t CodedInputData::readInt32() { return readRawVarint32(); }
uint32_t CodedInputData::readUInt32() { return static_cast<uint32_t>(readRawVarint32()); }
int64_t CodedInputData::readInt64() { return readRawVarint64(); }
uint64_t CodedInputData::readUInt64() { return static_cast<uint64_t>(readRawVarint64()); }
float CodedInputData::readFloat() { return readLittleEndian<float>(); }
double CodedInputData::readDouble() { return readLittleEndian<double>(); }
uint32_t CodedInputData::readFixed32() { return readLittleEndian<uint32_t>(); }
uint64_t CodedInputData::readFixed64() { return readLittleEndian<uint64_t>(); }

std::string CodedInputData::readString() { return std::string(readStringView()); }

std::string_view CodedInputData::readStringView() {
    const int32_t prefix = readRawVarint32();
    const size_t length = checkLengthPrefix(prefix, m_size - m_position);
    const std::string_view result(reinterpret_cast<const char*>(m_ptr + m_position), length);
    m_position += length;
    return result;
}

std::string_view CodedInputData::readString(KeyValueHolder& kvHolder) {
    const size_t offset = m_position;
    const std::string_view key = readStringView();
    if (key.size() > UINT16_MAX) {
        throw std::length_error("InvalidProtocolBuffer keyTooLong");
    }
    kvHolder.offset = static_cast<uint32_t>(offset);
    kvHolder.keySize = static_cast<uint16_t>(key.size());
    return key;
}

TesselBuffer CodedInputData::readData(bool copy, bool exactly) {
    const int32_t prefix = readRawVarint32();
    const size_t length = checkLengthPrefix(prefix, m_size - m_position);
    if (exactly && length != m_size - m_position) {
        throw std::out_of_range("InvalidProtocolBuffer truncatedMessage");
    }
    TesselBuffer data(m_ptr + m_position, length, copy ? TesselBufferCopy : TesselBufferNoCopy);
    m_position += length;
    return data;
}

void CodedInputData::readData(KeyValueHolder& kvHolder) {
    const int32_t prefix = readRawVarint32();
    const size_t length = checkLengthPrefix(prefix, m_size - m_position);
    const size_t computed = m_position - kvHolder.offset;
    if (computed > UINT16_MAX) {
        throw std::length_error("InvalidProtocolBuffer keyTooLong");
    }
    kvHolder.valueSize = static_cast<uint32_t>(length);
    kvHolder.computedKVSize = static_cast<uint16_t>(computed);
    m_position += length;
}

TesselBuffer CodedInputData::readRealData(const TesselBuffer& data) {
    CodedInputData input(data.getPtr(), data.length());
    return input.readData(false, true);
}

}  // namespace tessel
