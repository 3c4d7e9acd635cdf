#include "KestromBase/QANLocale.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

QANLocale::Getenv fakeEnvironment(std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
        auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

TEST(QANLocaleTest, LanguagesAndLocaleFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> languages;
        std::optional<std::string> identifier;
        std::optional<std::string> region;
    };
    const std::vector<Case> cases = {
        {{}, {}, std::nullopt, std::nullopt},
        {{{"LANG", "C.UTF-8"}}, {}, std::nullopt, std::nullopt},
        {{{"LANG", "POSIX"}, {"LANGUAGE", "de"}}, {}, std::nullopt, std::nullopt},
        {{{"LANG", "zh_CN.UTF-8"}}, {"zh-CN"}, "zh_CN", "CN"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr_FR:en"}}, {"fr-FR", "en"}, "en_US", "US"},
        {{{"LC_ALL", "de_DE@euro"}, {"LANG", "en_US.UTF-8"}}, {"de-DE"}, "de_DE", "DE"},
        {{{"LC_MESSAGES", "ja_JP.UTF-8"}}, {"ja-JP"}, std::nullopt, std::nullopt},
        {{{"LANG", "eo.UTF-8"}}, {"eo"}, "eo", std::nullopt},
    };
    for (const auto& c : cases) {
        auto getenv = fakeEnvironment(c.environment);
        EXPECT_EQ(QANLocale::preferredLanguages(getenv), c.languages);
        EXPECT_EQ(QANLocale::currentLocaleIdentifier(getenv), c.identifier);
        EXPECT_EQ(QANLocale::currentRegionCode(getenv), c.region);
    }
}

}  // namespace
