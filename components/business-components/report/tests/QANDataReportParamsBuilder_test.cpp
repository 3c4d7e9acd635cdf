#include "KestromReport/QANDataReportParamsBuilder.h"

#include <string>

#include <gtest/gtest.h>

namespace {

QANLoginInfo login(const std::string& type, const std::string& accessToken) {
    QANLoginInfo info;
    info.loginType = type;
    info.openId = "open-" + type;
    info.accessToken = accessToken;
    info.refreshToken = "refresh";
    return info;
}

TEST(QANDataReportParamsBuilder, LoginValuesComeOnlyFromAValidLogin) {
    struct Case {
        QANLoginInfo info;
        std::string mainLogin;
        std::string kx;
        std::string nv;
    };
    const Case cases[] = {
        {login("KC", "token"), "KC", "open-KC", ""},
        {login("NV", "token"), "NV", "", "open-NV"},
        {login("NV", ""), "UnLogged", "", ""},
        {QANLoginInfo{}, "UnLogged", "", ""},
    };
    for (const Case& c : cases) {
        QANDataReportParamsBuilder builder({[&] { return c.info; }, nullptr, nullptr});
        EXPECT_EQ(builder.getMainLogin(), c.mainLogin);
        EXPECT_EQ(builder.getKXOpenID(), c.kx);
        EXPECT_EQ(builder.getNvOpenID(), c.nv);
        EXPECT_EQ(builder.getCurLoginInfo().has_value(), c.mainLogin != "UnLogged");
    }
}

TEST(QANDataReportParamsBuilder, GuidPrefersTheLongIdentifier) {
    struct Case {
        std::string q36;
        std::string q16;
        std::string guid;
    };
    const Case cases[] = {{"L", "S", "L"}, {"", "S", "S"}, {"", "", ""}};
    for (const Case& c : cases) {
        QANDataReportParamsBuilder builder({nullptr, [&] { return c.q36; }, [&] { return c.q16; }});
        EXPECT_EQ(builder.getGuid(), c.guid);
    }
}

TEST(QANDataReportParamsBuilder, FixedAnswersAndBaseParamsWithoutABlock) {
    QANDataReportParamsBuilder builder({});
    EXPECT_EQ(builder.getAccountID(), "");
    EXPECT_EQ(builder.getKX(), "");
    EXPECT_EQ(builder.getCallFrom(), "");
    EXPECT_EQ(builder.getCallScheme(), "");
    EXPECT_EQ(builder.getStartType(), 0);
    EXPECT_EQ(builder.getAppInIsCold(), false);
    EXPECT_EQ(builder.getBusinessPublicParamsWithEvent("show_app"), std::nullopt);
    EXPECT_EQ(builder.baseParams(), nlohmann::json::object());

    builder.setBaseParamsBlock([] { return std::nullopt; });
    EXPECT_EQ(builder.baseParams(), nlohmann::json::object());
    builder.setBaseParamsBlock([] {
        QANReportBaseParams params;
        params.bizId = "macqan";
        return params;
    });
    EXPECT_EQ(builder.baseParams(), (nlohmann::json{{"biz_id", "macqan"}}));
    EXPECT_TRUE(builder.baseParamsBlock());
}

}  // namespace
