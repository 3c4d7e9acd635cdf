#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "TestBytes.h"
#include "tessel/CodedInputData.h"
#include "tessel/CodedOutputData.h"
#include "tessel/KeyValueHolder.h"
#include "tessel/PBUtility.h"

namespace tessel {
namespace {

using testing::ByteVector;
using testing::fromHex;

struct FormCase {
    const char* name;
    std::function<void(CodedOutputData&)> write;
    std::function<void(CodedInputData&)> readAndCheck;
    const char* hex;
};

class PBForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(PBForms, WritesExactBytesAndReadsThemBack) {
    const FormCase& c = GetParam();
    const ByteVector expected = fromHex(c.hex);
    ByteVector out(expected.size());
    CodedOutputData output(out.data(), out.size());
    c.write(output);
    EXPECT_EQ(output.getPosition(), expected.size());
    EXPECT_EQ(out, expected);

    CodedInputData input(expected.data(), expected.size());
    c.readAndCheck(input);
    EXPECT_TRUE(input.isAtEnd());
}

INSTANTIATE_TEST_SUITE_P(
    TesselEncoding, PBForms,
    ::testing::Values(
        FormCase{"int32_127", [](auto& o) { o.writeInt32(127); },
                 [](auto& i) { EXPECT_EQ(i.readInt32(), 127); }, "7F"},
        FormCase{"int32_128", [](auto& o) { o.writeInt32(128); },
                 [](auto& i) { EXPECT_EQ(i.readInt32(), 128); }, "80 01"},
        FormCase{"int32_minus1", [](auto& o) { o.writeInt32(-1); },
                 [](auto& i) { EXPECT_EQ(i.readInt32(), -1); }, "FF FF FF FF FF FF FF FF FF 01"},
        FormCase{"int32_min", [](auto& o) { o.writeInt32(INT32_MIN); },
                 [](auto& i) { EXPECT_EQ(i.readInt32(), INT32_MIN); },
                 "80 80 80 80 F8 FF FF FF FF 01"},
        FormCase{"uint32_max", [](auto& o) { o.writeUInt32(UINT32_MAX); },
                 [](auto& i) { EXPECT_EQ(i.readUInt32(), UINT32_MAX); }, "FF FF FF FF 0F"},
        FormCase{"uint32_300", [](auto& o) { o.writeUInt32(300); },
                 [](auto& i) { EXPECT_EQ(i.readUInt32(), 300u); }, "AC 02"},
        FormCase{"int64_minus2", [](auto& o) { o.writeInt64(-2); },
                 [](auto& i) { EXPECT_EQ(i.readInt64(), -2); }, "FE FF FF FF FF FF FF FF FF 01"},
        FormCase{"uint64_2pow35", [](auto& o) { o.writeUInt64(uint64_t{1} << 35); },
                 [](auto& i) { EXPECT_EQ(i.readUInt64(), uint64_t{1} << 35); },
                 "80 80 80 80 80 01"},
        FormCase{"bool_true", [](auto& o) { o.writeBool(true); },
                 [](auto& i) { EXPECT_TRUE(i.readBool()); }, "01"},
        FormCase{"fixed32", [](auto& o) { o.writeFixed32(0x01020304); },
                 [](auto& i) { EXPECT_EQ(i.readFixed32(), 0x01020304u); }, "04 03 02 01"},
        FormCase{"fixed64", [](auto& o) { o.writeFixed64(0x0102030405060708); },
                 [](auto& i) { EXPECT_EQ(i.readFixed64(), 0x0102030405060708u); },
                 "08 07 06 05 04 03 02 01"},
        FormCase{"float_1", [](auto& o) { o.writeFloat(1.0f); },
                 [](auto& i) { EXPECT_EQ(i.readFloat(), 1.0f); }, "00 00 80 3F"},
        FormCase{"double_minus2", [](auto& o) { o.writeDouble(-2.0); },
                 [](auto& i) { EXPECT_EQ(i.readDouble(), -2.0); }, "00 00 00 00 00 00 00 C0"},
        FormCase{"string_utf8", [](auto& o) { o.writeString("h\xC3\xA9"); },
                 [](auto& i) { EXPECT_EQ(i.readString(), "h\xC3\xA9"); }, "03 68 C3 A9"},
        FormCase{"data_empty", [](auto& o) { o.writeData(TesselBuffer()); },
                 [](auto& i) { EXPECT_EQ(i.readData().length(), 0u); }, "00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TesselEncoding, SizeFunctionsMatchTheVarintWidths) {
    struct Case {
        uint64_t value;
        size_t varint32;  // 0: not a 32-bit value
        size_t uint64;
    };
    const Case cases[] = {
        {0, 1, 1},
        {127, 1, 1},
        {128, 2, 2},
        {(1u << 14) - 1, 2, 2},
        {1u << 14, 3, 3},
        {(1u << 28) - 1, 4, 4},
        {1u << 28, 5, 5},
        {UINT32_MAX, 5, 5},
        {uint64_t{1} << 56, 0, 9},
        {(uint64_t{1} << 63) - 1, 0, 9},
        {uint64_t{1} << 63, 0, 10},
        {UINT64_MAX, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        if (c.varint32 != 0) {
            EXPECT_EQ(pbRawVarint32Size(static_cast<uint32_t>(c.value)), c.varint32);
        }
        EXPECT_EQ(pbUInt64Size(c.value), c.uint64);
    }
    EXPECT_EQ(pbInt32Size(-1), 10u);
    EXPECT_EQ(pbInt32Size(5), 1u);
}

struct ReadErrorCase {
    const char* name;
    const char* hex;
    std::function<void(CodedInputData&)> read;
    const char* message;
};

class PBReadErrors : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(PBReadErrors, FailWithTheFormatMessage) {
    const ReadErrorCase& c = GetParam();
    const ByteVector bytes = fromHex(c.hex);
    CodedInputData input(bytes.data(), bytes.size());
    try {
        c.read(input);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TesselEncoding, PBReadErrors,
    ::testing::Values(
        ReadErrorCase{"empty_varint", "", [](auto& i) { i.readInt32(); },
                      "reach end, m_position: 0, m_size: 0"},
        ReadErrorCase{"cut_varint", "80 80", [](auto& i) { i.readInt32(); },
                      "reach end, m_position: 2, m_size: 2"},
        ReadErrorCase{"varint32_eleven_bytes", "FF FF FF FF FF FF FF FF FF FF 01",
                      [](auto& i) { i.readInt32(); }, "InvalidProtocolBuffer malformed varint32"},
        ReadErrorCase{"varint64_eleven_bytes", "FF FF FF FF FF FF FF FF FF FF 01",
                      [](auto& i) { i.readInt64(); }, "InvalidProtocolBuffer malformedInt64"},
        ReadErrorCase{"string_past_end", "05 61 62", [](auto& i) { i.readString(); },
                      "InvalidProtocolBuffer truncatedMessage"},
        ReadErrorCase{"string_negative_length", "80 80 80 80 08", [](auto& i) { i.readString(); },
                      "InvalidProtocolBuffer negativeSize"},
        ReadErrorCase{"data_not_exact", "01 61 62", [](auto& i) { i.readData(true, true); },
                      "InvalidProtocolBuffer truncatedMessage"},
        ReadErrorCase{"fixed32_cut", "01 02 03", [](auto& i) { i.readFixed32(); },
                      "reach end, m_position: 0, m_size: 3"},
        ReadErrorCase{"double_cut", "00 00 00 00", [](auto& i) { i.readDouble(); },
                      "reach end, m_position: 0, m_size: 4"},
        ReadErrorCase{"seek_past_end", "00 00", [](auto& i) { i.seek(3); }, "OutOfSpace"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TesselEncoding, TenByteVarint32KeepsTheLowThirtyTwoBits) {
    const ByteVector bytes = fromHex("FF FF FF FF FF FF FF FF FF 01");
    CodedInputData input(bytes.data(), bytes.size());
    EXPECT_EQ(input.readInt32(), -1);
    EXPECT_TRUE(input.isAtEnd());
}

// A varint is read the same whether the input ends right after it or goes on: bytes after it
// are never taken, and a malformed one is refused either way.
TEST(TesselEncoding, VarintsReadAlikeWhateverFollowsThem) {
    struct Case {
        const char* hex;
        size_t used;      // 0: malformed
        int32_t value32;  // the low 32 bits
        int64_t value64;
    };
    const Case cases[] = {
        {"00", 1, 0, 0},
        {"7F", 1, 127, 127},
        {"AC 02", 2, 300, 300},
        {"FF FF FF FF 0F", 5, -1, 0xFFFFFFFF},
        {"80 80 80 80 80 01", 6, 0, int64_t{1} << 35},
        {"FF FF FF FF FF FF FF FF FF 01", 10, -1, -1},
        {"FF FF FF FF FF FF FF FF FF FF 01", 0, 0, 0},
    };
    for (const Case& c : cases) {
        for (const size_t slack : {0, 3, 12}) {
            SCOPED_TRACE(std::string(c.hex) + " + " + std::to_string(slack));
            ByteVector bytes = fromHex(c.hex);
            // Continuation bytes: a reader that ran on would decode something else.
            bytes.insert(bytes.end(), slack, 0x80);

            CodedInputData input32(bytes.data(), bytes.size());
            CodedInputData input64(bytes.data(), bytes.size());
            if (c.used == 0) {
                EXPECT_THROW(input32.readInt32(), std::invalid_argument);
                EXPECT_THROW(input64.readInt64(), std::invalid_argument);
                continue;
            }
            EXPECT_EQ(input32.readInt32(), c.value32);
            EXPECT_EQ(input32.getPosition(), c.used);
            EXPECT_EQ(input64.readInt64(), c.value64);
            EXPECT_EQ(input64.getPosition(), c.used);
        }
    }
}

TEST(TesselEncoding, WriterRefusesWhatDoesNotFit) {
    struct Case {
        const char* name;
        size_t room;
        std::function<void(CodedOutputData&)> write;
        const char* message;
    };
    const Case cases[] = {
        {"byte", 0, [](auto& o) { o.writeRawByte(1); }, "m_position: 0 m_size: 0"},
        {"string", 3, [](auto& o) { o.writeString("abc"); },
         "m_position: 0, numberOfBytes: 4, m_size: 3"},
        {"fixed64", 7, [](auto& o) { o.writeFixed64(1); },
         "m_position: 0, numberOfBytes: 8, m_size: 7"},
        {"seek", 2, [](auto& o) { o.seek(3); }, "OutOfSpace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteVector out(c.room + 1, 0xEE);
        CodedOutputData output(out.data(), c.room);
        try {
            c.write(output);
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(out[c.room], 0xEE) << "wrote past the end";
        EXPECT_EQ(output.spaceLeft(), c.name == std::string("seek") ? 0u : c.room);
    }
}

TEST(TesselEncoding, KeyValueHolderLocatesTheValue) {
    // key "key" (3 bytes), value of 200 bytes (two-byte length varint), at offset 4
    ByteVector region = fromHex("00 00 00 00");
    testing::appendEntry(region, "key", testing::patternBytes(200));
    CodedInputData input(region.data(), region.size());
    input.seek(4);
    KeyValueHolder holder;
    EXPECT_EQ(input.readString(holder), "key");
    input.readData(holder);
    EXPECT_TRUE(input.isAtEnd());

    const KeyValueHolder built(3, 200, 4);
    for (const KeyValueHolder& h : {holder, built}) {
        EXPECT_EQ(h.offset, 4u);
        EXPECT_EQ(h.keySize, 3u);
        EXPECT_EQ(h.valueSize, 200u);
        EXPECT_EQ(h.computedKVSize, 3 + 1 + 2);
        EXPECT_EQ(testing::toBytes(h.toTesselBuffer(region.data())), testing::patternBytes(200));
    }
}

TEST(TesselEncoding, ReadRealDataUnwrapsOneExactBytesForm) {
    const ByteVector wrapped = fromHex("03 61 62 63");
    TesselBuffer inner = CodedInputData::readRealData(testing::view(wrapped));
    EXPECT_EQ(testing::toBytes(inner), fromHex("61 62 63"));
    EXPECT_TRUE(inner.isNoCopy());
    const ByteVector longer = fromHex("02 61 62 63");
    EXPECT_THROW(CodedInputData::readRealData(testing::view(longer)), std::out_of_range);
}

}  // namespace
}  // namespace tessel
