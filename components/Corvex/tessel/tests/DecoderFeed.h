#pragma once
// Feeds one input to every decoder of the store's encoding, the way a corrupt file would reach
// them, and checks that whatever decodes stays inside the input. Shared by the corpus test and
// the fuzz target. Answers false when a decoded holder points outside the input.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "tessel/AESCrypt.h"
#include "tessel/CodedInputData.h"
#include "tessel/MiniPBCoder.h"

namespace tessel::testing {

inline bool holdersInside(const TesselMap& dic, const uint8_t* data, size_t size) {
    for (const KeyValueHolder& holder : dic) {
        if (size_t{holder.valueOffset()} + holder.valueSize > size) return false;
        // The key the dictionary matches by lies inside too, and is found again by itself.
        const std::string_view key = TesselMap::keyOf(holder, data);
        if (key.data() + key.size() > reinterpret_cast<const char*>(data) + size) return false;
        if (dic.find(key, data) != &holder) return false;
    }
    return true;
}

inline bool feedDecoders(const uint8_t* data, size_t size) {
    const TesselBuffer input(data, size, TesselBufferNoCopy);
    bool inside = true;

    for (bool greedy : {false, true}) {
        TesselMap dic;
        greedy ? MiniPBCoder::greedyDecodeMap(dic, input) : MiniPBCoder::decodeMap(dic, input);
        inside = inside && holdersInside(dic, data, size);
        for (const KeyValueHolder& holder : dic) {
            (void)holder.toTesselBuffer(data).length();
        }

        static const uint8_t key[AES_KEY_LEN] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        AESCrypt crypter(key, sizeof(key));
        TesselMapCrypt cryptDic;
        greedy ? MiniPBCoder::greedyDecodeMap(cryptDic, input, &crypter)
               : MiniPBCoder::decodeMap(cryptDic, input, &crypter);
        for (const auto& [name, holder] : cryptDic) {
            if (holder.type() == KeyValueHolderType::Offset &&
                size_t{holder.offset()} + holder.pbKeyValueSize() + holder.keySize() +
                        holder.realValueSize() >
                    size) {
                inside = false;
                continue;
            }
            (void)holder.toTesselBuffer(data, &crypter).length();
        }
    }

    std::vector<bool> bools;
    std::vector<int32_t> int32s;
    std::vector<uint32_t> uint32s;
    std::vector<int64_t> int64s;
    std::vector<uint64_t> uint64s;
    std::vector<float> floats;
    std::vector<double> doubles;
    MiniPBCoder::decodeVector(input, bools);
    MiniPBCoder::decodeVector(input, int32s);
    MiniPBCoder::decodeVector(input, uint32s);
    MiniPBCoder::decodeVector(input, int64s);
    MiniPBCoder::decodeVector(input, uint64s);
    MiniPBCoder::decodeVector(input, floats);
    MiniPBCoder::decodeVector(input, doubles);
    try {
        MiniPBCoder::decodeVector(input);
    } catch (const std::exception&) {
    }
    try {
        CodedInputData::readRealData(input);
    } catch (const std::exception&) {
    }
    for (ObjectClass cls : {ObjectClass::String, ObjectClass::Data, ObjectClass::Date}) {
        MiniPBCoder::decodeObject(input, cls);
    }
    return inside;
}

}  // namespace tessel::testing
