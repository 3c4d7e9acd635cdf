#include "tessel/ArchivedValueCoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "TestBytes.h"

namespace tessel {
namespace {

using testing::fromHex;

TEST(ArchivedValueCoder, RoundTripsEveryKindOfValue) {
    const std::vector<ArchivedValue> values = {
        ArchivedValue(int64_t{0}),
        ArchivedValue(std::numeric_limits<int64_t>::min()),
        ArchivedValue(-2.5),
        ArchivedValue(std::string()),
        ArchivedValue(std::string("h\xC3\xA9llo")),
        ArchivedValue(Bytes{0, 1, 255}),
        ArchivedValue(std::vector<std::string>{"a", "", "ccc"}),
        ArchivedValue(std::map<std::string, std::string>{{"k", "v"}, {"", "empty key"}}),
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value.index());
        const Bytes bytes = encodeArchivedValue(value);
        ASSERT_FALSE(bytes.empty());
        std::string error;
        const auto back = decodeArchivedValue(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(back.has_value()) << error;
        EXPECT_EQ(*back, value);
    }
}

TEST(ArchivedValueCoder, WritesTagThenPayload) {
    EXPECT_EQ(encodeArchivedValue(ArchivedValue(int64_t{300})), fromHex("01 AC 02"));
    EXPECT_EQ(encodeArchivedValue(ArchivedValue(std::vector<std::string>{"ab"})),
              fromHex("05 01 02 61 62"));
}

TEST(ArchivedValueCoder, RejectsUnknownTruncatedAndTrailingInput) {
    struct Case {
        const char* name;
        std::string hex;
    };
    const Case cases[] = {
        {"empty", ""},
        {"unknown tag", "07 00"},
        {"tag zero", "00"},
        {"string cut short", "03 05 61 62"},
        {"trailing byte", "01 05 00"},
        {"list count beyond input", "05 FF FF FF FF 0F"},
        {"map value missing", "06 01 01 6B"},
        {"double cut short", "02 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = fromHex(c.hex);
        std::string error;
        EXPECT_FALSE(decodeArchivedValue(bytes.data(), bytes.size(), &error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace tessel
