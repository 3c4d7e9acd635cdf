#include "tessel/MiniPBCoder.h"

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

#include "DictionaryEntryCount.h"
#include "PBEncodeItem.h"
#include "tessel/AESCrypt.h"
#include "tessel/CodedInputData.h"
#include "tessel/CodedInputDataCrypt.h"
#include "tessel/CodedOutputData.h"
#include "tessel/PBUtility.h"
#include "tessel/TesselLog.h"

namespace tessel {
namespace {

const char* errorText(const std::exception& e, const char* fallback) {
    return (e.what() && *e.what()) ? e.what() : fallback;
}

// Two passes: prepare a flat list of items with their sizes, then write them in order into one
// buffer of exactly the prepared size.
class Encoder {
  public:
    // Starts a container; returns its index.
    size_t beginContainer() {
        m_items.push_back({PBEncodeItemType::Container});
        return m_items.size() - 1;
    }

    void endContainer(size_t index) {
        PBEncodeItem& item = m_items[index];
        item.compiledSize =
            item.valueSize + static_cast<uint32_t>(pbRawVarint32Size(item.valueSize));
    }

    void add(size_t container, const std::string& value) {
        addBytesForm(container, PBEncodeItemType::String, value.size()).value.strValue = &value;
    }
    void add(size_t container, const TesselBuffer& value) {
        addBytesForm(container, PBEncodeItemType::Buffer, value.length()).value.bufferValue =
            &value;
    }
    void add(size_t container, int32_t value) {
        addFixed(container, PBEncodeItemType::Int32, pbInt32Size(value)).value.int32Value = value;
    }
    void add(size_t container, uint32_t value) {
        addFixed(container, PBEncodeItemType::UInt32, pbUInt32Size(value)).value.uint32Value =
            value;
    }
    void add(size_t container, int64_t value) {
        addFixed(container, PBEncodeItemType::Int64, pbInt64Size(value)).value.int64Value = value;
    }
    void add(size_t container, uint64_t value) {
        addFixed(container, PBEncodeItemType::UInt64, pbUInt64Size(value)).value.uint64Value =
            value;
    }

    // Writes every item from the root container on; an empty buffer after an error.
    TesselBuffer write() const {
        try {
            TesselBuffer buffer(m_items.front().compiledSize);
            CodedOutputData output(buffer.getPtr(), buffer.length());
            for (const PBEncodeItem& item : m_items) {
                writeItem(output, item);
            }
            return buffer;
        } catch (const std::exception& e) {
            TesselError("%s", errorText(e, "encode fail"));
            return TesselBuffer();
        }
    }

  private:
    PBEncodeItem& addItem(size_t container, PBEncodeItemType type, size_t compiledSize,
                          size_t valueSize) {
        PBEncodeItem item{type};
        item.compiledSize = static_cast<uint32_t>(compiledSize);
        item.valueSize = static_cast<uint32_t>(valueSize);
        m_items[container].valueSize += item.compiledSize;
        m_items.push_back(item);
        return m_items.back();
    }
    PBEncodeItem& addBytesForm(size_t container, PBEncodeItemType type, size_t length) {
        return addItem(container, type, pbRawVarint32Size(static_cast<uint32_t>(length)) + length,
                       length);
    }
    PBEncodeItem& addFixed(size_t container, PBEncodeItemType type, size_t size) {
        return addItem(container, type, size, size);
    }

    static void writeItem(CodedOutputData& output, const PBEncodeItem& item) {
        switch (item.type) {
            case PBEncodeItemType::Container:
                output.writeUInt32(item.valueSize);
                break;
            case PBEncodeItemType::String:
                output.writeString(*item.value.strValue);
                break;
            case PBEncodeItemType::Buffer:
                output.writeData(*item.value.bufferValue);
                break;
            case PBEncodeItemType::Int32:
                output.writeInt32(item.value.int32Value);
                break;
            case PBEncodeItemType::UInt32:
                output.writeUInt32(item.value.uint32Value);
                break;
            case PBEncodeItemType::Int64:
                output.writeInt64(item.value.int64Value);
                break;
            case PBEncodeItemType::UInt64:
                output.writeUInt64(item.value.uint64Value);
                break;
            case PBEncodeItemType::Date:
                output.writeDouble(item.value.dateValue);
                break;
            case PBEncodeItemType::None:
                TesselError("%d", 0);
                break;
        }
    }

