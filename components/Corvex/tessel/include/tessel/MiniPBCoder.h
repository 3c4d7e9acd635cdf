#pragma once
// Container coder of the store: the data-holder wrapper, vectors of typed values, the key-value
// dictionary of the data file and single objects. Encoding sizes everything first and writes
// once into an exactly sized buffer; errors are logged and answered with an empty buffer, false
// or nothing (only decodeVector of strings lets its error reach the caller).
//
//   tessel::TesselBuffer bytes = tessel::MiniPBCoder::encodeDataWithObject(std::vector{1.f, 2.f});
//   std::vector<float> back;
//   bool ok = tessel::MiniPBCoder::decodeVector(bytes, back);
//
//   tessel::TesselMap dic;
//   tessel::MiniPBCoder::decodeMap(dic, region);  // region: the encoded dictionary

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessel/KeyValueHolder.h"
#include "tessel/KeyValueHolderCrypt.h"
#include "tessel/TesselBuffer.h"
#include "tessel/TesselMap.h"
#include "tessel/TesselObject.h"

namespace tessel {

class AESCrypt;

using KeyValuePairs = std::vector<std::pair<std::string, TesselBuffer>>;

class MiniPBCoder {
  public:
    // One bytes form: varint32 length, then the bytes.
    static TesselBuffer encodeDataWithObject(const TesselBuffer& data);
    static TesselBuffer encodeDataWithObject(const std::vector<std::string>& vector);
    static TesselBuffer encodeDataWithObject(const std::vector<int32_t>& vector);
    static TesselBuffer encodeDataWithObject(const std::vector<uint32_t>& vector);
    static TesselBuffer encodeDataWithObject(const std::vector<int64_t>& vector);
    static TesselBuffer encodeDataWithObject(const std::vector<uint64_t>& vector);
    static TesselBuffer encodeDataWithObject(const std::vector<bool>& vector);
    static TesselBuffer encodeDataWithObject(const std::vector<float>& vector);
    static TesselBuffer encodeDataWithObject(const std::vector<double>& vector);
    // The encoded dictionary: an item size holder (the entries' byte count), then each pair as
    // key and value bytes forms. Pairs with an empty key are skipped.
    static TesselBuffer encodeDataWithObject(const KeyValuePairs& dictionary);
    // A single object: strings and data as one bytes form, a date as its 8-byte double.
    // Archived values are not this coder's; they give an empty buffer.
    static TesselBuffer encodeDataWithObject(const Object& object);

    // Throws on malformed input.
    static std::vector<std::string> decodeVector(const TesselBuffer& data);
    static bool decodeVector(const TesselBuffer& data, std::vector<bool>& result);
    static bool decodeVector(const TesselBuffer& data, std::vector<int32_t>& result);
    static bool decodeVector(const TesselBuffer& data, std::vector<uint32_t>& result);
    static bool decodeVector(const TesselBuffer& data, std::vector<int64_t>& result);
    static bool decodeVector(const TesselBuffer& data, std::vector<uint64_t>& result);
    static bool decodeVector(const TesselBuffer& data, std::vector<float>& result);
    static bool decodeVector(const TesselBuffer& data, std::vector<double>& result);

    // Decodes the dictionary in `data` into `dic`, from `position` (0: skip the leading item
    // size holder). All or nothing: `dic` changes only when the whole input decoded. Plain
    // holders point into `data`, and the dictionary finds its keys there: lookups take
    // `data.getPtr()` as their region. Answers whether it decoded.
    static bool decodeMap(TesselMap& dic, const TesselBuffer& data, size_t position = 0);
    // Merges straight into `dic`; after an error what decoded before it stays.
    static bool greedyDecodeMap(TesselMap& dic, const TesselBuffer& data, size_t position = 0);
    // Encrypted dictionaries; `crypter` must be positioned at `position` of the stream and is
    // advanced as the input is decrypted.
    static bool decodeMap(TesselMapCrypt& dic, const TesselBuffer& data, AESCrypt* crypter,
                          size_t position = 0);
    static bool greedyDecodeMap(TesselMapCrypt& dic, const TesselBuffer& data, AESCrypt* crypter,
                                size_t position = 0);

    // A single object of class `cls`; nothing for an empty value, a malformed one, or a class
    // outside the five this coder knows.
    static std::optional<Object> decodeObject(const TesselBuffer& value, ObjectClass cls);
    // String, mutable string, data, mutable data and date.
    static bool isCompatibleClass(ObjectClass cls);
};

}  // namespace tessel
