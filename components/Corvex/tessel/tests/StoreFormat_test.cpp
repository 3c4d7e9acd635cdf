#include <zlib.h>

#include "StoreFixture.h"

namespace tessel::testing {
namespace {

class StoreFormatTest : public StoreTest {};

uint32_t crcOf(const Bytes& bytes, size_t offset, size_t length) {
    return static_cast<uint32_t>(crc32(0, bytes.data() + offset, static_cast<uInt>(length)));
}

// A 4-byte varint: three bytes with the continuation bit, a last one without it but not zero,
// so the value lies in [2^21, 2^28).
void expectFourByteSizeHolder(const Bytes& region) {
    ASSERT_GE(region.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(region[i] & 0x80, 0) << "byte " << i;
    }
    EXPECT_EQ(region[3] & 0x80, 0);
    EXPECT_NE(region[3], 0);
}

TEST_F(StoreFormatTest, NewStoreIsOnePageOfZerosWithVersionFourRecord) {
    {
        auto kv = open("fresh");
        EXPECT_EQ(get(*kv, "missing"), "");
    }
    const Bytes data = readFile(dataPath("fresh"));
    EXPECT_EQ(data, Bytes(DEFAULT_MMAP_SIZE, 0));

    Bytes meta = readFile(metaPath("fresh"));
    ASSERT_EQ(meta.size(), DEFAULT_MMAP_SIZE);
    Bytes expected(DEFAULT_MMAP_SIZE, 0);
    putU32(expected, 4, 4);  // version 4; CRC, sequence, sizes and flags all 0
    EXPECT_EQ(meta, expected);
}

TEST_F(StoreFormatTest, FirstWriteCompactsThenAppendsByteExact) {
    {
        auto kv = open("one");
        ASSERT_TRUE(put(*kv, "a", "1"));
    }
    const Bytes data = readFile(dataPath("one"));
    ASSERT_EQ(data.size(), DEFAULT_MMAP_SIZE);
    EXPECT_EQ(u32At(data, 0), 8u);
    const Bytes region(data.begin() + 4, data.begin() + 12);
    expectFourByteSizeHolder(region);
    const Bytes item = {0x01, 'a', 0x01, '1'};
    EXPECT_EQ(Bytes(region.begin() + 4, region.end()), item);
    EXPECT_TRUE(std::all_of(data.begin() + 12, data.end(), [](uint8_t b) { return b == 0; }));

    const Bytes meta = readFile(metaPath("one"));
    Bytes expected(112, 0);
    putU32(expected, 0, crcOf(data, 4, 8));   // CRC of the region in use
    putU32(expected, 4, 4);                   // version
    putU32(expected, 8, 1);                   // sequence: the first write compacted once
    putU32(expected, 28, 8);                  // actual size
    putU32(expected, 32, 4);                  // last confirmed size: the bare size holder
    putU32(expected, 36, crcOf(data, 4, 4));  // last confirmed CRC
    EXPECT_EQ(Bytes(meta.begin(), meta.begin() + 112), expected);
    EXPECT_TRUE(std::all_of(meta.begin() + 112, meta.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(StoreFormatTest, AppendsOverwritesAndRemovalsLandInFileOrder) {
    {
        auto kv = open("log", TesselMultiProcess);
        ASSERT_TRUE(put(*kv, "a", "1"));
        ASSERT_TRUE(put(*kv, "b", "22"));
        ASSERT_TRUE(put(*kv, "a", "333"));
        ASSERT_TRUE(kv->removeValueForKey("b"));
    }
    const std::vector<Item> expected = {{"a", "1"}, {"b", "22"}, {"a", "333"}, {"b", ""}};
    EXPECT_EQ(parseRegion(region("log")), expected);
    EXPECT_EQ(sequence("log"), 1u);

    auto kv = open("log", TesselMultiProcess);
    EXPECT_EQ(get(*kv, "a"), "333");
    EXPECT_EQ(get(*kv, "b"), "");
}

struct OnlyKeyCase {
    const char* name;
    TesselMode mode;
    std::string oldValue;
    std::string newValue;
    std::vector<Item> region;
    size_t pages;
    uint32_t sequence;  // only the first write and growth compact
};

void PrintTo(const OnlyKeyCase& c, std::ostream* os) { *os << c.name; }

class OnlyKeyTest : public StoreFormatTest, public ::testing::WithParamInterface<OnlyKeyCase> {};

// A single-process store rewrites the region from offset 0 for its only key instead of growing,
// once the key's new item no longer fits behind the old one.
TEST_P(OnlyKeyTest, SettingTheOnlyKeyAgain) {
    const OnlyKeyCase& c = GetParam();
    {
        auto kv = open("only", c.mode);
        ASSERT_TRUE(put(*kv, "k", c.oldValue));
        ASSERT_TRUE(put(*kv, "k", c.newValue));
    }
    EXPECT_EQ(parseRegion(region("only")), c.region);
    EXPECT_EQ(readFile(dataPath("only")).size(), c.pages * DEFAULT_MMAP_SIZE);
    EXPECT_EQ(sequence("only"), c.sequence);
    auto kv = open("only", c.mode);
    EXPECT_EQ(get(*kv, "k"), c.newValue);
}

const std::string kOld(2500, 'o');
const std::string kNew(2000, 'n');

INSTANTIATE_TEST_SUITE_P(
    Modes, OnlyKeyTest,
    ::testing::Values(
        OnlyKeyCase{"SingleProcessAppendsWhileThereIsRoom",
                    TesselSingleProcess,
                    "old",
                    "new",
                    {{"k", "old"}, {"k", "new"}},
                    1,
                    1},
        OnlyKeyCase{"SingleProcessRewritesAFullRegionFromOffsetZero",
                    TesselSingleProcess,
                    kOld,
                    kNew,
                    {{"k", kNew}},
                    1,
                    1},
        OnlyKeyCase{"MultiProcessAppends",
                    TesselMultiProcess,
                    "old",
                    "new",
                    {{"k", "old"}, {"k", "new"}},
                    1,
                    1},
        OnlyKeyCase{
            "MultiProcessGrows", TesselMultiProcess, kOld, kNew, {{"k", kOld}, {"k", kNew}}, 8, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReloadCase {
    const char* name;
    std::string cryptKey;
    size_t valueSize;
};

class ReloadTest : public StoreFormatTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(ReloadTest, ValuesSurviveANewInstance) {
    const ReloadCase& c = GetParam();
    const std::string big(c.valueSize, 'v');
    {
        auto kv = open("reload", TesselSingleProcess, c.cryptKey);
        ASSERT_TRUE(put(*kv, "small", "s"));
        ASSERT_TRUE(put(*kv, "big", big));
        ASSERT_TRUE(put(*kv, "gone", "x"));
        ASSERT_TRUE(kv->removeValueForKey("gone"));
        ASSERT_TRUE(kv->setDataForKey(TesselBuffer("held", 4), "holder", true));
    }
    auto kv = open("reload", TesselSingleProcess, c.cryptKey);
    EXPECT_EQ(get(*kv, "small"), "s");
    EXPECT_EQ(get(*kv, "big"), big);
    EXPECT_EQ(get(*kv, "gone"), "");
    EXPECT_EQ(get(*kv, "holder"), std::string("\x04held"));
    if (!c.cryptKey.empty()) {
        const Bytes data = readFile(dataPath("reload"));
        const std::string text(data.begin(), data.end());
        EXPECT_EQ(text.find("small"), std::string::npos) << "keys stored in the clear";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ReloadTest,
                         ::testing::Values(ReloadCase{"Plain", "", 300},
                                           ReloadCase{"Encrypted", "secret", 300},
                                           ReloadCase{"EncryptedMemoryValue", "secret", 200},
                                           ReloadCase{"PlainGrowing", "", 20000},
                                           ReloadCase{"EncryptedGrowing", "secret", 20000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedWriteCase {
    const char* name;
    std::string key;
    std::string value;
    bool isDataHolder;
    bool expected;
};

class RefusedWriteTest : public StoreFormatTest,
                         public ::testing::WithParamInterface<RefusedWriteCase> {};

TEST_P(RefusedWriteTest, BadArgumentsWriteNothing) {
    const RefusedWriteCase& c = GetParam();
    auto kv = open("args");
    ASSERT_TRUE(put(*kv, "keep", "1"));
    const Bytes before = readFile(dataPath("args"));
    EXPECT_EQ(
        kv->setDataForKey(TesselBuffer(c.value.data(), c.value.size()), c.key, c.isDataHolder),
        c.expected);
    if (!c.expected) {
        EXPECT_EQ(readFile(dataPath("args")), before);
    }
    EXPECT_EQ(get(*kv, "keep"), "1");
}

INSTANTIATE_TEST_SUITE_P(Arguments, RefusedWriteTest,
                         ::testing::Values(RefusedWriteCase{"EmptyKey", "", "v", false, false},
                                           RefusedWriteCase{"EmptyValue", "k", "", false, false},
                                           RefusedWriteCase{"EmptyDataHolderIsAValue", "k", "",
                                                            true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFormatTest, ReadOnlyStoreRefusesWritesAndLeavesFilesAlone) {
    {
        auto kv = open("ro");
        ASSERT_TRUE(put(*kv, "k", "v"));
    }
    const Bytes data = readFile(dataPath("ro"));
    const Bytes meta = readFile(metaPath("ro"));
    auto kv = open("ro", static_cast<TesselMode>(TesselSingleProcess | TesselReadOnly));
    EXPECT_EQ(get(*kv, "k"), "v");
    EXPECT_FALSE(put(*kv, "k", "w"));
    EXPECT_FALSE(kv->removeValueForKey("k"));
    EXPECT_FALSE(kv->reKey("key"));
    kv->clearAll();
    kv->trim();
    EXPECT_EQ(get(*kv, "k"), "v");
    EXPECT_EQ(readFile(dataPath("ro")), data);
    EXPECT_EQ(readFile(metaPath("ro")), meta);
}

TEST_F(StoreFormatTest, EntryWithAnEmptyKeyIsSkippedWithItsValue) {
    // Size holder, then "" = "\x01k" (a value that would parse as an entry if left unread),
    // then k = v.
    const Bytes region = {0x80, 0x80, 0x80, 0x01, 0x00, 0x02, 0x01, 'k', 0x01, 'k', 0x01, 'v'};
    Bytes data(DEFAULT_MMAP_SIZE, 0);
    putU32(data, 0, static_cast<uint32_t>(region.size()));
    std::copy(region.begin(), region.end(), data.begin() + 4);
    Bytes meta(DEFAULT_MMAP_SIZE, 0);
    putU32(meta, 0, crcOf(data, 4, region.size()));
    putU32(meta, 4, 4);
    putU32(meta, 28, static_cast<uint32_t>(region.size()));
    writeFile(dataPath("empty-key"), data);
    writeFile(metaPath("empty-key"), meta);

    auto kv = open("empty-key");
    EXPECT_EQ(kv->allKeys(), std::vector<std::string>{"k"});
    EXPECT_EQ(get(*kv, "k"), "v");
}

TEST_F(StoreFormatTest, SpeciousRecordVersionIsResetAndLiftedByTheNextWrite) {
    {
        auto kv = open("v6");
        ASSERT_TRUE(put(*kv, "k", "v"));
    }
    Bytes meta = readFile(metaPath("v6"));
    putU32(meta, 4, 6);
    putU32(meta, 104, 1);  // flags of a version that does not exist
    writeFile(metaPath("v6"), meta);

    auto kv = open("v6");
    EXPECT_EQ(get(*kv, "k"), "v");
    EXPECT_EQ(metaField("v6", 4), 3u);
    EXPECT_EQ(metaField("v6", 104), 0u);
    EXPECT_FALSE(kv->isExpirationEnabled());
    ASSERT_TRUE(put(*kv, "k2", "w"));
    EXPECT_EQ(metaField("v6", 4), 4u);
}

}  // namespace
}  // namespace tessel::testing
