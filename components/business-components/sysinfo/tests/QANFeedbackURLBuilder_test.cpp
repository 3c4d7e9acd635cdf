#include "KestromSysInfo/QANFeedbackURLBuilder.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

QANFeedbackURLBuilder::Sources sources(std::optional<std::string> configured, std::string guid) {
    QANFeedbackURLBuilder::Sources s;
    s.configString = [configured](const std::string& key,
                                  const std::optional<std::string>& fallback) {
        EXPECT_EQ(key, "key_feedback_url");
        return configured ? configured : fallback;
    };
    s.sentu36 = [guid] { return guid; };
    return s;
}

TEST(QANFeedbackURLBuilderTest, BuildsTheAddress) {
    const std::string base = QANFeedbackURLBuilder::defaultBaseURL();
    struct Case {
        const char* name;
        std::optional<std::string> configured;
        std::string guid;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"default base", std::nullopt, "0f8fad5b-d9cb-469f-a165-70867728950e",
         base + "?guid=0f8fad5b-d9cb-469f-a165-70867728950e"},
        {"no device identifier", std::nullopt, "", base + "?guid="},
        {"configured base with a query", "https://s.example.com/q?lang=zh", "abc",
         "https://s.example.com/q?lang=zh&guid=abc"},
        {"value is percent-encoded", "https://s.example.com/q", "a b&c=d",
         "https://s.example.com/q?guid=a%20b%26c%3Dd"},
        {"fragment stays last", "https://s.example.com/q#top", "abc",
         "https://s.example.com/q?guid=abc#top"},
        {"not a URL", "not a url", "abc", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANFeedbackURLBuilder::feedbackURL(sources(c.configured, c.guid)), c.expected)
            << c.name;
    }
    EXPECT_EQ(base.rfind("https://", 0), 0u);
    EXPECT_NE(base.find("/s2/26358087/3b57/"), std::string::npos);
}

}  // namespace
