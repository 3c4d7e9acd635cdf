#include <algorithm>
#include <string>
#include <vector>

#include "LoginTestFixture.h"

namespace login_test {
namespace {

using nlohmann::json;
using Events = std::vector<std::string>;

TEST_F(LoginTest, InitStartsOneCycleThatChecksAtLaunchAndThenEveryMinute) {
    storeLogin(record(), now_ - 10, now_ - 61);
    login_->initQANMacLogin(backend_.proxy());
    login_->initQANMacLogin(backend_.proxy());
    EXPECT_TRUE(login_->isInitFinish());
    ASSERT_EQ(scheduled_.size(), 1U);
    EXPECT_EQ(scheduled_[0].delaySecs, 0);

    // Launch: 61 seconds since the last check is enough.
    ASSERT_TRUE(runNextScheduled());
    ASSERT_TRUE(backend_.answer("qanmac_check_login",
                                json{{"code", 0}, {"user_info", {{"access_token", "AT1"}}}}));
    EXPECT_EQ(drainEvents(), Events{"checkLogin"});
    ASSERT_EQ(scheduled_.size(), 1U);
    EXPECT_EQ(scheduled_[0].delaySecs, QANMacLogin::kCheckIntervalSecs);

    // A minute later nothing is due; the cycle goes on without a request.
    now_ += 60;
    ASSERT_TRUE(runNextScheduled());
    EXPECT_TRUE(backend_.pending.empty());
    ASSERT_EQ(scheduled_.size(), 1U);

    // After the regular interval the check runs again; a network failure keeps the login.
    now_ += 541;
    ASSERT_TRUE(runNextScheduled());
    ASSERT_TRUE(backend_.fail("qanmac_check_login", QANError{"net", -1, "down"}));
    EXPECT_EQ(drainEvents(), Events{});
    EXPECT_TRUE(login_->getCurLoginInfo().checkLoginInfo());
    EXPECT_EQ(scheduled_.size(), 1U);
}

TEST_F(LoginTest, RefusedPeriodicRefreshLogsOutWithTheCodeAndKeepsCycling) {
    storeLogin(record(), now_ - 31 * 86400, now_);
    login_->initQANMacLogin(backend_.proxy());
    ASSERT_TRUE(runNextScheduled());
    ASSERT_TRUE(backend_.answer("qanmac_refresh_token",
                                json{{"code", 1001}, {"data", {{"msg", "expired"}}}}));
    EXPECT_EQ(drainEvents(), (Events{"refreshTokenFail", "logout"}));
    EXPECT_EQ(login_->readLoginStr(), "");
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "logout from: doCheckOnce:1001,refresh token fail, code:1001 msg:expired"),
              lines.end());

    // Logged out, the cycle still runs and finds nothing to do.
    ASSERT_EQ(scheduled_.size(), 1U);
    ASSERT_TRUE(runNextScheduled());
    EXPECT_TRUE(backend_.pending.empty());
    EXPECT_EQ(scheduled_.size(), 1U);
}

TEST_F(LoginTest, OneCheckAnswersWhyNothingWasSent) {
    struct Case {
        const char* name;
        std::optional<json> stored;
        QANError expected;
    };
    const Case cases[] = {
        {"no record", std::nullopt, {"QANMacLogin", -1, "无登录信息"}},
        {"invalid record", record("XX"), {"QANMacLogin", -1, "未登录"}},
        {"nothing due", record(), {"QANMacLogin", -2, "不需要刷新"}},
    };
    login_->initQANMacLogin(backend_.proxy());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            storeLogin(*c.stored, now_, now_);
        } else {
            login_->logout("test");
        }
        QANError error;
        bool result = true;
        login_->checkOnceWithCompletion(
            [&](bool r, bool, const QANError& e) {
                result = r;
                error = e;
            },
            false);
        EXPECT_FALSE(result);
        EXPECT_EQ(error, c.expected);
        EXPECT_TRUE(backend_.pending.empty());
        login_->checkOnceWithCompletion(nullptr, false);
    }
}

TEST_F(LoginTest, ImmediateRefreshRefusedLogsOut) {
    login_->initQANMacLogin(backend_.proxy());
    storeLogin(record(), now_, now_);
    login_->refreshToken();
    ASSERT_TRUE(backend_.answer("qanmac_refresh_token", json{{"code", 7}}));
    EXPECT_EQ(drainEvents(), (Events{"refreshTokenFail", "logout"}));
    EXPECT_EQ(login_->readLoginStr(), "");
}

}  // namespace
}  // namespace login_test
