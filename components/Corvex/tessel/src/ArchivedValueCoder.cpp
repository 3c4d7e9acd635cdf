#include "tessel/ArchivedValueCoder.h"

#include <exception>
#include <stdexcept>
#include <type_traits>

#include "tessel/CodedInputData.h"
#include "tessel/CodedOutputData.h"
#include "tessel/PBUtility.h"

namespace tessel {
namespace {

template <class>
constexpr bool kAlwaysFalse = false;

using StringList = std::vector<std::string>;
using StringMap = std::map<std::string, std::string>;

size_t stringSize(const std::string& text) {
    return pbRawVarint32Size(static_cast<uint32_t>(text.size())) + text.size();
}

size_t payloadSize(const ArchivedValue& value) {
    return std::visit(
        [](const auto& v) -> size_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int64_t>) {
                return pbInt64Size(v);
            } else if constexpr (std::is_same_v<T, double>) {
                return DoubleSize;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return stringSize(v);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                return pbRawVarint32Size(static_cast<uint32_t>(v.size())) + v.size();
            } else if constexpr (std::is_same_v<T, StringList>) {
                size_t size = pbRawVarint32Size(static_cast<uint32_t>(v.size()));
                for (const auto& item : v) size += stringSize(item);
                return size;
            } else if constexpr (std::is_same_v<T, StringMap>) {
                size_t size = pbRawVarint32Size(static_cast<uint32_t>(v.size()));
                for (const auto& [key, item] : v) size += stringSize(key) + stringSize(item);
                return size;
            } else {
                static_assert(kAlwaysFalse<T>);
            }
        },
        value);
}

void writePayload(CodedOutputData& output, const ArchivedValue& value) {
    std::visit(
        [&output](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int64_t>) {
                output.writeRawByte(static_cast<uint8_t>(ArchiveTag::Int64));
                output.writeInt64(v);
            } else if constexpr (std::is_same_v<T, double>) {
                output.writeRawByte(static_cast<uint8_t>(ArchiveTag::Double));
                output.writeDouble(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                output.writeRawByte(static_cast<uint8_t>(ArchiveTag::String));
                output.writeString(v);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                output.writeRawByte(static_cast<uint8_t>(ArchiveTag::Bytes));
                output.writeUInt32(static_cast<uint32_t>(v.size()));
                output.writeRawData(v.data(), v.size());
            } else if constexpr (std::is_same_v<T, StringList>) {
                output.writeRawByte(static_cast<uint8_t>(ArchiveTag::StringList));
                output.writeUInt32(static_cast<uint32_t>(v.size()));
                for (const auto& item : v) output.writeString(item);
            } else if constexpr (std::is_same_v<T, StringMap>) {
                output.writeRawByte(static_cast<uint8_t>(ArchiveTag::StringMap));
                output.writeUInt32(static_cast<uint32_t>(v.size()));
                for (const auto& [key, item] : v) {
                    output.writeString(key);
                    output.writeString(item);
                }
            } else {
                static_assert(kAlwaysFalse<T>);
            }
        },
        value);
}

// A count can never exceed the bytes left: every element takes at least one byte.
uint32_t readCount(CodedInputData& input) {
    const uint32_t count = input.readUInt32();
    if (count > input.size() - input.getPosition()) {
        throw std::out_of_range("archive count exceeds the bytes left");
    }
    return count;
}

ArchivedValue readPayload(CodedInputData& input) {
    switch (static_cast<ArchiveTag>(input.readRawByte())) {
        case ArchiveTag::Int64:
            return input.readInt64();
        case ArchiveTag::Double:
            return input.readDouble();
        case ArchiveTag::String:
            return input.readString();
        case ArchiveTag::Bytes: {
            const TesselBuffer data = input.readData(false);
            const auto* begin = static_cast<const uint8_t*>(data.getPtr());
            return Bytes(begin, begin + data.length());
        }
        case ArchiveTag::StringList: {
            const uint32_t count = readCount(input);
            StringList list;
            list.reserve(count);
            for (uint32_t i = 0; i < count; ++i) list.push_back(input.readString());
            return list;
        }
        case ArchiveTag::StringMap: {
            const uint32_t count = readCount(input);
            StringMap map;
            for (uint32_t i = 0; i < count; ++i) {
                std::string key = input.readString();
                map[std::move(key)] = input.readString();
            }
            return map;
        }
    }
    throw std::invalid_argument("unknown archive tag");
}

}  // namespace

Bytes encodeArchivedValue(const ArchivedValue& value) {
    Bytes bytes(1 + payloadSize(value));
    try {
        CodedOutputData output(bytes.data(), bytes.size());
        writePayload(output, value);
    } catch (const std::exception&) {
        return {};
    }
    return bytes;
}

std::optional<ArchivedValue> decodeArchivedValue(const uint8_t* data, size_t size,
                                                 std::string* error) {
    try {
        CodedInputData input(data, size);
        ArchivedValue value = readPayload(input);
        if (!input.isAtEnd()) {
            throw std::invalid_argument("trailing bytes after the archived value");
        }
        return value;
    } catch (const std::exception& e) {
        if (error != nullptr) {
            *error = e.what();
        }
        return std::nullopt;
    }
}

}  // namespace tessel
