#define TESSEL_LOG_SOURCE "Tessel_OSX"

#include <cstring>
#include <exception>
#include <span>
#include <utility>

#include "TesselCore.h"
#include "TypedValueCoder.h"
#include "tessel/ArchivedValueCoder.h"
#include "tessel/CodedInputData.h"
#include "tessel/CodedOutputData.h"
#include "tessel/MiniPBCoder.h"
#include "tessel/PBUtility.h"
#include "tessel/Tessel.h"
#include "tessel/TesselBuffer.h"
#include "tessel/TesselLog.h"

namespace tessel {
namespace {

void logDecodeError(const std::exception& e) {
    if (e.what() != nullptr && e.what()[0] != '\0') {
        TesselError("%s", e.what());
    } else {
        TesselError("decode fail");
    }
}

// A view of `bytes` for the decoders that take a buffer.
TesselBuffer viewOf(std::span<const uint8_t> bytes) {
    return TesselBuffer(bytes.data(), bytes.size(), TesselBufferNoCopy);
}

template <typename T>
bool setNumber(Tessel& kv, T value, std::string_view key, uint32_t expireDuration, size_t size,
               void (CodedOutputData::*write)(T)) {
    if (key.empty()) {
        return false;
    }
    auto data = encodeValue(size, kv.isExpirationEnabled(), expireDuration,
                            [&](CodedOutputData& output) { (output.*write)(value); });
    return kv.setDataForKey(std::move(data), std::string(key));
}

}  // namespace

// ---- typed writes ----

bool Tessel::set(bool value, std::string_view key) { return set(value, key, m_expiredInSeconds); }

bool Tessel::set(bool value, std::string_view key, uint32_t expireDuration) {
    return setNumber(*this, value, key, expireDuration, BoolSize, &CodedOutputData::writeBool);
}

bool Tessel::set(int32_t value, std::string_view key) {
    return set(value, key, m_expiredInSeconds);
}

bool Tessel::set(int32_t value, std::string_view key, uint32_t expireDuration) {
    return setNumber(*this, value, key, expireDuration, pbInt32Size(value),
                     &CodedOutputData::writeInt32);
}

bool Tessel::set(uint32_t value, std::string_view key) {
    return set(value, key, m_expiredInSeconds);
}

bool Tessel::set(uint32_t value, std::string_view key, uint32_t expireDuration) {
    return setNumber(*this, value, key, expireDuration, pbUInt32Size(value),
                     &CodedOutputData::writeUInt32);
}

bool Tessel::set(int64_t value, std::string_view key) {
    return set(value, key, m_expiredInSeconds);
}

bool Tessel::set(int64_t value, std::string_view key, uint32_t expireDuration) {
    return setNumber(*this, value, key, expireDuration, pbInt64Size(value),
                     &CodedOutputData::writeInt64);
}

bool Tessel::set(uint64_t value, std::string_view key) {
    return set(value, key, m_expiredInSeconds);
}

bool Tessel::set(uint64_t value, std::string_view key, uint32_t expireDuration) {
    return setNumber(*this, value, key, expireDuration, pbUInt64Size(value),
                     &CodedOutputData::writeUInt64);
}

bool Tessel::set(float value, std::string_view key) { return set(value, key, m_expiredInSeconds); }

bool Tessel::set(float value, std::string_view key, uint32_t expireDuration) {
    return setNumber(*this, value, key, expireDuration, FloatSize, &CodedOutputData::writeFloat);
}

bool Tessel::set(double value, std::string_view key) { return set(value, key, m_expiredInSeconds); }

bool Tessel::set(double value, std::string_view key, uint32_t expireDuration) {
    return setNumber(*this, value, key, expireDuration, DoubleSize, &CodedOutputData::writeDouble);
}

bool Tessel::set(const char* value, std::string_view key) {
    return set(value, key, m_expiredInSeconds);
}

bool Tessel::set(const char* value, std::string_view key, uint32_t expireDuration) {
    if (key.empty()) {
        return false;
    }
    if (value == nullptr) {
        removeValueForKey(key);
        return true;
    }
    return set(std::string_view(value), key, expireDuration);
}

bool Tessel::set(const std::string& value, std::string_view key) {
    return set(std::string_view(value), key, m_expiredInSeconds);
}

bool Tessel::set(const std::string& value, std::string_view key, uint32_t expireDuration) {
    return set(std::string_view(value), key, expireDuration);
}

bool Tessel::set(std::string_view value, std::string_view key) {
    return set(value, key, m_expiredInSeconds);
}

bool Tessel::set(std::string_view value, std::string_view key, uint32_t expireDuration) {
    return set(TesselBuffer(value.data(), value.size(), TesselBufferNoCopy), key, expireDuration);
}

bool Tessel::set(const TesselBuffer& value, std::string_view key) {
    return set(value, key, m_expiredInSeconds);
}

bool Tessel::set(const TesselBuffer& value, std::string_view key, uint32_t expireDuration) {
    if (key.empty()) {
        return false;
    }
    if (!isExpirationEnabled()) {
        return setDataForKey(TesselBuffer(value.getPtr(), value.length()), std::string(key), true);
    }
    const auto length = static_cast<uint32_t>(value.length());
    auto data = encodeValue(pbRawVarint32Size(length) + length, true, expireDuration,
                            [&value](CodedOutputData& output) { output.writeData(value); });
    return setDataForKey(std::move(data), std::string(key));
}

bool Tessel::set(const std::vector<std::string>& value, std::string_view key) {
    return set(value, key, m_expiredInSeconds);
}

bool Tessel::set(const std::vector<std::string>& value, std::string_view key,
                 uint32_t expireDuration) {
    if (key.empty()) {
        return false;
    }
    TesselBuffer data = MiniPBCoder::encodeDataWithObject(value);
    if (data.length() > 0 && isExpirationEnabled()) {
        data = appendDueDate(data, expireDuration);
    }
    return setDataForKey(std::move(data), std::string(key));
}

bool Tessel::set(const Object& value, std::string_view key) {
    return set(value, key, m_expiredInSeconds);
}

bool Tessel::set(const Object& value, std::string_view key, uint32_t expireDuration) {
    if (key.empty()) {
        return false;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        if (text->empty() && isExpirationEnabled()) {
            return false;
        }
        return set(std::string_view(*text), key, expireDuration);
    }
    if (const auto* bytes = std::get_if<Bytes>(&value)) {
        if (bytes->empty() && isExpirationEnabled()) {
            return false;
        }
        return set(TesselBuffer(bytes->data(), bytes->size(), TesselBufferNoCopy), key,
                   expireDuration);
    }
    if (const auto* date = std::get_if<Date>(&value)) {
        return set(date->secondsSince1970, key, expireDuration);
    }
    const Bytes archive = encodeArchivedValue(std::get<ArchivedValue>(value));
    if (archive.empty()) {
        TesselError("fail to archive: %s", "value could not be encoded");
        return false;
    }
    TesselBuffer data(archive.data(), archive.size());
    if (isExpirationEnabled()) {
        data = appendDueDate(data, expireDuration);
    }
    return setDataForKey(std::move(data), std::string(key));
}

// ---- typed reads ----

template <typename Decode>
bool Tessel::decodeValue(std::string_view key, Decode&& decode) {
    if (key.empty()) {
        return false;
    }
    AccessGuard guard(m_lock.get(), m_sharedProcessLock.get());
    TesselBuffer owner;
    const auto bytes = valueBytesForKey(key, owner);
    if (bytes.empty()) {
        return false;
    }
    try {
        decode(bytes);
        return true;
    } catch (const std::exception& e) {
        logDecodeError(e);
    }
    return false;
}

template <typename T, typename Read>
T Tessel::readNumber(std::string_view key, T defaultValue, bool* hasValue, Read&& read) {
    T value = defaultValue;
    const bool found = decodeValue(key, [&](std::span<const uint8_t> bytes) {
        CodedInputData input(bytes.data(), bytes.size());
        value = (input.*read)();
    });
    if (hasValue != nullptr) {
        *hasValue = found;
    }
    return found ? value : defaultValue;
}

bool Tessel::getBool(std::string_view key, bool defaultValue, bool* hasValue) {
    return readNumber(key, defaultValue, hasValue, &CodedInputData::readBool);
}

int32_t Tessel::getInt32(std::string_view key, int32_t defaultValue, bool* hasValue) {
    return readNumber(key, defaultValue, hasValue, &CodedInputData::readInt32);
}

uint32_t Tessel::getUInt32(std::string_view key, uint32_t defaultValue, bool* hasValue) {
    return readNumber(key, defaultValue, hasValue, &CodedInputData::readUInt32);
}

int64_t Tessel::getInt64(std::string_view key, int64_t defaultValue, bool* hasValue) {
    return readNumber(key, defaultValue, hasValue, &CodedInputData::readInt64);
}

uint64_t Tessel::getUInt64(std::string_view key, uint64_t defaultValue, bool* hasValue) {
    return readNumber(key, defaultValue, hasValue, &CodedInputData::readUInt64);
}

float Tessel::getFloat(std::string_view key, float defaultValue, bool* hasValue) {
    return readNumber(key, defaultValue, hasValue, &CodedInputData::readFloat);
}

double Tessel::getDouble(std::string_view key, double defaultValue, bool* hasValue) {
    return readNumber(key, defaultValue, hasValue, &CodedInputData::readDouble);
}

bool Tessel::getString(std::string_view key, std::string& result, bool inplaceModification) {
    return decodeValue(key, [&](std::span<const uint8_t> bytes) {
        CodedInputData input(bytes.data(), bytes.size());
        const std::string_view text = input.readStringView();
        if (inplaceModification) {
            // Into the caller's buffer: a string read again and again allocates once.
            result.assign(text);
        } else {
            std::string fresh(text);
            result.swap(fresh);
        }
    });
}

bool Tessel::getBytes(std::string_view key, TesselBuffer& result) {
    return decodeValue(key, [&](std::span<const uint8_t> bytes) {
        CodedInputData input(bytes.data(), bytes.size());
        result = input.readData();
    });
}

TesselBuffer Tessel::getBytes(std::string_view key) {
    TesselBuffer result;
    if (!getBytes(key, result)) {
        return TesselBuffer();
    }
    return result;
}

bool Tessel::getVector(std::string_view key, std::vector<std::string>& result) {
    return decodeValue(key, [&](std::span<const uint8_t> bytes) {
        result = MiniPBCoder::decodeVector(viewOf(bytes));
    });
}

// GCC 12 reports the moved-from alternatives of the nested variant as maybe uninitialized; they
// are not (a known false positive of its variant analysis).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
std::optional<Object> Tessel::getObject(std::string_view key, ObjectClass cls) {
    if (key.empty()) {
        return std::nullopt;
    }
    AccessGuard guard(m_lock.get(), m_sharedProcessLock.get());
    TesselBuffer owner;
    const auto bytes = valueBytesForKey(key, owner);
    if (bytes.empty()) {
        return std::nullopt;
    }
    if (MiniPBCoder::isCompatibleClass(cls)) {
        return MiniPBCoder::decodeObject(viewOf(bytes), cls);
    }
    std::string error;
    auto value = decodeArchivedValue(bytes.data(), bytes.size(), &error);
    if (!value) {
        TesselError("fail to init unarchiver %s", error.c_str());
        return std::nullopt;
    }
    return Object(std::move(*value));
}
#pragma GCC diagnostic pop

size_t Tessel::getValueSize(std::string_view key, bool actualSize) {
    if (key.empty()) {
        return 0;
    }
    AccessGuard guard(m_lock.get(), m_sharedProcessLock.get());
    TesselBuffer owner;
    const auto bytes = valueBytesForKey(key, owner);
    if (actualSize && !bytes.empty()) {
        try {
            CodedInputData input(bytes.data(), bytes.size());
            const int32_t length = input.readRawVarint32();
            if (length >= 0 &&
                pbRawVarint32Size(static_cast<uint32_t>(length)) + length == bytes.size()) {
                return static_cast<size_t>(length);
            }
        } catch (const std::exception& e) {
            logDecodeError(e);
        }
    }
    return bytes.size();
}

int32_t Tessel::writeValueToBuffer(std::string_view key, void* ptr, int32_t size) {
    if (key.empty() || size < 0 || ptr == nullptr) {
        return -1;
    }
    AccessGuard guard(m_lock.get(), m_sharedProcessLock.get());
    TesselBuffer owner;
    const auto bytes = valueBytesForKey(key, owner);
    try {
        CodedInputData input(bytes.data(), bytes.size());
        const int32_t length = input.readRawVarint32();
        if (length < 0) {
            return -1;
        }
        size_t offset = 0;
        size_t copied = bytes.size();
        if (input.getPosition() + static_cast<size_t>(length) == bytes.size()) {
            offset = input.getPosition();
            copied = static_cast<size_t>(length);
        }
        if (copied > static_cast<size_t>(size)) {
            return -1;
        }
        std::memcpy(ptr, bytes.data() + offset, copied);
        return static_cast<int32_t>(copied);
    } catch (const std::exception& e) {
        TesselError("%s", e.what()[0] != '\0' ? e.what() : "encode fail");
    }
    return -1;
}

}  // namespace tessel
