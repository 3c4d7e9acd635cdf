#include "tessel/CodedInputDataCrypt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CryptTestSupport.h"
#include "tessel/AESCrypt.h"
#include "tessel/KeyValueHolderCrypt.h"
#include "tessel/MiniPBCoder.h"

namespace tessel {
namespace {

using testing::ByteVector;
using testing::patternBytes;
using testing::toBytes;
using testing::view;

const ByteVector& kKey = testing::kTestKey;
const ByteVector& kIV = testing::kTestIV;
using testing::testCrypter;

struct Entry {
    std::string key;
    size_t valueLength;  // 0 records a removal
};

// A plaintext dictionary with a 4-byte item size holder, encrypted as one stream.
struct EncryptedRegion {
    ByteVector plain;
    ByteVector cipher;
    std::map<std::string, ByteVector> expected;
};

EncryptedRegion makeRegion(const std::vector<Entry>& entries) {
    EncryptedRegion region;
    region.plain = testing::fromHex("80 80 80 01");
    uint8_t seed = 1;
    for (const Entry& e : entries) {
        const ByteVector value = patternBytes(e.valueLength, seed++);
        testing::appendEntry(region.plain, e.key, value);
        if (e.key.empty()) {
            continue;  // never stored; its value is skipped
        }
        if (e.valueLength == 0) {
            region.expected.erase(e.key);
        } else {
            region.expected[e.key] = value;
        }
    }
    region.cipher = testing::referenceCFB(kKey, kIV, region.plain);
    return region;
}

void expectDecodes(const EncryptedRegion& region, const TesselMapCrypt& dic, AESCrypt& decrypter) {
    ASSERT_EQ(dic.size(), region.expected.size());
    AESCryptStatus before;
    decrypter.getCurStatus(before);
    for (const auto& [key, value] : region.expected) {
        SCOPED_TRACE(key);
        const KeyValueHolderCrypt& holder = dic.at(key);
        EXPECT_EQ(holder.realValueSize(), value.size());
        const KeyValueHolderType kind = value.size() <= 27    ? KeyValueHolderType::Direct
                                        : value.size() <= 256 ? KeyValueHolderType::Memory
                                                              : KeyValueHolderType::Offset;
        EXPECT_EQ(holder.type(), kind);
        EXPECT_EQ(toBytes(holder.toTesselBuffer(region.cipher.data(), &decrypter)), value);
    }
    AESCryptStatus after;
    decrypter.getCurStatus(after);
    EXPECT_EQ(after, before) << "reading a long value does not move the store's decrypter";
}

TEST(TesselCodedInputDataCrypt, DecodesEveryHolderKind) {
    const std::string longKey(200, 'K');
    const std::vector<std::vector<Entry>> layouts = {
        {{"a", 5}, {"b", 27}, {"c", 28}, {"d", 256}, {"e", 257}, {"f", 1000}, {"g", 3}},
        {{"big", 5000}, {"tiny", 1}, {"big2", 300}, {"mid", 100}},
        {{longKey, 400}, {"x", 16}, {longKey + "2", 31}, {"y", 700}},
        {{"a", 300}, {"a", 10}, {"b", 300}, {"c", 1}, {"b", 0}, {"c", 500}, {"", 600}, {"d", 2}},
    };
    int index = 0;
    for (const auto& entries : layouts) {
        SCOPED_TRACE(index++);
        const EncryptedRegion region = makeRegion(entries);
        AESCrypt decrypter = testCrypter();
        TesselMapCrypt dic;
        ASSERT_TRUE(MiniPBCoder::decodeMap(dic, view(region.cipher), &decrypter));
        expectDecodes(region, dic, decrypter);
    }
}

TEST(TesselCodedInputDataCrypt, OffsetHolderRecordsTheEntryStart) {
    const EncryptedRegion region = makeRegion({{"first", 3}, {"long", 300}});
    AESCrypt decrypter = testCrypter();
    TesselMapCrypt dic;
    ASSERT_TRUE(MiniPBCoder::decodeMap(dic, view(region.cipher), &decrypter));
    const KeyValueHolderCrypt& holder = dic.at("long");
    ASSERT_EQ(holder.type(), KeyValueHolderType::Offset);
    const uint32_t entryStart = 4 + 1 + 5 + 1 + 3;
    EXPECT_EQ(holder.offset(), entryStart);
    EXPECT_EQ(holder.keySize(), 4u);
    EXPECT_EQ(holder.pbKeyValueSize(), 1 + 2);

    AESCrypt at = testCrypter();
    ByteVector skip(entryStart);
    at.decrypt(region.cipher.data(), skip.data(), entryStart);
    AESCryptStatus expected;
    at.getCurStatus(expected);
    EXPECT_EQ(holder.cryptStatus(), expected);
}

TEST(TesselCodedInputDataCrypt, TruncatedInputNormalKeepsOldGreedyKeepsPrefix) {
    EncryptedRegion region = makeRegion({{"a", 40}, {"b", 400}, {"c", 2}});
    region.cipher.resize(region.cipher.size() - 2);
    region.expected.erase("c");

    TesselMapCrypt normal;
    normal.emplace("old", KeyValueHolderCrypt("v", 1));
    AESCrypt decrypter = testCrypter();
    EXPECT_FALSE(MiniPBCoder::decodeMap(normal, view(region.cipher), &decrypter));
    ASSERT_EQ(normal.size(), 1u);
    EXPECT_TRUE(normal.count("old"));

    TesselMapCrypt greedy;
    AESCrypt greedyDecrypter = testCrypter();
    EXPECT_FALSE(MiniPBCoder::greedyDecodeMap(greedy, view(region.cipher), &greedyDecrypter));
    expectDecodes(region, greedy, greedyDecrypter);
}

TEST(TesselCodedInputDataCrypt, KeysTooLongForALocatorAreRejected) {
    const EncryptedRegion region = makeRegion({{"ok", 300}, {std::string(70000, 'k'), 2}});
    TesselMapCrypt dic;
    AESCrypt decrypter = testCrypter();
    EXPECT_FALSE(MiniPBCoder::greedyDecodeMap(dic, view(region.cipher), &decrypter));
    ASSERT_EQ(dic.size(), 1u);
    EXPECT_EQ(toBytes(dic.at("ok").toTesselBuffer(region.cipher.data(), &decrypter)),
              region.expected.at("ok"));
}

TEST(TesselCodedInputDataCrypt, LongValueBehindWideLengthsIsLocated) {
    // Lengths in longer varints than needed still decode; the locator keeps their real width.
    ByteVector plain = testing::fromHex("80 80 80 01  81 00 6B  AC 82 00");
    const ByteVector value = patternBytes(300, 9);
    plain.insert(plain.end(), value.begin(), value.end());
    testing::appendEntry(plain, "j", testing::fromHex("39"));
    const ByteVector cipher = testing::referenceCFB(kKey, kIV, plain);
    AESCrypt decrypter = testCrypter();
    TesselMapCrypt dic;
    ASSERT_TRUE(MiniPBCoder::decodeMap(dic, view(cipher), &decrypter));
    ASSERT_EQ(dic.size(), 2u);
    EXPECT_EQ(dic.at("k").pbKeyValueSize(), 2 + 3);
    EXPECT_EQ(toBytes(dic.at("k").toTesselBuffer(cipher.data(), &decrypter)), value);
    EXPECT_EQ(toBytes(dic.at("j").toTesselBuffer(cipher.data(), &decrypter)),
              testing::fromHex("39"));
}

TEST(TesselCodedInputDataCrypt, DecodesAnAppendedTailFromItsPosition) {
    const EncryptedRegion whole = makeRegion({{"a", 30}, {"b", 400}, {"c", 7}, {"d", 260}});
    const EncryptedRegion head = makeRegion({{"a", 30}, {"b", 400}});
    const size_t tail = head.plain.size();

    AESCrypt decrypter = testCrypter();
    TesselMapCrypt dic;
    ASSERT_TRUE(MiniPBCoder::decodeMap(dic, view(head.cipher), &decrypter));
    ASSERT_TRUE(MiniPBCoder::greedyDecodeMap(dic, view(whole.cipher), &decrypter, tail));
    expectDecodes(whole, dic, decrypter);
    EXPECT_EQ(dic.at("d").offset(), tail + (1 + 1 + 1 + 7));  // after the entry of "c"
}

TEST(TesselCodedInputDataCrypt, ReadsPrimitivesAcrossBlocks) {
    ByteVector plain = testing::fromHex("AC 02 FF FF FF FF 0F");
    testing::appendEntry(plain, std::string(40, 's'), {});
    const ByteVector cipher = testing::referenceCFB(kKey, kIV, plain);
    AESCrypt decrypter = testCrypter();
    CodedInputDataCrypt input(cipher.data(), cipher.size(), decrypter);
    EXPECT_EQ(input.readUInt32(), 300u);
    EXPECT_EQ(input.readInt32(), -1);
    EXPECT_EQ(input.readString(), std::string(40, 's'));
    EXPECT_EQ(input.readRawByte(), 0);
    EXPECT_TRUE(input.isAtEnd());
    try {
        input.readRawByte();
        FAIL() << "read past the end";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "reach end, m_position: 49, m_size: 49");
    }
}

TEST(TesselCodedInputDataCrypt, RejectsBadLengths) {
    struct Case {
        const char* hex;
        const char* message;
    };
    for (const Case& c :
         {Case{"05 61", "InvalidProtocolBuffer truncatedMessage"},
          Case{"80 80 80 80 08", "InvalidProtocolBuffer negativeSize"},
          Case{"FF FF FF FF FF FF FF FF FF FF 01", "InvalidProtocolBuffer malformed varint32"}}) {
        SCOPED_TRACE(c.hex);
        const ByteVector cipher = testing::referenceCFB(kKey, kIV, testing::fromHex(c.hex));
        AESCrypt decrypter = testCrypter();
        CodedInputDataCrypt input(cipher.data(), cipher.size(), decrypter);
        try {
            input.readString();
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(TesselKeyValueHolderCrypt, KindsByHowItWasMade) {
    const ByteVector bytes = patternBytes(300);
    struct Case {
        const char* name;
        size_t length;
        KeyValueHolderType kind;
    };
    for (const Case& c : {Case{"empty", 0, KeyValueHolderType::Direct},
                          Case{"inline", 27, KeyValueHolderType::Direct},
                          Case{"heap", 28, KeyValueHolderType::Memory},
                          Case{"heap_max", 256, KeyValueHolderType::Memory}}) {
        SCOPED_TRACE(c.name);
        KeyValueHolderCrypt holder(bytes.data(), c.length);
        EXPECT_EQ(holder.type(), c.kind);
        EXPECT_EQ(toBytes(holder.toTesselBuffer(nullptr, nullptr)),
                  ByteVector(bytes.begin(), bytes.begin() + c.length));
    }
    EXPECT_FALSE(KeyValueHolderCrypt::isValueStoredAsOffset(256));
    EXPECT_TRUE(KeyValueHolderCrypt::isValueStoredAsOffset(257));

    TesselBuffer owning(bytes.data(), 100);
    const void* heap = owning.getPtr();
    KeyValueHolderCrypt taken(std::move(owning));
    EXPECT_EQ(taken.type(), KeyValueHolderType::Memory);
    EXPECT_EQ(taken.toTesselBuffer(nullptr, nullptr).getPtr(), heap) << "taken over, not copied";
    EXPECT_EQ(owning.length(), 0u);

    KeyValueHolderCrypt fromView(TesselBuffer(bytes.data(), 100, TesselBufferNoCopy));
    EXPECT_NE(fromView.toTesselBuffer(nullptr, nullptr).getPtr(), bytes.data());
    KeyValueHolderCrypt fromSmall(TesselBuffer(bytes.data(), 24));
    EXPECT_EQ(fromSmall.type(), KeyValueHolderType::Direct);

    KeyValueHolderCrypt offset(3, 300, 40);
    EXPECT_EQ(offset.type(), KeyValueHolderType::Offset);
    EXPECT_EQ(offset.pbKeyValueSize(), 1 + 2);
    EXPECT_EQ(offset.realValueSize(), 300u);
    KeyValueHolderCrypt moved(std::move(taken));
    EXPECT_EQ(moved.type(), KeyValueHolderType::Memory);
    EXPECT_EQ(taken.realValueSize(), 0u);
    EXPECT_EQ(moved.toTesselBuffer(nullptr, nullptr).getPtr(), heap);
}

}  // namespace
}  // namespace tessel
