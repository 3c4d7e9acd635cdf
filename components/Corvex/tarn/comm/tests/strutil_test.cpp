#include "tarn/comm/strutil.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_appender.h"

namespace {

using tarn::comm::testing::CaptureTest;
using tarn::comm::testing::TakeCaptured;

TEST(Strutil, URLEncodeAppendsByteByByte) {
    struct Case {
        std::string text;
        const char* encoded;
    };
    const Case cases[] = {
        {"a b&c", "a+b%26c"},     {"~", "%7E"}, {"\xE4\xB8\xAD", "%E4%B8%AD"},
        {"Az09*-._", "Az09*-._"}, {"", ""},     {std::string("\0/", 2), "%00%2F"},
    };
    for (const Case& c : cases) {
        std::string out = "pre:";
        EXPECT_EQ(strutil::URLEncode(c.text, out), std::string("pre:") + c.encoded);
    }
}

TEST(Strutil, TrimAndCase) {
    struct Case {
        const char* text;
        const char* left;
        const char* right;
        const char* both;
    };
    const Case cases[] = {
        {" \t\n\v\f\r", "", "", ""},
        {"  a b  ", "a b  ", "  a b", "a b"},
        {"x", "x", "x", "x"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string left = c.text, right = c.text, both = c.text;
        EXPECT_EQ(strutil::TrimLeft(left), c.left);
        EXPECT_EQ(strutil::TrimRight(right), c.right);
        EXPECT_EQ(strutil::Trim(both), c.both);
    }
    std::wstring wide = L"  Wide Text\t";
    EXPECT_EQ(strutil::Trim(wide), L"Wide Text");
    EXPECT_EQ(strutil::ToUpper(wide), L"WIDE TEXT");
    EXPECT_EQ(strutil::ToLower(wide), L"wide text");
    std::string bytes = "MiXeD 1";
    EXPECT_EQ(strutil::ToLower(bytes), "mixed 1");
    EXPECT_EQ(strutil::ToUpper(bytes), "MIXED 1");
}

TEST(Strutil, PrefixAndSuffix) {
    struct Case {
        const char* text;
        const char* pattern;
        bool starts;
        bool ends;
    };
    const Case cases[] = {
        {"QAN_log.xlog", "QAN_", true, false},
        {"QAN_log.xlog", ".xlog", false, true},
        {"abc", "", true, true},
        {"ab", "abc", false, false},
        {"", "", true, true},
        {"abc", "abc", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strutil::StartsWith(c.text, c.pattern), c.starts) << c.text << " " << c.pattern;
        EXPECT_EQ(strutil::EndsWith(c.text, c.pattern), c.ends) << c.text << " " << c.pattern;
    }
    EXPECT_TRUE(strutil::StartsWith(std::wstring(L"wide"), std::wstring(L"wi")));
    EXPECT_TRUE(strutil::EndsWith(std::wstring(L"wide"), std::wstring(L"de")));
}

TEST(Strutil, TokensSkipEmptyRuns) {
    strutil::Tokenizer<std::string> tokens(",a,,b,");
    ASSERT_TRUE(tokens.NextToken(","));
    EXPECT_EQ(tokens.GetToken(), "a");
    ASSERT_TRUE(tokens.NextToken(","));
    EXPECT_EQ(tokens.GetToken(), "b");
    EXPECT_FALSE(tokens.NextToken(","));
    EXPECT_FALSE(tokens.NextToken(","));

    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a,,b", ",", {"a", "b"}},
        {"", ",", {}},
        {"one two\tthree", " \t", {"one", "two", "three"}},
        {"a,b", "", {"a,b"}},
        {",,,", ",", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts;
        EXPECT_EQ(strutil::SplitToken(c.text, c.delimiters, parts), c.parts) << c.text;
    }

    strutil::Tokenizer<std::wstring> wide(L"x;y");
    ASSERT_TRUE(wide.NextToken(L";"));
    EXPECT_EQ(wide.GetToken(), L"x");
}

TEST(Strutil, HexBothWays) {
    const char bytes[] = {0x00, 0x7f, static_cast<char>(0xAB), 0x10};
    EXPECT_EQ(strutil::Hex2Str(bytes, sizeof(bytes)), "007fab10");
    const uint8_t digest[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    EXPECT_EQ(strutil::MD5DigestToBase16(digest), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(strutil::DigestToBase16(digest, 2), "d41d");

    struct Case {
        const char* hex;
        size_t length;
        std::string bytes;
    };
    const Case cases[] = {
        {"41zz42", 6, std::string("A\0B", 3)},
        {"4142", 4, "AB"},
        {"414", 3, "A"},
        {"4z", 2, "\x04"},
        {"fF", 2, "\xff"},
        {"", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(strutil::Str2Hex(c.hex, c.length), c.bytes) << c.hex;
}

class StrutilReports : public CaptureTest {};

TEST_F(StrutilReports, OverlongHexTextIsRefusedAndReported) {
    const std::string hex(1025, 'a');
    EXPECT_EQ(strutil::Str2Hex(hex.c_str(), hex.size()), "");
    auto records = TakeCaptured();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "[ASSERT(false)]string length 1025 too long.");
    EXPECT_EQ(records[0].function, "Str2Hex");
    EXPECT_EQ(records[0].tag, "tarn::comm");
    EXPECT_EQ(strutil::Str2Hex(hex.c_str(), 1024).size(), 512u);
}

TEST_F(StrutilReports, ReplaceCharReportsLongTextsButReplaces) {
    EXPECT_EQ(strutil::ReplaceChar("a/b/c", '/', '_'), "a_b_c");
    EXPECT_EQ(strutil::ReplaceChar(nullptr, '/', '_'), "");
    EXPECT_TRUE(TakeCaptured().empty());

    const std::string long_text(16 * 1024, '/');
    EXPECT_EQ(strutil::ReplaceChar(long_text.c_str(), '/', '_'), std::string(16 * 1024, '_'));
    auto records = TakeCaptured();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text.rfind("[ASSERT(len<16*1024)]input_str:///", 0), 0u);
    EXPECT_EQ(records[0].function, "ReplaceChar");

    relogger_SetLevel(kLevelNone);
    strutil::ReplaceChar(long_text.c_str(), '/', '_');
    EXPECT_TRUE(TakeCaptured().empty());
}

TEST(Strutil, FileNamesAndCaseInsensitiveSearch) {
    EXPECT_EQ(strutil::GetFileNameFromPath("/a/b.log"), "b.log");
    EXPECT_EQ(strutil::GetFileNameFromPath(nullptr), "");

    struct Case {
        const char* text;
        const char* pattern;
        size_t from;
        int64_t index;
    };
    const Case cases[] = {
        {"Hello World", "WORLD", 0, 6}, {"Hello World", "xyz", 0, -1}, {"Hello World", "o", 5, 7},
        {"Hello World", "", 3, 3},      {"Hello World", "", 11, -1},   {"Hello World", "d", 50, -1},
        {"abc", "ABCD", 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strutil::ci_find_substr(c.text, c.pattern, c.from), c.index)
            << c.text << " / " << c.pattern << " from " << c.from;
    }
}

}  // namespace
