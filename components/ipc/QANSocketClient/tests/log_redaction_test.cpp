#include "log_redaction.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::string text;
    std::string expected;
};

TEST(LogRedactionTest, MasksValuesOfSecretKeysOnly) {
    const Case cases[] = {
        {"plain record", R"({"action":"x","info":{"path":"/a"}})",
         R"({"action":"x","info":{"path":"/a"}})"},
        {"token and cookie", R"({"info":{"Token":"abc","cookie":"c=1","name":"n"}})",
         R"({"info":{"Token":"<redacted>","cookie":"<redacted>","name":"n"}})"},
        {"escaped quote inside a secret", R"({"password":"a\"b","x":"y"})",
         R"({"password":"<redacted>","x":"y"})"},
        {"spaces around the colon", R"({"user_ticket" : "t1"})",
         R"({"user_ticket" : "<redacted>"})"},
        {"secret word as a value is kept", R"({"action":"token"})", R"({"action":"token"})"},
        {"non-string secret is kept", R"({"session":5})", R"({"session":5})"},
        {"unclosed secret value in broken text", R"({"auth":"abc)", R"({"auth":"<redacted>")"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, piplet::redactForLog(c.text)) << c.name;
}

TEST(LogRedactionTest, CapsLongTextWithoutSplittingCharacters) {
    std::string text =
        "{\"a\":\"" + std::string(piplet::kMaxLoggedRecordBytes - 7, 'x') + "中文\"}";
    std::string out = piplet::redactForLog(text);
    EXPECT_LE(out.size(), piplet::kMaxLoggedRecordBytes + 40);
    EXPECT_NE(std::string::npos, out.find("bytes in all)"));
    // The cut lands before the three-byte character, not inside it.
    EXPECT_EQ(std::string::npos, out.find("\xe4\xb8"));
}

}  // namespace
