#include "QANMacLogin/QANLoginInfo.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

TEST(QANLoginInfo, EveryFieldSurvivesTheJsonRoundTrip) {
    QANLoginInfo info;
    info.appId = "app";
    info.openId = "open";
    info.accessToken = "at";
    info.refreshToken = "rt";
    info.loginType = "KC";
    info.scope = std::vector<std::string>{"a", "b"};
    info.nickName = "nick";
    info.headImg = "https://h/i.png";
    info.expireTime = 1.7e9;
    info.nvappLoginType = "x";
    info.nvappOpenId = "y";
    info.nvappAccessToken = "z";
    info.nvappScope = std::vector<std::string>{"c"};
    info.nvappRefreshToken = "w";
    info.nvappExpireTime = 3;
    EXPECT_EQ(QANLoginInfo::fromJson(info.toJson()), info);
    EXPECT_EQ(QANLoginInfo::fromJson(json::object()), QANLoginInfo{});
}

TEST(QANLoginInfo, WrongTypesAndNonObjectsDoNotMap) {
    const char* const texts[] = {R"([])", R"("text")", R"({"openId": 5})", R"({"scope": ["a", 1]})",
                                 R"({"expireTime": "soon"})"};
    for (const char* text : texts) {
        EXPECT_EQ(QANLoginInfo::fromJson(json::parse(text)), std::nullopt) << text;
    }
}

TEST(QANLoginInfo, ValidLoginNeedsKnownTypeAndAllThreeIdentifiers) {
    struct Case {
        const char* type;
        const char* openId;
        const char* access;
        const char* refresh;
        bool valid;
    };
    const Case cases[] = {
        {"KC", "o", "a", "r", true}, {"NV", "o", "a", "r", true}, {"XX", "o", "a", "r", false},
        {"KC", "", "a", "r", false}, {"KC", "o", "", "r", false}, {"KC", "o", "a", "", false},
    };
    for (const auto& c : cases) {
        QANLoginInfo info;
        info.loginType = c.type;
        info.openId = c.openId;
        info.accessToken = c.access;
        info.refreshToken = c.refresh;
        EXPECT_EQ(info.checkLoginInfo(), c.valid)
            << c.type << "/" << c.openId << "/" << c.access << "/" << c.refresh;
    }
}

TEST(QANLoginInfo, LogCopyLeavesTheTokensOut) {
    const json record = {{"openId", "o"},
                         {"accessToken", "A"},
                         {"refreshToken", "R"},
                         {"nvappAccessToken", "NA"},
                         {"nvappRefreshToken", "NR"},
                         {"nickName", "n"}};
    EXPECT_EQ(withoutTokens(record), (json{{"openId", "o"}, {"nickName", "n"}}));
}

}  // namespace