    std::vector<PBEncodeItem> m_items;
};

template <typename T>
TesselBuffer encodeVarintVector(const std::vector<T>& vector) {
    Encoder encoder;
    const size_t root = encoder.beginContainer();
    for (T value : vector) {
        encoder.add(root, value);
    }
    encoder.endContainer(root);
    return encoder.write();
}

// Bool, float and double vectors: the byte total (one, four or eight a element), then the raw
// elements.
template <typename T>
TesselBuffer encodeFixedVector(const std::vector<T>& vector) {
    const auto total = static_cast<uint32_t>(vector.size() * sizeof(T));
    try {
        TesselBuffer buffer(pbRawVarint32Size(total) + total);
        CodedOutputData output(buffer.getPtr(), buffer.length());
        output.writeUInt32(total);
        for (T value : vector) {
            if constexpr (std::is_same_v<T, bool>) {
                output.writeBool(value);
            } else {
                output.writeRawData(&value, sizeof(value));
            }
        }
        return buffer;
    } catch (const std::exception& e) {
        TesselError("%s", errorText(e, "encode fail"));
        return TesselBuffer();
    }
}

template <typename T>
T readElement(CodedInputData& input) {
    if constexpr (std::is_same_v<T, bool>) {
        return input.readBool();
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return input.readInt32();
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        return input.readUInt32();
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return input.readInt64();
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        return input.readUInt64();
    } else if constexpr (std::is_same_v<T, float>) {
        return input.readFloat();
    } else {
        return input.readDouble();
    }
}

// `reserveUnit` turns the leading varint into an element count for fixed-width elements; the
// reservation never exceeds what the input can hold, whatever the varint claims.
template <typename T>
bool decodeVectorOf(const TesselBuffer& data, std::vector<T>& result, size_t reserveUnit) {
    try {
        CodedInputData input(data.getPtr(), data.length());
        const uint32_t holder = input.readUInt32();
        std::vector<T> values;
        if (reserveUnit > 0) {
            const size_t left = data.length() - input.getPosition();
            values.reserve(std::min<size_t>(holder / reserveUnit, left / sizeof(T)));
        }
        while (!input.isAtEnd()) {
            values.push_back(readElement<T>(input));
        }
        result = std::move(values);
        return true;
    } catch (const std::exception& e) {
        TesselError("%s", errorText(e, "decode fail"));
        return false;
    }
}

// Positions `input` at the first entry: at `position`, or past the item size holder.
template <typename Input>
void seekFirstEntry(Input& input, size_t position) {
    if (position > 0) {
        input.seek(position);
    } else {
        input.readRawVarint32();
    }
}

// The entries after the item size holder (or from `position`); a later entry of a key replaces
// the earlier one and an empty value removes it. The value after an empty key is read too, so
// the parse stays in step with the writer's entries.
//
// Plain entries are taken in place: the dictionary keeps no key, it finds keys in `region`.
//
// Each entry is placed a few entries after it is parsed. Its slot is fetched when it is parsed,
// so the table's cache misses overlap instead of following one another, which is most of the
// time a large store takes to load. Entries are placed in their order, so a later entry of a
// key still wins; those parsed before a malformed one are placed before the error goes on.
void decodeEntries(CodedInputData& input, TesselMap& dic, const void* region, size_t position) {
    seekFirstEntry(input, position);
    dic.reserve(dic.size() + countDictionaryEntries(input));
    struct Parsed {
        std::string_view key;
        uint32_t hash;
        KeyValueHolder holder;
    };
    constexpr size_t kAhead = 16;
    Parsed pending[kAhead];
    size_t parsed = 0;
    size_t placed = 0;
    auto placeOldest = [&] {
        const Parsed& entry = pending[placed++ % kAhead];
        if (entry.holder.valueSize == 0) {
            dic.erase(entry.key, entry.hash, region);
        } else {
            dic.insertOrAssign(entry.key, entry.hash, entry.holder, region);
        }
    };
    try {
        while (!input.isAtEnd()) {
            KeyValueHolder holder;
            const std::string_view key = input.readString(holder);
            input.readData(holder);
            if (key.empty()) {
                continue;
            }
            if (parsed - placed == kAhead) {
                placeOldest();
            }
            const uint32_t hash = TesselMap::hashOf(key);
            dic.prefetch(hash);
            pending[parsed++ % kAhead] = {key, hash, holder};
        }
    } catch (...) {
        while (placed < parsed) {
            placeOldest();
        }
        throw;
    }
    while (placed < parsed) {
        placeOldest();
    }
}

// Encrypted keys are decrypted into the dictionary's own strings. The input is not counted
// first: it would have to be decrypted twice.
void decodeEntries(CodedInputDataCrypt& input, TesselMapCrypt& dic, size_t position) {
    seekFirstEntry(input, position);
    while (!input.isAtEnd()) {
        KeyValueHolderCrypt holder;
        std::string key = input.readString(holder);
        input.readData(holder);
        if (key.empty()) {
            continue;
        }
        if (holder.realValueSize() == 0) {
            dic.erase(key);
        } else {
            dic.insert_or_assign(std::move(key), std::move(holder));
        }
    }
}

// `decode(map)` fills `map`; greedy decodes straight into `dic`, otherwise into a fresh map that
// replaces `dic` only when the whole input decoded.
template <typename Map, typename Decode>
bool decodeMapWith(Map& dic, bool greedy, Decode&& decode) {
    try {
        if (greedy) {
            decode(dic);
        } else {
            Map fresh;
            decode(fresh);
            dic.swap(fresh);
        }
        return true;
    } catch (const std::exception& e) {
        TesselError("%s", errorText(e, "decode fail"));
        return false;
    }
}

bool decodePlainMap(TesselMap& dic, const TesselBuffer& data, size_t position, bool greedy) {
    return decodeMapWith(dic, greedy, [&data, position](TesselMap& map) {
        CodedInputData input(data.getPtr(), data.length());
        decodeEntries(input, map, data.getPtr(), position);
    });
}

bool decodeCryptMap(TesselMapCrypt& dic, const TesselBuffer& data, AESCrypt* crypter,
                    size_t position, bool greedy) {
    if (crypter == nullptr) {
        TesselError("%s", "decode fail");
        return false;
    }
    return decodeMapWith(dic, greedy, [&data, crypter, position](TesselMapCrypt& map) {
        CodedInputDataCrypt input(data.getPtr(), data.length(), *crypter);
        decodeEntries(input, map, position);
    });
}

const char* className(ObjectClass cls) {
    switch (cls) {
        case ObjectClass::String:
            return "String";
        case ObjectClass::MutableString:
            return "MutableString";
        case ObjectClass::Data:
            return "Data";
        case ObjectClass::MutableData:
            return "MutableData";
        case ObjectClass::Date:
            return "Date";
        case ObjectClass::Archived:
            break;
    }
    return "ArchivedValue";
}

}  // namespace

TesselBuffer MiniPBCoder::encodeDataWithObject(const TesselBuffer& data) {
    try {
        const size_t length = data.length();
        TesselBuffer buffer(pbRawVarint32Size(static_cast<uint32_t>(length)) + length);
        CodedOutputData output(buffer.getPtr(), buffer.length());
        output.writeData(data);
        return buffer;
    } catch (const std::exception& e) {
        TesselError("%s", errorText(e, "prepare encode fail"));
        return TesselBuffer();
    }
}

TesselBuffer MiniPBCoder::encodeDataWithObject(const std::vector<std::string>& vector) {
    Encoder encoder;
    const size_t root = encoder.beginContainer();
    for (const std::string& value : vector) {
        encoder.add(root, value);
    }
    encoder.endContainer(root);
    return encoder.write();
}

TesselBuffer MiniPBCoder::encodeDataWithObject(const std::vector<int32_t>& vector) {
    return encodeVarintVector(vector);
}
TesselBuffer MiniPBCoder::encodeDataWithObject(const std::vector<uint32_t>& vector) {
    return encodeVarintVector(vector);
}
TesselBuffer MiniPBCoder::encodeDataWithObject(const std::vector<int64_t>& vector) {
    return encodeVarintVector(vector);
}
TesselBuffer MiniPBCoder::encodeDataWithObject(const std::vector<uint64_t>& vector) {
    return encodeVarintVector(vector);
}
TesselBuffer MiniPBCoder::encodeDataWithObject(const std::vector<bool>& vector) {
    return encodeFixedVector(vector);
}
TesselBuffer MiniPBCoder::encodeDataWithObject(const std::vector<float>& vector) {
    return encodeFixedVector(vector);
}
TesselBuffer MiniPBCoder::encodeDataWithObject(const std::vector<double>& vector) {
    return encodeFixedVector(vector);
}

TesselBuffer MiniPBCoder::encodeDataWithObject(const KeyValuePairs& dictionary) {
    Encoder encoder;
    const size_t root = encoder.beginContainer();
    for (const auto& [key, value] : dictionary) {
        if (key.empty()) {
            continue;
        }
        encoder.add(root, key);
        encoder.add(root, value);
    }
    encoder.endContainer(root);
    return encoder.write();
}

TesselBuffer MiniPBCoder::encodeDataWithObject(const Object& object) {
    if (const auto* text = std::get_if<std::string>(&object)) {
        return encodeDataWithObject(TesselBuffer(text->data(), text->size(), TesselBufferNoCopy));
    }
    if (const auto* bytes = std::get_if<Bytes>(&object)) {
        return encodeDataWithObject(TesselBuffer(bytes->data(), bytes->size(), TesselBufferNoCopy));
    }
    if (const auto* date = std::get_if<Date>(&object)) {
        TesselBuffer buffer(DoubleSize);
        CodedOutputData output(buffer.getPtr(), buffer.length());
        output.writeDouble(date->secondsSince1970);
        return buffer;
    }
    TesselError("%s not recognized", className(ObjectClass::Archived));
    return TesselBuffer();
}

std::vector<std::string> MiniPBCoder::decodeVector(const TesselBuffer& data) {
    CodedInputData input(data.getPtr(), data.length());
    input.readRawVarint32();
    std::vector<std::string> result;
    while (!input.isAtEnd()) {
        result.push_back(input.readString());
    }
    return result;
}

bool MiniPBCoder::decodeVector(const TesselBuffer& data, std::vector<bool>& result) {
    return decodeVectorOf(data, result, BoolSize);
}
bool MiniPBCoder::decodeVector(const TesselBuffer& data, std::vector<int32_t>& result) {
    return decodeVectorOf(data, result, 0);
}
bool MiniPBCoder::decodeVector(const TesselBuffer& data, std::vector<uint32_t>& result) {
    return decodeVectorOf(data, result, 0);
}
bool MiniPBCoder::decodeVector(const TesselBuffer& data, std::vector<int64_t>& result) {
    return decodeVectorOf(data, result, 0);
}
bool MiniPBCoder::decodeVector(const TesselBuffer& data, std::vector<uint64_t>& result) {
    return decodeVectorOf(data, result, 0);
}
bool MiniPBCoder::decodeVector(const TesselBuffer& data, std::vector<float>& result) {
    return decodeVectorOf(data, result, FloatSize);
}
bool MiniPBCoder::decodeVector(const TesselBuffer& data, std::vector<double>& result) {
    return decodeVectorOf(data, result, DoubleSize);
}

bool MiniPBCoder::decodeMap(TesselMap& dic, const TesselBuffer& data, size_t position) {
    return decodePlainMap(dic, data, position, false);
}
bool MiniPBCoder::greedyDecodeMap(TesselMap& dic, const TesselBuffer& data, size_t position) {
    return decodePlainMap(dic, data, position, true);
}
bool MiniPBCoder::decodeMap(TesselMapCrypt& dic, const TesselBuffer& data, AESCrypt* crypter,
                            size_t position) {
    return decodeCryptMap(dic, data, crypter, position, false);
}
bool MiniPBCoder::greedyDecodeMap(TesselMapCrypt& dic, const TesselBuffer& data, AESCrypt* crypter,
                                  size_t position) {
    return decodeCryptMap(dic, data, crypter, position, true);
}

bool MiniPBCoder::isCompatibleClass(ObjectClass cls) { return cls != ObjectClass::Archived; }

std::optional<Object> MiniPBCoder::decodeObject(const TesselBuffer& value, ObjectClass cls) {
    if (value.length() == 0) {
        return std::nullopt;
    }
    if (!isCompatibleClass(cls)) {
        TesselError("%s not recognized", className(cls));
        return std::nullopt;
    }
    try {
        CodedInputData input(value.getPtr(), value.length());
        switch (cls) {
            case ObjectClass::String:
            case ObjectClass::MutableString:
                return Object{input.readString()};
            case ObjectClass::Data:
            case ObjectClass::MutableData: {
                TesselBuffer bytes = input.readData(false);
                const auto* begin = static_cast<const uint8_t*>(bytes.getPtr());
                return Object{Bytes(begin, begin + bytes.length())};
            }
            default:
                return Object{Date{input.readDouble()}};
        }
    } catch (const std::exception& e) {
        TesselError("%s", errorText(e, "decode fail"));
        return std::nullopt;
    }
}

}  // namespace tessel
