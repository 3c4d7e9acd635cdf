#include "tessel/MiniPBCoder.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestBytes.h"

namespace tessel {
namespace {

using testing::ByteVector;
using testing::fromHex;
using testing::toBytes;
using testing::view;

// The holder of `key`, which the test expects in the dictionary decoded from `region`.
const KeyValueHolder& holderOf(const TesselMap& dic, const std::string& key,
                               const ByteVector& region) {
    static const KeyValueHolder kNone;
    const KeyValueHolder* holder = dic.find(key, region.data());
    if (holder == nullptr) {
        ADD_FAILURE() << "no key " << key;
        return kNone;
    }
    return *holder;
}

std::string valueOf(const TesselMap& dic, const std::string& key, const ByteVector& region) {
    const TesselBuffer value = holderOf(dic, key, region).toTesselBuffer(region.data());
    return std::string(static_cast<const char*>(value.getPtr()), value.length());
}

TEST(TesselMiniPBCoder, VectorsEncodeToTheContainerForms) {
    struct Case {
        const char* name;
        TesselBuffer encoded;
        const char* hex;
    };
    const Case cases[] = {
        {"strings", MiniPBCoder::encodeDataWithObject(std::vector<std::string>{"a", "bc"}),
         "05 01 61 02 62 63"},
        {"int32", MiniPBCoder::encodeDataWithObject(std::vector<int32_t>{1, -1}),
         "0B 01 FF FF FF FF FF FF FF FF FF 01"},
        {"uint32", MiniPBCoder::encodeDataWithObject(std::vector<uint32_t>{300}), "02 AC 02"},
        {"int64", MiniPBCoder::encodeDataWithObject(std::vector<int64_t>{128}), "02 80 01"},
        {"uint64", MiniPBCoder::encodeDataWithObject(std::vector<uint64_t>{}), "00"},
        {"bool", MiniPBCoder::encodeDataWithObject(std::vector<bool>{true, false, true}),
         "03 01 00 01"},
        {"float", MiniPBCoder::encodeDataWithObject(std::vector<float>{1.f, 1.f, 1.f}),
         "0C 00 00 80 3F 00 00 80 3F 00 00 80 3F"},
        {"double", MiniPBCoder::encodeDataWithObject(std::vector<double>{-2.0}),
         "08 00 00 00 00 00 00 00 C0"},
        {"data_holder", MiniPBCoder::encodeDataWithObject(TesselBuffer("xyz", 3)), "03 78 79 7A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toBytes(c.encoded), fromHex(c.hex));
    }
}

template <typename T>
void expectRoundTrip(const std::vector<T>& values) {
    const TesselBuffer encoded = MiniPBCoder::encodeDataWithObject(values);
    std::vector<T> decoded{T{}};
    ASSERT_TRUE(MiniPBCoder::decodeVector(encoded, decoded));
    EXPECT_EQ(decoded, values);
}

TEST(TesselMiniPBCoder, VectorsRoundTrip) {
    expectRoundTrip<bool>({true, false, false});
    expectRoundTrip<int32_t>({0, INT32_MIN, INT32_MAX, -7});
    expectRoundTrip<uint32_t>({0, UINT32_MAX});
    expectRoundTrip<int64_t>({INT64_MIN, 0, INT64_MAX});
    expectRoundTrip<uint64_t>({UINT64_MAX, 1});
    expectRoundTrip<float>({0.5f, -3.25f});
    expectRoundTrip<double>({});
    const std::vector<std::string> strings{"", "one", std::string(300, 'x')};
    EXPECT_EQ(MiniPBCoder::decodeVector(MiniPBCoder::encodeDataWithObject(strings)), strings);
}

TEST(TesselMiniPBCoder, MalformedVectorsFailAndLeaveTheResult) {
    const ByteVector cut = fromHex("0C 00 00 80 3F 00 00");  // float vector cut short
    std::vector<float> floats{9.f};
    EXPECT_FALSE(MiniPBCoder::decodeVector(view(cut), floats));
    EXPECT_EQ(floats, std::vector<float>{9.f});
    // A count that claims far more elements than the input holds reserves nothing absurd.
    const ByteVector huge = fromHex("FF FF FF FF 07 01");
    std::vector<bool> bools;
    EXPECT_TRUE(MiniPBCoder::decodeVector(view(huge), bools));
    EXPECT_EQ(bools, std::vector<bool>{true});
    const ByteVector badString = fromHex("03 05 61");
    EXPECT_THROW(MiniPBCoder::decodeVector(view(badString)), std::out_of_range);
}

TEST(TesselMiniPBCoder, DictionaryRoundTripsAndSkipsEmptyKeys) {
    KeyValuePairs pairs;
    pairs.emplace_back("a", TesselBuffer("1", 1));
    pairs.emplace_back("", TesselBuffer("dropped", 7));
    pairs.emplace_back("long", TesselBuffer(std::string(200, 'z').data(), 200));
    const TesselBuffer encoded = MiniPBCoder::encodeDataWithObject(pairs);

    ByteVector expected = fromHex("D3 01");  // byte count of the entries: 4 + 207
    testing::appendEntry(expected, "a", fromHex("31"));
    testing::appendEntry(expected, "long", ByteVector(200, 'z'));
    ASSERT_EQ(toBytes(encoded), expected);

    TesselMap dic;
    ASSERT_TRUE(MiniPBCoder::decodeMap(dic, encoded));
    ASSERT_EQ(dic.size(), 2u);
    EXPECT_EQ(valueOf(dic, "a", expected), "1");
    EXPECT_EQ(valueOf(dic, "long", expected), std::string(200, 'z'));
    EXPECT_EQ(holderOf(dic, "long", expected).offset, 6u);
}

TEST(TesselMiniPBCoder, DecodedDictionaryHoldsTheLastValueOfEachKey) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;  // value as hex
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"later_replaces", {{"a", "31"}, {"a", "32"}}, {{"a", "2"}}},
        {"empty_removes", {{"a", "31"}, {"b", "32"}, {"a", ""}}, {{"b", "2"}}},
        {"removed_then_set", {{"a", "31"}, {"a", ""}, {"a", "33"}}, {{"a", "3"}}},
        {"removal_of_unknown", {{"x", ""}, {"b", "32"}}, {{"b", "2"}}},
        // Unless the empty key's value is read, its bytes are taken for the next key and the
        // entry of "k" is lost.
        {"value_after_empty_key_skipped", {{"", "01 6B 01 39"}, {"k", "32"}}, {{"k", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteVector region = fromHex("00");
        for (const auto& [key, hex] : c.entries) {
            testing::appendEntry(region, key, fromHex(hex));
        }
        TesselMap dic;
        ASSERT_TRUE(MiniPBCoder::decodeMap(dic, view(region)));
        std::map<std::string, std::string> decoded;
        for (const KeyValueHolder& holder : dic) {
            const std::string key(TesselMap::keyOf(holder, region.data()));
            decoded[key] = valueOf(dic, key, region);
        }
        EXPECT_EQ(decoded, c.expected);
    }
}

TEST(TesselMiniPBCoder, MalformedDictionaryNormalKeepsOldGreedyKeepsPrefix) {
    struct Case {
        const char* name;
        std::string badKey;
        size_t cut;  // bytes dropped from the end
    };
    const Case cases[] = {
        {"value_cut_short", "b", 1},
        // Locators keep the key size in 16 bits; a longer key must not be located wrongly.
        {"key_too_long_for_a_locator", std::string(70000, 'k'), 0},
    };
    ByteVector old = fromHex("00");
    testing::appendEntry(old, "old", fromHex("30"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteVector region = fromHex("00");
        testing::appendEntry(region, "a", fromHex("31"));
        testing::appendEntry(region, c.badKey, fromHex("32 32 32"));
        region.resize(region.size() - c.cut);

        TesselMap normal;
        ASSERT_TRUE(MiniPBCoder::decodeMap(normal, view(old)));
        EXPECT_FALSE(MiniPBCoder::decodeMap(normal, view(region)));
        ASSERT_EQ(normal.size(), 1u);
        EXPECT_TRUE(normal.contains("old", old.data()));

        TesselMap greedy;
        EXPECT_FALSE(MiniPBCoder::greedyDecodeMap(greedy, view(region)));
        ASSERT_EQ(greedy.size(), 1u);
        EXPECT_EQ(valueOf(greedy, "a", region), "1");
    }
}

// The dictionary is sized before decoding; entries that add no key must not size it, or a
// region of a million of them would claim buckets for a million keys.
TEST(TesselMiniPBCoder, EntriesThatAddNoKeyDoNotSizeTheDictionary) {
    struct Case {
        const char* name;
        std::string key;
        const char* valueHex;
    };
    const Case cases[] = {
        {"empty_keys_and_values", "", ""},
        {"empty_keys", "", "31"},
        {"removals", "k", ""},
    };
    constexpr size_t kEntries = 500'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteVector region = fromHex("00");
        for (size_t i = 0; i < kEntries; i++) {
            testing::appendEntry(region, c.key, fromHex(c.valueHex));
        }
        TesselMap dic;
        ASSERT_TRUE(MiniPBCoder::decodeMap(dic, view(region)));
        EXPECT_TRUE(dic.empty());
        EXPECT_LT(dic.capacity(), 1000u);
    }
}

TEST(TesselMiniPBCoder, DecodesFromAStartPosition) {
    ByteVector region = fromHex("7F");
    testing::appendEntry(region, "a", fromHex("31"));
    const size_t tail = region.size();
    testing::appendEntry(region, "b", fromHex("32"));
    TesselMap dic;
    ASSERT_TRUE(MiniPBCoder::greedyDecodeMap(dic, view(region), tail));
    ASSERT_EQ(dic.size(), 1u);
    EXPECT_EQ(holderOf(dic, "b", region).offset, tail);
}

TEST(TesselMiniPBCoder, SingleObjectsRoundTrip) {
    const Object objects[] = {Object{std::string("text")}, Object{Bytes{1, 2, 3}},
                              Object{Date{1.7e9}}};
    const ObjectClass classes[] = {ObjectClass::String, ObjectClass::Data, ObjectClass::Date};
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const TesselBuffer encoded = MiniPBCoder::encodeDataWithObject(objects[i]);
        EXPECT_EQ(MiniPBCoder::decodeObject(encoded, classes[i]), objects[i]);
    }
    EXPECT_EQ(toBytes(MiniPBCoder::encodeDataWithObject(Object{Date{-2.0}})),
              fromHex("00 00 00 00 00 00 00 C0"));
    EXPECT_FALSE(MiniPBCoder::decodeObject(TesselBuffer(), ObjectClass::String));
    EXPECT_FALSE(MiniPBCoder::decodeObject(TesselBuffer("\x05", 1), ObjectClass::String));
    EXPECT_FALSE(MiniPBCoder::decodeObject(TesselBuffer("\x01x", 2), ObjectClass::Archived));
    EXPECT_FALSE(MiniPBCoder::isCompatibleClass(ObjectClass::Archived));
    EXPECT_TRUE(MiniPBCoder::isCompatibleClass(ObjectClass::MutableData));
}

}  // namespace
}  // namespace tessel
