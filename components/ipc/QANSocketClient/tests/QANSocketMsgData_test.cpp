#include "QANSocketClient/QANSocketMsgData.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "log_capture.h"
#include "qan/testsupport/test_root.h"

namespace {

using Info = std::map<std::string, std::string>;

QANSocketMsgData make(std::string type, std::string action, std::string from, std::string to,
                      int32_t pid, std::optional<Info> info = std::nullopt,
                      std::string requestId = "", int64_t errorCode = 0, int64_t timeoutMs = 0) {
    return QANSocketMsgData{
        std::move(type), std::move(action),    std::move(from), std::move(to), pid,
        std::move(info), std::move(requestId), errorCode,       timeoutMs};
}

struct WriteCase {
    const char* name;
    QANSocketMsgData msg;
    std::string text;
};

TEST(QANSocketMsgDataTest, WritesCompactTextWithKeysInByteOrder) {
    const WriteCase cases[] = {
        {"defaults", QANSocketMsgData{}, R"({"action":"","from":"","pid":-1,"to":"","type":""})"},
        {"registration", make("event", "regist", "appstore", "", 4242),
         R"({"action":"regist","from":"appstore","pid":4242,"to":"","type":"event"})"},
        {"every member",
         make("request", "open", "appstore", "engine", 7, Info{{"b", "2"}, {"a", "中文"}},
              "0123456789abcdef", 1004, 5000),
         R"({"action":"open","error_code":1004,"from":"appstore","info":{"a":"中文","b":"2"},)"
         R"("pid":7,"request_id":"0123456789abcdef","timeout_ms":5000,"to":"engine",)"
         R"("type":"request"})"},
        {"empty info is kept", make("event", "x", "", "", 1, Info{}),
         R"({"action":"x","from":"","info":{},"pid":1,"to":"","type":"event"})"},
        {"zero and negative numbers are left out",
         make("response", "x", "", "", 1, std::nullopt, "", 0, -3),
         R"({"action":"x","from":"","pid":1,"to":"","type":"response"})"},
        {"negative error code is written",
         make("response", "x", "", "", 1, std::nullopt, "", -5, 1),
         R"({"action":"x","error_code":-5,"from":"","pid":1,"timeout_ms":1,"to":"","type":"response"})"},
        {"escapes", make("event", "a\"b\n", "", "", 1, Info{{"k", "\\"}}),
         R"({"action":"a\"b\n","from":"","info":{"k":"\\"},"pid":1,"to":"","type":"event"})"},
    };
    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    for (const auto& c : cases) {
        EXPECT_EQ(std::optional<std::string>(c.text), c.msg.to_json()) << c.name;
    }
}

TEST(QANSocketMsgDataTest, TextThatIsNotUtf8IsRefusedWithoutThrowing) {
    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    QANSocketMsgData bad = make("event", "x", "", "", 1, Info{{"k", "\xff\xfe"}});
    EXPECT_EQ(std::nullopt, bad.to_json());
    EXPECT_TRUE(logs.contains(4, "JSON转换失败"));
}

struct ReadCase {
    const char* name;
    std::string text;
    std::optional<QANSocketMsgData> expected;
    const char* errorLine;  // an ERROR line holding this, or null for none
};

