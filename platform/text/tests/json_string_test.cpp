#include "qan/text/json_string.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(JsonString, WritesWhatTheJsonLibraryDumps) {
    std::string controls;
    for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
    const std::string texts[] = {
        "",         "plain",    "\"quoted\" and \\ backslash",  controls,
        "\x7f/del", "中文 é 😀", std::string("nul\0inside", 10), "tab\tat\nends\r",
    };
    for (const auto& text : texts) {
        std::string out = "x";
        ASSERT_TRUE(qan::text::appendJsonString(out, text)) << text;
        EXPECT_EQ("x" + nlohmann::json(text).dump(), out) << text;
    }
}

TEST(JsonString, RefusesTextThatIsNotUtf8) {
    for (const std::string text : {"\xff", "ok\xc3", "\xed\xa0\x80", "a\"\xc0\x80"}) {
        std::string out;
        EXPECT_FALSE(qan::text::appendJsonString(out, text)) << text;
    }
}

}  // namespace
