#include "QANLongLink/SseLineSplitter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(SseLineSplitter, JoinsLinesCutAcrossChunks) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        Lines lines;
        std::optional<std::string> rest;
    };
    const Case cases[] = {
        {"one chunk", {"data: a\ndata: b\n"}, {"data: a", "data: b"}, std::nullopt},
        {"line cut in two", {"data: hel", "lo\n"}, {"data: hello"}, std::nullopt},
        {"line cut in three", {"da", "ta:", "x\n"}, {"data:x"}, std::nullopt},
        {"CRLF", {"data: a\r\n\r\ndata: b\r\n"}, {"data: a", "", "data: b"}, std::nullopt},
        {"CRLF cut between CR and LF",
         {"data: a\r", "\ndata: b\n"},
         {"data: a", "data: b"},
         std::nullopt},
        {"lone CR ends a line", {"data: a\rdata: b\n"}, {"data: a", "data: b"}, std::nullopt},
        {"blank line kept", {"data: a\n\n"}, {"data: a", ""}, std::nullopt},
        {"UTF-8 cut inside a character",
         {"data: \xe4\xbd", "\xa0\n"},
         {"data: \xe4\xbd\xa0"},
         std::nullopt},
        {"unterminated rest", {"data: a\ndata: tail"}, {"data: a"}, "data: tail"},
        {"invalid UTF-8 line dropped", {"data: \xff\ndata: ok\n"}, {"data: ok"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SseLineSplitter splitter;
        Lines lines;
        for (const auto& chunk : c.chunks)
            for (auto& line : splitter.feed(chunk)) lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(splitter.finish(), c.rest);
        EXPECT_EQ(splitter.finish(), std::nullopt) << "finish empties the splitter";
    }
}

TEST(SseLineSplitter, DataOfTakesTheRestAsItIs) {
    struct Case {
        const char* line;
        std::optional<std::string> data;
    };
    const Case cases[] = {
        {"data:{\"a\":1}", "{\"a\":1}"},   {"data: with blank", " with blank"},
        {"data:", std::nullopt},           {"event: message", std::nullopt},
        {": comment", std::nullopt},       {"", std::nullopt},
        {" data: indented", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SseLineSplitter::dataOf(c.line), c.data) << c.line;
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"\xe4\xbd\xa0\xe5\xa5\xbd", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xc0\xaf", false},
        {"\xed\xa0\x80", false},
        {"\xe4\xbd", false},
        {"\x80", false},
        {"\xf4\x90\x80\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
