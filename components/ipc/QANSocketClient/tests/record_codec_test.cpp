#include "record_codec.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "qan/testsupport/test_root.h"

namespace {

using Info = std::map<std::string, std::string>;
using piplet::record::Read;

void expectSameRead(const std::optional<Read>& plain, const std::optional<Read>& library,
                    const std::string& name) {
    ASSERT_EQ(plain.has_value(), library.has_value()) << name;
    if (!plain) return;
    EXPECT_EQ(plain->msg, library->msg) << name;
    EXPECT_EQ(plain->hasTo, library->hasTo) << name;
    EXPECT_EQ(plain->hasFrom, library->hasFrom) << name;
}

TEST(RecordCodecTest, PlainWriterGivesTheLibrarysTextByteForByte) {
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    std::string controls;
    for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
    const QANSocketMsgData records[] = {
        QANSocketMsgData{},
        {"request", "open", "appstore", "engine", 7, Info{{"b", "2"}, {"a", "中文"}}, "id", 3, 9},
        {"event", "x", "", "", std::numeric_limits<int32_t>::min(), Info{}, "", kMin, kMax},
        {"event", "x", "", "", std::numeric_limits<int32_t>::max(), std::nullopt, "", kMax, 1},
        {"event", controls, "\"quoted\" \\ back", "/slash\x7f", 0, Info{{controls, "\t"}}, "", 0,
         0},
        {"event", "emoji 😀 and é", "", "", 1, Info{{"", ""}, {"ü", "€"}}, "r\n", -1, 0},
    };
    for (const auto& msg : records) {
        const auto library = piplet::record::writeWithJsonLibrary(msg);
        ASSERT_TRUE(library) << msg.action;
        EXPECT_EQ(library, piplet::record::writePlain(msg)) << *library;
    }
}

TEST(RecordCodecTest, PlainWriterRefusesTextThatIsNotUtf8) {
    const std::string bad[] = {"\xff", "\xc3", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80"};
    for (const auto& text : bad) {
        QANSocketMsgData msg;
        msg.info = Info{{"k", text}};
        EXPECT_EQ(std::nullopt, piplet::record::writePlain(msg));
        msg.info.reset();
        msg.to = text;
        EXPECT_EQ(std::nullopt, piplet::record::writePlain(msg));
    }
}

struct ReadCase {
    const char* name;
    std::string text;
    bool plain;  // whether the plain reader takes it rather than leaving it to the library
};

TEST(RecordCodecTest, PlainReaderAgreesWithTheLibraryOrLeavesTheTextToIt) {
    const ReadCase cases[] = {
        {"written form",
         R"({"action":"open","error_code":1004,"from":"a","info":{"a":"中","b":""},"pid":7,)"
         R"("request_id":"r","timeout_ms":5000,"to":"b","type":"request"})",
         true},
        {"any order and spaces", " \r\n{ \"type\" :\t\"e\" , \"action\":\"x\",\"to\":\"\" }\n ",
         true},
        {"simple escapes", R"({"type":"e\"\\\/\b\f\n\r\t","action":"a","info":{"k\n":"v\\"}})",
         true},
        {"later member wins", R"({"type":"a","action":"x","type":"b","info":{"k":"1","k":"2"}})",
         true},
        {"later info wins", R"({"type":"a","action":"x","info":{"k":"1"},"info":{}})", true},
        {"unknown members", R"({"type":"a","action":"x","extra":"y","n":-0,"pid":"p"})", true},
        {"negative numbers", R"({"type":"a","action":"x","error_code":-9,"timeout_ms":-1})", true},
        {"largest numbers",
         R"({"type":"a","action":"x","error_code":9223372036854775807,)"
         R"("timeout_ms":-9223372036854775808})",
         true},
        {"ascii unicode escapes", R"({"type":"\u0065\u001F\u0000","action":"\u007f"})", true},
        {"other unicode escape", R"({"type":"\u00e9","action":"x"})", false},
        {"short unicode escape", R"({"type":"\u006","action":"x"})", false},
        {"bad hex digit", R"({"type":"\u006g","action":"x"})", false},
        {"surrogate pair", R"({"type":"e","action":"\ud83d\ude00"})", false},
        {"lone surrogate", R"({"type":"e","action":"\ud83d"})", false},
        {"bad escape", R"({"type":"e\q","action":"x"})", false},
        {"control character", "{\"type\":\"e\x01\",\"action\":\"x\"}", false},
        {"not utf-8", "{\"type\":\"\xff\",\"action\":\"x\"}", false},
        {"not utf-8 key", "{\"\xc3\":\"e\",\"type\":\"e\",\"action\":\"x\"}", false},
        {"fraction", R"({"type":"e","action":"x","timeout_ms":2.9})", false},
        {"exponent", R"({"type":"e","action":"x","error_code":1e3})", false},
        {"beyond 64 bits", R"({"type":"e","action":"x","error_code":9223372036854775808})", false},
        {"leading zero", R"({"type":"e","action":"x","pid":01})", false},
        {"lone minus", R"({"type":"e","action":"x","pid":-})", false},
        {"decimal text code", R"({"type":"e","action":"x","error_code":"12"})", false},
        {"null to", R"({"type":"e","action":"x","to":null})", false},
        {"numeric type", R"({"type":1,"action":"x"})", false},
        {"string info", R"({"type":"e","action":"x","info":"s"})", false},
        {"numeric info value", R"({"type":"e","action":"x","info":{"k":1}})", false},
        {"nested unknown", R"({"type":"e","action":"x","extra":{"a":[1]}})", false},
        {"boolean unknown", R"({"type":"e","action":"x","extra":true})", false},
        {"no action", R"({"type":"e"})", false},
        {"empty object", "{}", false},
        {"trailing comma", R"({"type":"e","action":"x",})", false},
        {"trailing text", R"({"type":"e","action":"x"} x)", false},
        {"two objects", R"({"type":"e","action":"x"}{})", false},
        {"cut short", R"({"type":"e","action":"x")", false},
        {"cut in a string", R"({"type":"e","action":"x)", false},
        {"cut in an escape", "{\"type\":\"e\\", false},
        {"array", "[1]", false},
        {"empty", "", false},
        {"nul inside", std::string("{\"type\":\"e\",\"action\":\"x\"}\0", 26), false},
    };
    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    for (const auto& c : cases) {
        const std::optional<Read> plain = piplet::record::readPlain(c.text);
        EXPECT_EQ(c.plain, plain.has_value()) << c.name;
        if (plain) expectSameRead(plain, piplet::record::readWithJsonLibrary(c.text), c.name);
    }
}

TEST(RecordCodecTest, EveryWrittenRecordIsReadBackByThePlainReader) {
    const QANSocketMsgData records[] = {
        {"request", "a", "f", "t", 5, Info{{"x", "中\n\"q\""}, {"y", ""}}, "id", 3, 9},
        {"event", "b\x1f", "", "", -1, Info{}, "", 0, 0},
        {"response", "c", "", "", -1, std::nullopt, "", 0, 0},
    };
    for (const auto& msg : records) {
        const auto text = piplet::record::writePlain(msg);
        ASSERT_TRUE(text);
        const auto read = piplet::record::readPlain(*text);
        ASSERT_TRUE(read) << *text;
        QANSocketMsgData expected = msg;
        expected.pid = -1;  // a record never takes the sender's pid from the text
        EXPECT_EQ(expected, read->msg) << *text;
        EXPECT_TRUE(read->hasTo && read->hasFrom);
    }
}

}  // namespace
