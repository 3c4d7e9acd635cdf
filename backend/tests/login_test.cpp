// The login facade against the stand-in: the test accounts are checked, refreshed and named;
// any other login is refused, which logs it out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QANMacLogin/QANMacLogin.h"
#include "backend_test.h"

namespace qan_backend::testing {
namespace {

using nlohmann::json;

struct Result {
    bool done = false;
    bool result = false;
    bool needLogout = false;
    QANError error;
};

class LoginTest : public BackendTest {
  protected:
    void SetUp() override {
        BackendTest::SetUp();
        QANMacLoginEnvironment env;
        env.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
        env.schedule = [](int64_t, std::function<void()>) {};  // no periodic checks here
        env.keyStore = makeFileLoginKeyStore(root_.path() / "login.key");
        env.store = &publicStore();
        login_ = std::make_unique<QANMacLogin>(env);
        // Commands carry the login they are about, as the bundle's client does.
        currentLogin = [this] { return login_->getCurLoginInfo(); };
        login_->initQANMacLogin([this](const std::string& cmd, const json& body,
                                       QANMacLoginJsonSuccess success,
                                       QANMacLoginJsonFailure failure) {
            auto request = QANMacJsonCmdRequest::initV3WithApi(cmd, body);
            request->setForceReleaseEnv(true);
            client().sendQANJsonCmd(
                request,
                [success](const std::shared_ptr<QANMacJsonCmdResponse>& response) {
                    success(response ? std::optional(response->responseObject) : std::nullopt);
                },
                failure);
        });
    }
    void TearDown() override {
        login_.reset();
        BackendTest::TearDown();
    }

    Result run(void (QANMacLogin::*command)(const QANLoginInfo&, const QANMacLoginCompletion&)) {
        auto result = std::make_shared<Result>();
        (login_.get()->*command)(login_->getCurLoginInfo(),
                                 [result](bool ok, bool needLogout, const QANError& error) {
                                     *result = {true, ok, needLogout, error};
                                 });
        EXPECT_TRUE(drainUntil([&] { return result->done; })) << "no answer in time";
        return *result;
    }

    static json account(const std::string& access, const std::string& refresh) {
        return {{"openId", "sample-kc-0001"},
                {"loginType", "KC"},
                {"accessToken", access},
                {"refreshToken", refresh}};
    }

    std::unique_ptr<QANMacLogin> login_;
};

TEST_F(LoginTest, ATestAccountIsNamedCheckedAndRefreshed) {
    login_->onLoginSuccWithLoginInfo(account("sample-kc-access", "sample-kc-refresh"));
    ASSERT_TRUE(drainUntil([&] { return login_->getCurLoginInfo().nickName == "样例用户"; }))
        << login_->getCurLoginInfoStr();
    EXPECT_THAT(login_->getCurLoginInfo().headImg, ::testing::EndsWith("/icons/sample-avatar.png"));

    const Result check = run(&QANMacLogin::svrCheckLogin);
    EXPECT_TRUE(check.result) << describe(check.error);

    const Result refresh = run(&QANMacLogin::refreshAccessToken);
    ASSERT_TRUE(refresh.result) << describe(refresh.error);
    const QANLoginInfo refreshed = login_->getCurLoginInfo();
    EXPECT_NE(refreshed.accessToken, "sample-kc-access");
    EXPECT_NE(refreshed.refreshToken, "sample-kc-refresh");
    EXPECT_GT(refreshed.expireTime, static_cast<double>(std::time(nullptr)));
    // The new tokens are the account's from now on.
    EXPECT_TRUE(run(&QANMacLogin::svrCheckLogin).result);
    EXPECT_TRUE(run(&QANMacLogin::refreshAccessToken).result);

    for (const char* api : {"qanmac_check_login", "qanmac_refresh_token"})
        for (const json& seen : backend_->commands(api))
            EXPECT_EQ(seen["body"]["userInfo"]["accessToken"], "<hidden>") << api;
}

TEST_F(LoginTest, AnyOtherLoginIsRefused) {
    login_->onLoginSuccWithLoginInfo(account("forged-access", "forged-refresh"));
    ASSERT_TRUE(drainUntil([&] { return !backend_->commands("qanmac_get_user_info").empty(); }));

    const Result check = run(&QANMacLogin::svrCheckLogin);
    EXPECT_FALSE(check.result);
    EXPECT_TRUE(check.needLogout);
    EXPECT_EQ(check.error.code, 1001);

    const Result refresh = run(&QANMacLogin::refreshAccessToken);
    EXPECT_FALSE(refresh.result);
    EXPECT_TRUE(refresh.needLogout);
    EXPECT_THAT(refresh.error.message, ::testing::HasSubstr("refresh token not recognised"));
    EXPECT_EQ(login_->getCurLoginInfo().nickName, "");
}

}  // namespace
}  // namespace qan_backend::testing
