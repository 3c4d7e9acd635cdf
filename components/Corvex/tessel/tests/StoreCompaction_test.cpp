#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "StoreFixture.h"

namespace tessel::testing {
namespace {

class StoreCompactionTest : public StoreTest {
  protected:
    size_t fileSize(const std::string& id) const { return readFile(dataPath(id)).size(); }
};

// Writing a value too large for the space left compacts first: only current values stay, in the
// order of their places in the file, followed by the new item.
TEST_F(StoreCompactionTest, KeepsOnlyCurrentValuesInOffsetOrder) {
    const std::string big = pageOf('x');
    for (const std::string cryptKey : {"", "secret"}) {
        SCOPED_TRACE(cryptKey);
        const std::string id = "order" + cryptKey;
        {
            auto kv = open(id, TesselSingleProcess, cryptKey);
            ASSERT_TRUE(put(*kv, "a", "1"));
            ASSERT_TRUE(put(*kv, "b", "2"));
            ASSERT_TRUE(put(*kv, "c", "3"));
            ASSERT_TRUE(put(*kv, "a", "4"));
            ASSERT_TRUE(kv->removeValueForKey("b"));
            const uint32_t before = sequence(id);
            ASSERT_TRUE(put(*kv, "big", big));
            EXPECT_EQ(sequence(id), before + 1);
        }
        if (cryptKey.empty()) {
            const std::vector<Item> expected = {{"c", "3"}, {"a", "4"}, {"big", big}};
            EXPECT_EQ(parseRegion(region(id)), expected);
        } else {
            EXPECT_EQ(metaField(id, 28), 4u + 4 + 4 + 4 + 2 + big.size());
        }
        auto kv = open(id, TesselSingleProcess, cryptKey);
        EXPECT_EQ(get(*kv, "a"), "4");
        EXPECT_EQ(get(*kv, "b"), "");
        EXPECT_EQ(get(*kv, "c"), "3");
        EXPECT_EQ(get(*kv, "big"), big);
    }
}

// Encrypted values above 256 bytes are kept by offset and move with their neighbours; the
// smaller ones are kept in memory and written after them.
TEST_F(StoreCompactionTest, EncryptedStoreMovesOffsetItemsAndRewritesMemoryItems) {
    const std::string large(300, 'L');
    {
        auto kv = open("mix", TesselSingleProcess, "secret");
        ASSERT_TRUE(put(*kv, "l1", large));
        ASSERT_TRUE(put(*kv, "s1", "small"));
        ASSERT_TRUE(put(*kv, "l2", large + "2"));
        ASSERT_TRUE(put(*kv, "s1", "smaller"));
        ASSERT_TRUE(put(*kv, "l1", large + "1"));
        ASSERT_TRUE(kv->reKey("other"));  // a compaction that must carry every value across
    }
    auto kv = open("mix", TesselSingleProcess, "other");
    EXPECT_EQ(get(*kv, "l1"), large + "1");
    EXPECT_EQ(get(*kv, "l2"), large + "2");
    EXPECT_EQ(get(*kv, "s1"), "smaller");
}

struct RoomCase {
    const char* name;
    size_t valueSize;  // the item then takes valueSize + 4 bytes
    uint32_t sequenceStep;
};

class RoomTest : public StoreCompactionTest, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(RoomTest, AppendCompactsOnlyWhenTheItemDoesNotFitStrictly) {
    auto kv = open("room");
    ASSERT_TRUE(put(*kv, "a", "1"));  // actual size 8: 4084 bytes left of a 4096-byte file
    const uint32_t before = sequence("room");
    ASSERT_TRUE(put(*kv, "b", std::string(GetParam().valueSize, 'v')));
    EXPECT_EQ(sequence("room"), before + GetParam().sequenceStep);
    EXPECT_EQ(get(*kv, "a"), "1");
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoomTest,
                         ::testing::Values(RoomCase{"OneByteShort", 4079, 0},
                                           RoomCase{"ExactlyTheSpaceLeft", 4080, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GrowthCase {
    const char* name;
    size_t capacity;
    size_t incomingValue;  // item of key "new": 4 + 2 + incomingValue bytes
    size_t fileSize;
};

class GrowthTest : public StoreCompactionTest, public ::testing::WithParamInterface<GrowthCase> {};

// Ten keys whose items make a 3000-byte region, overwritten until less than 200 bytes are left.
TEST_P(GrowthTest, DoublesUntilRoomForFutureUsage) {
    const GrowthCase& c = GetParam();
    auto kv = open("grow", TesselSingleProcess, {}, c.capacity);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(put(*kv, "k" + std::to_string(i), std::string(i == 9 ? 291 : 295, 'a' + i)));
    }
    ASSERT_EQ(kv->actualSize(), 3000u);
    while (c.capacity - 4 - kv->actualSize() > 200) {
        ASSERT_TRUE(put(*kv, "k0", std::string(295, 'z')));
    }
    const uint32_t before = sequence("grow");
    ASSERT_TRUE(put(*kv, "new", std::string(c.incomingValue, 'n')));
    EXPECT_EQ(fileSize("grow"), c.fileSize);
    EXPECT_EQ(sequence("grow"), before + 1);
    EXPECT_EQ(kv->actualSize(), 3000u + 6 + c.incomingValue);
    EXPECT_EQ(get(*kv, "k0"), std::string(295, 'z'));
    EXPECT_EQ(get(*kv, "k9"), std::string(291, 'j'));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, GrowthTest,
    ::testing::Values(GrowthCase{"NeededPlusFutureUsageExceedsOnePage", 4096, 194, 8192},
                      GrowthCase{"LargeItemDoublesTwice", 4096, 9994, 32768},
                      GrowthCase{"RoomEnoughCompactsWithoutGrowing", 8192, 194, 8192}),
    [](const auto& info) { return std::string(info.param.name); });

struct TrimCase {
    const char* name;
    std::function<void(Tessel&)> fill;
    size_t fileSize;
    uint32_t sequenceStep;
    std::vector<std::string> keys;
};

class TrimTest : public StoreCompactionTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(TrimTest, ShrinksToWhatTheDataNeeds) {
    const TrimCase& c = GetParam();
    auto kv = open("trim");
    c.fill(*kv);
    const uint32_t before = sequence("trim");
    kv->trim();
    EXPECT_EQ(fileSize("trim"), c.fileSize);
    EXPECT_EQ(sequence("trim"), before + c.sequenceStep);
    auto again = open("trim");
    EXPECT_EQ(again->allKeys(), c.keys);
}

INSTANTIATE_TEST_SUITE_P(Stores, TrimTest,
                         ::testing::Values(TrimCase{"LargeFileSmallDataShrinksToCapacity",
                                                    [](Tessel& kv) {
                                                        put(kv, "keep", "v");
                                                        put(kv, "huge", std::string(40000, 'h'));
                                                        kv.removeValueForKey("huge");
                                                    },
                                                    4096,
                                                    1,
                                                    {"keep"}},
                                           TrimCase{"EmptyRegionIsCleared",
                                                    [](Tessel& kv) {
                                                        put(kv, "huge", std::string(40000, 'h'));
                                                        kv.clearAll(true);
                                                    },
                                                    4096,
                                                    1,
                                                    {}},
                                           TrimCase{"FileAtCapacityIsLeftAlone",
                                                    [](Tessel& kv) { put(kv, "keep", "v"); },
                                                    4096,
                                                    0,
                                                    {"keep"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreCompactionTest, ClearAllEmptiesWithOrWithoutKeepingSpace) {
    for (const bool keepSpace : {true, false}) {
        SCOPED_TRACE(keepSpace);
        const std::string id = keepSpace ? "keep" : "shrink";
        auto kv = open(id);
        ASSERT_TRUE(put(*kv, "huge", std::string(40000, 'h')));
        const size_t grown = fileSize(id);
        ASSERT_GT(grown, DEFAULT_MMAP_SIZE);
        const uint32_t before = sequence(id);
        kv->clearAll(keepSpace);
        EXPECT_EQ(fileSize(id), keepSpace ? grown : DEFAULT_MMAP_SIZE);
        EXPECT_EQ(sequence(id), before + 1);
        EXPECT_EQ(kv->actualSize(), 0u);
        EXPECT_EQ(get(*kv, "huge"), "");
        ASSERT_TRUE(put(*kv, "after", "1"));
        EXPECT_EQ(open(id + "-other")->allKeys().size(), 0u);
    }
}

TEST_F(StoreCompactionTest, ReKeyRoundTripKeepsValuesAndStepsTheSequence) {
    const std::string large(400, 'L');
    {
        auto kv = open("rekey");
        ASSERT_TRUE(put(*kv, "a", "1"));
        ASSERT_TRUE(put(*kv, "large", large));
    }
    const struct {
        std::string from;
        std::string to;
        uint32_t sequenceStep;
    } steps[] = {{"", "first", 1},
                 {"first", "first", 0},
                 {"first", "second", 1},
                 {"second", "", 1},
                 {"", "", 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.from + " -> " + step.to);
        auto kv = open("rekey", TesselSingleProcess, step.from);
        const uint32_t before = sequence("rekey");
        ASSERT_TRUE(kv->reKey(step.to));
        EXPECT_EQ(kv->cryptKey(), step.to);
        EXPECT_EQ(sequence("rekey"), before + step.sequenceStep);
        EXPECT_EQ(get(*kv, "large"), large);
        kv.reset();
        auto reopened = open("rekey", TesselSingleProcess, step.to);
        EXPECT_EQ(get(*reopened, "a"), "1");
        EXPECT_EQ(get(*reopened, "large"), large);
        const Bytes data = readFile(dataPath("rekey"));
        const bool clear = std::string(data.begin(), data.end()).find(large) != std::string::npos;
        EXPECT_EQ(clear, step.to.empty());
    }
}

// A plain store's dictionary finds a key by the bytes its holder locates in the region, so a
// rewrite in place must leave every holder on its item. The instance that rewrote reads every
// key's latest value and none of the removed ones, before and after more writes and once
// reopened.
using Values = std::map<std::string, std::string>;

struct InPlaceCase {
    const char* name;
    // Rewrites the store and records in `expected` what that changed.
    std::function<bool(Tessel&, Values& expected)> rewrite;
};

class InPlaceRewriteTest : public StoreCompactionTest,
                           public ::testing::WithParamInterface<InPlaceCase> {
  protected:
    static void expectValues(Tessel& kv, const Values& expected,
                             const std::vector<std::string>& removed) {
        for (const auto& [key, value] : expected) {
            EXPECT_EQ(get(kv, key), value) << key;
        }
        for (const std::string& key : removed) {
            EXPECT_FALSE(kv.containsKey(key)) << key;
        }
        std::vector<std::string> keys = kv.allKeys();
        std::sort(keys.begin(), keys.end());
        std::vector<std::string> expectedKeys;
        for (const auto& entry : expected) {
            expectedKeys.push_back(entry.first);
        }
        EXPECT_EQ(keys, expectedKeys);
        EXPECT_EQ(kv.count(), expected.size());
    }
};

TEST_P(InPlaceRewriteTest, TheInstanceThatRewroteStillFindsEveryKey) {
    const InPlaceCase& c = GetParam();
    auto kv = open(c.name);
    Values expected;
    std::vector<std::string> removed;
    for (int i = 0; i < 300; i++) {
        const std::string key = "key" + std::to_string(i);
        expected[key] =
            std::string(static_cast<size_t>(i % 50 + 1), static_cast<char>('a' + i % 26));
        ASSERT_TRUE(put(*kv, key, expected[key]));
    }
    for (int i = 0; i < 300; i += 7) {
        const std::string key = "key" + std::to_string(i);
        ASSERT_TRUE(kv->removeValueForKey(key));
        expected.erase(key);
        removed.push_back(key);
    }
    for (int i = 1; i < 300; i += 5) {
        const std::string key = "key" + std::to_string(i);
        if (expected.count(key) != 0) {
            expected[key] = "again" + std::to_string(i);
            ASSERT_TRUE(put(*kv, key, expected[key]));
        }
    }

    ASSERT_TRUE(c.rewrite(*kv, expected));
    expectValues(*kv, expected, removed);
    expected["after"] = "written behind the rewrite";
    ASSERT_TRUE(put(*kv, "after", expected["after"]));
    expectValues(*kv, expected, removed);
    kv.reset();
    expectValues(*open(c.name), expected, removed);
}

INSTANTIATE_TEST_SUITE_P(
    Rewrites, InPlaceRewriteTest,
    ::testing::Values(InPlaceCase{"GrowingCompaction",
                                  [](Tessel& kv, Values& expected) {
                                      expected["big"] = std::string(3 * DEFAULT_MMAP_SIZE, 'b');
                                      return put(kv, "big", expected["big"]);
                                  }},
                      InPlaceCase{"RemovingSeveral",
                                  [](Tessel& kv, Values& expected) {
                                      expected.erase("key1");
                                      expected.erase("key2");
                                      return kv.removeValuesForKeys({"key1", "key2"});
                                  }},
                      InPlaceCase{"Trim",
                                  [](Tessel& kv, Values&) {
                                      const bool ok = put(kv, "huge", std::string(200000, 'h')) &&
                                                      kv.removeValueForKey("huge");
                                      kv.trim();
                                      return ok;
                                  }},
                      InPlaceCase{"ExpiryOnAndOff",
                                  [](Tessel& kv, Values&) {
                                      return kv.enableAutoKeyExpire(0) && kv.disableAutoKeyExpire();
                                  }},
                      InPlaceCase{
                          "ReKeyThereAndBack",
                          [](Tessel& kv, Values&) { return kv.reKey("secret") && kv.reKey(""); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A single-process store whose only key no longer fits behind its old item starts the region
// afresh with the new one, where another item was before: the key is there once, with its new
// value, and keys added later are found next to it.
TEST_F(StoreCompactionTest, TheOnlyKeyStartingTheRegionAfreshIsFoundOnce) {
    auto kv = open("only");
    const std::string first(DEFAULT_MMAP_SIZE / 2, '1');
    const std::string second(DEFAULT_MMAP_SIZE / 2 + 100, '2');
    ASSERT_TRUE(put(*kv, "a", "1"));
    ASSERT_TRUE(put(*kv, "only", first));
    ASSERT_TRUE(kv->removeValueForKey("a"));
    ASSERT_TRUE(put(*kv, "only", second));
    const std::vector<Item> restarted = {{"only", second}};
    EXPECT_EQ(parseRegion(region("only")), restarted);
    EXPECT_EQ(kv->count(), 1u);
    EXPECT_EQ(get(*kv, "only"), second);
    ASSERT_TRUE(put(*kv, "next", "n"));
    EXPECT_EQ(kv->allKeys().size(), 2u);
    EXPECT_EQ(get(*kv, "only"), second);
    EXPECT_EQ(get(*kv, "next"), "n");
    ASSERT_TRUE(kv->removeValueForKey("only"));
    EXPECT_FALSE(kv->containsKey("only"));
    EXPECT_EQ(get(*kv, "next"), "n");
}

}  // namespace
}  // namespace tessel::testing
