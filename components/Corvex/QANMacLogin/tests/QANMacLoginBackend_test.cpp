#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "LoginTestFixture.h"

// GCC 12 takes the std::optional<json> inside the case tables below for maybe uninitialised
// once they grow past a few entries; every one of them is initialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace login_test {
namespace {

using nlohmann::json;
using Events = std::vector<std::string>;

struct Outcome {
    bool called = false;
    bool result = false;
    bool needLogout = false;
    QANError error;
};

QANMacLoginCompletion recordInto(Outcome& outcome) {
    return [&outcome](bool result, bool needLogout, const QANError& error) {
        outcome = {true, result, needLogout, error};
    };
}

// One scripted backend reply: an answer (possibly none) or a transport failure.
struct Reply {
    std::optional<json> response;
    bool networkFailure = false;
};

struct FlowCase {
    const char* name;
    Reply reply;
    bool result;
    bool needLogout;
    int64_t errorCode;
    std::string errorMessage;
    std::string storedAccess;  // the stored record's access token afterwards
    Events events;
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

std::string caseName(const ::testing::TestParamInfo<FlowCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

const QANError kOffline{"NSURLErrorDomain", -1009, "offline"};

void deliver(FakeBackend& backend, const std::string& cmd, const Reply& reply) {
    if (reply.networkFailure) {
        ASSERT_TRUE(backend.fail(cmd, kOffline));
    } else {
        ASSERT_TRUE(backend.answer(cmd, reply.response));
    }
}

class AuthFlowTest : public LoginTest, public ::testing::WithParamInterface<FlowCase> {
  protected:
    using Request = void (QANMacLogin::*)(const QANLoginInfo&, const QANMacLoginCompletion&);

    // Stores a login, sends one request for it, answers with the case's reply and checks the
    // completion and the events; answers the login as it was before.
    QANLoginInfo runFlow(Request request, const char* cmd, int64_t checkedAgo) {
        const auto& c = GetParam();
        login_->initQANMacLogin(backend_.proxy());
        storeLogin(record(), now_ - 100, now_ - checkedAgo);
        const QANLoginInfo before = login_->getCurLoginInfo();
        Outcome outcome;
        (login_.get()->*request)(before, recordInto(outcome));
        EXPECT_EQ(backend_.pending.front().cmd, cmd);
        EXPECT_EQ(backend_.pending.front().body, (json{{"userInfo",
                                                        {{"openId", "open-1"},
                                                         {"refreshToken", "RT1"},
                                                         {"accessToken", "AT1"},
                                                         {"loginType", "KC"}}}}));
        deliver(backend_, cmd, c.reply);
        EXPECT_TRUE(outcome.called);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.needLogout, c.needLogout);
        EXPECT_EQ(outcome.error.code, c.errorCode);
        EXPECT_EQ(outcome.error.message, c.errorMessage);
        EXPECT_EQ(drainEvents(), c.events);
        EXPECT_EQ(login_->getCurLoginInfo().accessToken, c.storedAccess);
        return before;
    }
};

class RefreshFlowTest : public AuthFlowTest {};

TEST_P(RefreshFlowTest, AnswerDecidesWhatIsStored) {
    const QANLoginInfo before =
        runFlow(&QANMacLogin::refreshAccessToken, "qanmac_refresh_token", 100);
    const QANLoginInfo after = login_->getCurLoginInfo();
    if (GetParam().result) {
        EXPECT_EQ(after.refreshToken, "RT2");
        EXPECT_EQ(after.expireTime, static_cast<double>(now_ + 7200));
        EXPECT_EQ(login_->getLastRefreshTime(), now_);
    } else {
        EXPECT_EQ(after, before);
        EXPECT_EQ(login_->getLastRefreshTime(), now_ - 100);
    }
}

const json kNewTokens = {
    {"code", 0},
    {"user_info", {{"access_token", "AT2"}, {"refresh_token", "RT2"}, {"expires_in", 7200}}}};

INSTANTIATE_TEST_SUITE_P(
    Answers, RefreshFlowTest,
    ::testing::Values(
        FlowCase{"success", {kNewTokens}, true, false, 0, "", "AT2", {"refreshToken"}},
        FlowCase{"refused",
                 {json{{"code", 1001}, {"data", {{"msg", "expired"}}}}},
                 false,
                 true,
                 1001,
                 "refresh token fail, code:1001 msg:expired",
                 "AT1",
                 {"refreshTokenFail"}},
        FlowCase{"no answer",
                 {std::nullopt},
                 false,
                 false,
                 -2,
                 "refresh_token响应数据格式异常",
                 "AT1",
                 {}},
        FlowCase{"success without code",
                 {json{{"user_info", kNewTokens["user_info"]}}},
                 true,
                 false,
                 0,
                 "",
                 "AT2",
                 {"refreshToken"}},
        FlowCase{"code is null",
                 {json{{"code", nullptr}, {"user_info", kNewTokens["user_info"]}}},
                 true,
                 false,
                 0,
                 "",
                 "AT2",
                 {"refreshToken"}},
        FlowCase{"no code and no tokens",
                 {json{{"data", {{"msg", "?"}}}}},
                 false,
                 false,
                 -2,
                 "refresh_token响应数据格式异常",
                 "AT1",
                 {}},
        FlowCase{"code is text",
                 {json{{"code", "0"}, {"user_info", kNewTokens["user_info"]}}},
                 false,
                 false,
                 -2,
                 "refresh_token响应数据格式异常",
                 "AT1",
                 {}},
        FlowCase{"success without refresh token",
                 {json{{"code", 0}, {"user_info", {{"access_token", "AT2"}}}}},
                 false,
                 false,
                 -2,
                 "refresh_token响应数据格式异常",
                 "AT1",
                 {}},
        FlowCase{
            "network failure", {std::nullopt, true}, false, false, -1009, "offline", "AT1", {}}),
    caseName);

class CheckFlowTest : public AuthFlowTest {};

TEST_P(CheckFlowTest, AnswerDecidesWhatIsStored) {
    runFlow(&QANMacLogin::svrCheckLogin, "qanmac_check_login", 1000);
    EXPECT_EQ(login_->getCurLoginInfo().refreshToken, "RT1");
    const bool stored = GetParam().storedAccess != "AT1";
    EXPECT_EQ(login_->getLastCheckTime(), stored ? now_ : now_ - 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CheckFlowTest,
    ::testing::Values(
        FlowCase{"confirmed",
                 {json{{"code", 0}, {"user_info", {{"access_token", "AT3"}}}}},
                 true,
                 false,
                 0,
                 "",
                 "AT3",
                 {"checkLogin"}},
        FlowCase{"confirmed without code",
                 {json{{"user_info", {{"access_token", "AT3"}}}}},
                 true,
                 false,
                 0,
                 "",
                 "AT3",
                 {"checkLogin"}},
        FlowCase{"refused",
                 {json{{"code", 2}, {"msg", "kicked"}}},
                 false,
                 true,
                 2,
                 "svr check fail, code:2 msg:kicked",
                 "AT1",
                 {"checkLoginFail"}},
        FlowCase{
            "no answer", {std::nullopt}, true, false, -3, "svr_check响应数据格式异常", "AT1", {}},
        FlowCase{"confirmed without token",
                 {json{{"code", 0}}},
                 true,
                 false,
                 -3,
                 "svr_check响应数据格式异常",
                 "AT1",
                 {}},
        FlowCase{
            "network failure", {std::nullopt, true}, true, false, -1009, "offline", "AT1", {}}),
    caseName);

TEST_F(LoginTest, RequestsWithoutProxyFailAtOnce) {
    storeLogin(record(), now_, now_);
    const QANLoginInfo info = login_->getCurLoginInfo();
    for (bool refresh : {true, false}) {
        Outcome outcome;
        if (refresh) {
            login_->refreshAccessToken(info, recordInto(outcome));
        } else {
            login_->svrCheckLogin(info, recordInto(outcome));
        }
        EXPECT_TRUE(outcome.called);
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(outcome.error, (QANError{"QANMacLogin", -4, "未设置jsonCmd代理"}));
    }
    login_->updateUserNickHead();
    EXPECT_TRUE(backend_.pending.empty());
}

TEST_F(LoginTest, RefusalForALoginReplacedMeanwhileLeavesTheNewLoginAlone) {
    login_->initQANMacLogin(backend_.proxy());
    storeLogin(record(), now_, now_);
    Outcome outcome;
    login_->refreshAccessToken(login_->getCurLoginInfo(), recordInto(outcome));
    login_->onLoginSuccWithLoginInfo(record("NV", "AT9", "RT9"));
    drainEvents();
    ASSERT_TRUE(backend_.answer("qanmac_refresh_token", json{{"code", 1001}}));
    EXPECT_FALSE(outcome.needLogout);
    EXPECT_EQ(outcome.error.code, -5);
    EXPECT_EQ(drainEvents(), Events{});
    EXPECT_EQ(login_->getCurLoginInfo().accessToken, "AT9");
}

TEST_F(LoginTest, UserInfoUpdatesNickAndHeadOfTheLoginAsStoredNow) {
    struct Case {
        const char* name;
        std::optional<json> response;
        std::string nick;
        std::string head;
        Events events;
    };
    const Case cases[] = {
        {"both",
         json{{"ret", 0}, {"nick_name", "Ann"}, {"head_img_url", "https://h/a"}},
         "Ann",
         "https://h/a",
         {"updateUserInfo"}},
        {"empty values keep the old",
         json{{"ret", 0}, {"nick_name", ""}},
         "n",
         "",
         {"updateUserInfo"}},
        {"refused", json{{"ret", 5}, {"msg", "no"}}, "n", "", {"updateUserInfoFail"}},
        {"no answer", std::nullopt, "n", "", {}},
    };
    login_->initQANMacLogin(backend_.proxy());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login_->onLoginSuccWithLoginInfo(record());
        EXPECT_EQ(drainEvents(), Events{"login"});
        // A refresh lands while the request is out: its tokens must survive the answer.
        storeLogin(record("KC", "AT2", "RT2"), now_, now_);
        ASSERT_TRUE(backend_.answer("qanmac_get_user_info", c.response));
        EXPECT_EQ(drainEvents(), c.events);
        const QANLoginInfo info = login_->getCurLoginInfo();
        EXPECT_EQ(info.nickName, c.nick);
        EXPECT_EQ(info.headImg, c.head);
        EXPECT_EQ(info.accessToken, "AT2");
    }
}

}  // namespace
}  // namespace login_test