TEST(QANSocketMsgDataTest, ReadsAcceptableRecordsAndRejectsTheRestWhole) {
    const std::optional<QANSocketMsgData> rejected;
    const ReadCase cases[] = {
        {"full record",
         R"({"action":"open","error_code":"1004","from":"a","info":{"k":"v"},"pid":99,)"
         R"("request_id":"r","timeout_ms":2.9,"to":"b","type":"response"})",
         make("response", "open", "a", "b", -1, Info{{"k", "v"}}, "r", 1004, 2), nullptr},
        {"minimal", R"({"type":"event","action":"x"})", make("event", "x", "", "", -1), nullptr},
        {"empty info stays present", R"({"type":"e","action":"x","info":{}})",
         make("e", "x", "", "", -1, Info{}), nullptr},
        {"non-object info is ignored", R"({"type":"e","action":"x","info":"s"})",
         make("e", "x", "", "", -1), nullptr},
        {"empty error code string", R"({"type":"e","action":"x","error_code":""})",
         make("e", "x", "", "", -1), nullptr},
        {"fractional error code", R"({"type":"e","action":"x","error_code":1.5})",
         make("e", "x", "", "", -1), "JSON解析异常,key:error_code"},
        {"error code without digits", R"({"type":"e","action":"x","error_code":"x"})",
         make("e", "x", "", "", -1), "JSON解析异常 SafeGetInt error_code"},
        {"error code beyond 32 bits is kept",
         R"({"type":"e","action":"x","error_code":4294967297})",
         make("e", "x", "", "", -1, std::nullopt, "", 4294967297LL), nullptr},
        {"negative fractional time-out", R"({"type":"e","action":"x","timeout_ms":-2.9})",
         make("e", "x", "", "", -1, std::nullopt, "", 0, -2), nullptr},
        {"not json", "{\"type\":", rejected, "JSON解析失败，格式不正确"},
        {"array", "[1,2]", rejected, "JSON缺少必要字段type或action"},
        {"no action", R"({"type":"event"})", rejected, "JSON缺少必要字段type或action"},
        {"numeric type", R"({"type":1,"action":"x"})", rejected, "JSON解析异常: "},
        {"numeric info value", R"({"type":"e","action":"x","info":{"k":1}})", rejected,
         "JSON解析异常: "},
        {"string time-out", R"({"type":"e","action":"x","timeout_ms":"5000"})", rejected,
         "JSON解析异常: "},
        {"time-out beyond 64 bits", R"({"type":"e","action":"x","timeout_ms":1e300})", rejected,
         "解析过程发生未知异常"},
        {"time-out above int64", R"({"type":"e","action":"x","timeout_ms":18446744073709551615})",
         rejected, "解析过程发生未知异常"},
        {"numeric to", R"({"type":"e","action":"x","to":5})", rejected, "JSON解析异常: "},
    };
    qan::testsupport::TestRoot root;
    for (const auto& c : cases) {
        piplet::testing::LogCapture logs;
        EXPECT_EQ(c.expected, QANSocketMsgData::from_json(c.text)) << c.name;
        if (c.errorLine) {
            EXPECT_TRUE(logs.contains(4, c.errorLine)) << c.name << "\n" << logs.text();
        } else {
            EXPECT_FALSE(logs.contains(4, "")) << c.name << "\n" << logs.text();
        }
    }
}

TEST(QANSocketMsgDataTest, RoundTripKeepsEveryReadableField) {
    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    const QANSocketMsgData records[] = {
        make("request", "a", "f", "t", -1, Info{{"x", "中"}, {"y", ""}}, "id", 3, 9),
        make("event", "b", "", "", -1, Info{}),
        make("response", "c", "", "", -1),
    };
    for (const auto& msg : records) {
        auto text = msg.to_json();
        ASSERT_TRUE(text);
        EXPECT_EQ(std::optional<QANSocketMsgData>(msg), QANSocketMsgData::from_json(*text));
    }
}

struct IntCase {
    const char* name;
    nlohmann::json value;
    int32_t expected;
    bool logsError;
};

TEST(SafeGetIntTest, ReadsIntegersAndDecimalTextElseTheDefault) {
    using nlohmann::json;
    const IntCase cases[] = {
        {"integer", json{{"k", 42}}, 42, false},
        {"negative", json{{"k", -7}}, -7, false},
        {"text with trailing characters", json{{"k", "42abc"}}, 42, false},
        {"text with spaces and sign", json{{"k", "  -12"}}, -12, false},
        {"text with plus", json{{"k", "+12"}}, 12, false},
        {"empty text", json{{"k", ""}}, -1, false},
        {"missing", json{{"other", 1}}, -1, false},
        {"not an object", json::array({1}), -1, false},
        {"text without digits", json{{"k", "abc"}}, -1, true},
        {"text out of range", json{{"k", "99999999999999999999"}}, -1, true},
        {"beyond 32 bits", json{{"k", 4294967297LL}}, -1, true},
        {"floating point", json{{"k", 1.5}}, -1, true},
        {"boolean", json{{"k", true}}, -1, true},
        {"null", json{{"k", nullptr}}, -1, true},
        {"object", json{{"k", json::object()}}, -1, true},
    };
    qan::testsupport::TestRoot root;
    for (const auto& c : cases) {
        piplet::testing::LogCapture logs;
        EXPECT_EQ(c.expected, SafeGetInt(c.value, "k", -1)) << c.name;
        EXPECT_EQ(c.logsError, logs.contains(4, "JSON解析异常")) << c.name;
    }
}

TEST(QANSocketMsgDataTest, LogLinesMaskSecretsAndStayShort) {
    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    QANSocketMsgData msg = make("event", "login", "", "", 1,
                                Info{{"token", "s3cr3t"}, {"blob", std::string(9000, 'x')}});
    auto text = msg.to_json();
    ASSERT_TRUE(text);
    ASSERT_TRUE(QANSocketMsgData::from_json(*text));
    for (const auto& line : logs.lines()) {
        EXPECT_EQ(std::string::npos, line.message.find("s3cr3t")) << line.message;
        EXPECT_LT(line.message.size(), 2200u);
    }
    EXPECT_TRUE(logs.contains(2, "Socket消息JSON转换完成"));
}

}  // namespace
