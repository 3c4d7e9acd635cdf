#include "tessel/TesselMap.h"

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestBytes.h"

namespace tessel {
namespace {

using testing::ByteVector;

// A region with one item per key (value "v"), and the holder of each.
struct Region {
    explicit Region(const std::vector<std::string>& keys) {
        for (const std::string& key : keys) {
            holders.emplace_back(static_cast<uint32_t>(key.size()), 1u,
                                 static_cast<uint32_t>(bytes.size()));
            testing::appendEntry(bytes, key, {'v'});
        }
    }
    ByteVector bytes;
    std::vector<KeyValueHolder> holders;
};

// Short keys and keys past 127 bytes, whose length takes a two-byte varint.
std::vector<std::string> makeKeys(size_t count) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < count; i++) {
        std::string key = "key_" + std::to_string(i);
        if (i % 7 == 0) {
            key += std::string(130, 'x');
        }
        keys.push_back(key);
    }
    return keys;
}

// Random inserts, replacements, erasures and lookups against a std::set of the keys present:
// growth, probe sequences through neighbours and backward-shift erasure have to keep every key
// that is there findable and find none that is not.
TEST(TesselMap, FollowsAModelThroughRandomChanges) {
    const std::vector<std::string> keys = makeKeys(3000);
    const Region region(keys);
    const uint8_t* base = region.bytes.data();
    TesselMap dic;
    std::set<size_t> present;
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
    for (int step = 0; step < 60'000; step++) {
        const size_t i = pick(random);
        switch (random() % 3) {
            case 0:
                dic.insertOrAssign(keys[i], region.holders[i], base);
                present.insert(i);
                break;
            case 1:
                EXPECT_EQ(dic.erase(keys[i], base), present.erase(i) == 1) << keys[i];
                break;
            default: {
                const KeyValueHolder* holder = dic.find(keys[i], base);
                ASSERT_EQ(holder != nullptr, present.count(i) == 1) << keys[i];
                if (holder != nullptr) {
                    EXPECT_EQ(holder->offset, region.holders[i].offset);
                }
            }
        }
        ASSERT_EQ(dic.size(), present.size());
    }
    size_t visited = 0;
    for (const KeyValueHolder& holder : dic) {
        const std::string key(TesselMap::keyOf(holder, base));
        EXPECT_EQ(dic.find(key, base), &holder);
        visited++;
    }
    EXPECT_EQ(visited, present.size());
    for (size_t i = 0; i < keys.size(); i++) {
        EXPECT_EQ(dic.contains(keys[i], base), present.count(i) == 1) << keys[i];
    }
}

TEST(TesselMap, EraseIfDropsWhatItAcceptsAndKeepsTheRestFindable) {
    const std::vector<std::string> keys = makeKeys(500);
    const Region region(keys);
    const uint8_t* base = region.bytes.data();
    TesselMap dic;
    for (size_t i = 0; i < keys.size(); i++) {
        dic.insertOrAssign(keys[i], region.holders[i], base);
    }
    size_t endInThree = 0;
    for (const std::string& key : keys) {
        endInThree += key.back() == '3' ? 1 : 0;
    }
    const size_t dropped = dic.eraseIf(
        [&](const KeyValueHolder& holder) { return TesselMap::keyOf(holder, base).back() == '3'; });
    EXPECT_EQ(dropped, endInThree);
    EXPECT_EQ(dic.size(), keys.size() - endInThree);
    for (const std::string& key : keys) {
        EXPECT_EQ(dic.contains(key, base), key.back() != '3') << key;
    }
}

// Past 2 MB the table lives in a mapping of its own: growing into it, sweeping it and dropping
// it keep every key as in a small one.
TEST(TesselMap, ALargeTableKeepsEveryKey) {
    const std::vector<std::string> keys = makeKeys(150'000);
    const Region region(keys);
    const uint8_t* base = region.bytes.data();
    TesselMap dic;
    for (size_t i = 0; i < keys.size(); i++) {
        dic.insertOrAssign(keys[i], region.holders[i], base);
    }
    ASSERT_GE(dic.capacity() * sizeof(TesselMap::Slot), size_t{2} << 20);
    for (size_t i = 0; i < keys.size(); i += 3) {
        ASSERT_TRUE(dic.erase(keys[i], base)) << keys[i];
    }
    dic.eraseIf([&](const KeyValueHolder& holder) { return holder.offset % 2 == 1; });
    size_t present = 0;
    for (size_t i = 0; i < keys.size(); i++) {
        const bool expected = i % 3 != 0 && region.holders[i].offset % 2 == 0;
        ASSERT_EQ(dic.contains(keys[i], base), expected) << keys[i];
        present += expected ? 1 : 0;
    }
    EXPECT_EQ(dic.size(), present);
    TesselMap other;
    other.swap(dic);
    EXPECT_TRUE(dic.empty());
    EXPECT_EQ(other.size(), present);
    other.clear();
    EXPECT_EQ(other.capacity(), 0u);
}

// A store whose data file is not mapped has no region to compare keys with.
TEST(TesselMap, WithoutARegionNothingMatches) {
    const Region region({"a", "b"});
    TesselMap dic;
    dic.insertOrAssign("a", region.holders[0], region.bytes.data());
    EXPECT_EQ(dic.find("a", nullptr), nullptr);
    EXPECT_FALSE(dic.erase("a", nullptr));
    EXPECT_FALSE(dic.contains("", region.bytes.data()));
    EXPECT_EQ(dic.size(), 1u);
    dic.clear();
    EXPECT_TRUE(dic.empty());
    EXPECT_EQ(dic.find("a", region.bytes.data()), nullptr);
}

}  // namespace
}  // namespace tessel
