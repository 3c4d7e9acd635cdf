// Module "cloginManager" called by a page of qan-backend, over the product's login service and
// its distributed login notification.

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include "KestromJSAPI/QANCLoginManagerModule.h"
#include "KestromWindows/LogoutConfirmDialog.h"
#include "PageModuleTest.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/ui/testing/harness.h"

namespace ui_testing = qan::ui::testing;

namespace {

using nlohmann::json;

json record(const std::string& openId) {
    return {{"openId", openId},
            {"accessToken", "AT-" + openId},
            {"refreshToken", "RT-" + openId},
            {"loginType", "KC"},
            {"nickName", "玩家"}};
}

json loginRequest(const std::string& prefix, const json& userInfo) {
    json request = {{"prefix", prefix}};
    if (!userInfo.is_null()) request["userInfo"] = userInfo;
    return request;
}

std::string openIdOf(const json& clientUserInfo) {
    return clientUserInfo.value("main", json::object()).value("openId", "");
}

class LoginModule : public PageModuleTest {
  protected:
    void SetUp() override {
        PageModuleTest::SetUp();
        static const bool storesReady = [] {
            QANMacTessel::setupIsRelease(false, "", "");
            return true;
        }();
        ASSERT_TRUE(storesReady);
        QANMacLogin::sharedInstance().logout("test");
        QANCLoginManagerModule::setLoginWindowPresenter([this] { ++loginWindowsShown_; });
    }
    void TearDown() override {
        QANCLoginManagerModule::setLoginWindowPresenter({});
        QANMacLogin::sharedInstance().logout("test");
        PageModuleTest::TearDown();
    }
    // Login events the page's listener got, in order (events of other processes on the bus
    // may come in between; callers look for theirs).
    std::vector<json> events(const std::string& id, std::size_t atLeast) {
        std::vector<json> got;
        for (const auto& answer : answersFor(id, atLeast)) got.push_back(answer.json());
        return got;
    }

    int loginWindowsShown_ = 0;
};

TEST_F(LoginModule, ReadingTheLoginWhileLoggedOut) {
    const json empty = QANMacLogin::getEmptyLoginInfo().toJson();
    EXPECT_EQ(call("cloginManager.GetUserInfo", json::array(), "u").json(), empty);
    EXPECT_EQ(call("cloginManager.GetUserInfoLegacy", json::array(), "l").json(),
              (json{{"main", empty}}));
    EXPECT_EQ(call("cloginManager.IsEnable", json::array(), "e").json(), (json{{"enable", true}}));
}

TEST_F(LoginModule, AHandedOverLoginIsStoredAndAnnounced) {
    post("cloginManager.AddQanClientLoginListener", json::array(), "events");
    const PageAnswer in =
        call("cloginManager.Login", {loginRequest("main", record("player-1")).dump()}, "in");
    EXPECT_EQ(in.code, 0);
    EXPECT_EQ(openIdOf(in.json()), "player-1");
    EXPECT_EQ(QANMacLogin::sharedInstance().getCurLoginInfo().openId, "player-1");

    bool announced = false;
    for (int round = 1; round < 10 && !announced; ++round) {
        for (const json& event : events("events", round))
            announced |= event["eventName"] == "login" && openIdOf(event["userInfo"]) == "player-1";
    }
    EXPECT_TRUE(announced) << "no login event with the new login";

    const PageAnswer out = call("cloginManager.Logout", json::array(), "out");
    EXPECT_EQ(openIdOf(out.json()), "");
    EXPECT_EQ(QANMacLogin::sharedInstance().getCurLoginInfo().openId, "");
}

TEST_F(LoginModule, RequestsThatAreNotAMainLoginChangeNothing) {
    struct Case {
        const char* what;
        json params;
        std::vector<int64_t> codes;  // the answers the page gets
    } const cases[] = {
        {"another prefix", {loginRequest("vip", record("vip-1")).dump()}, {}},
        {"no login record", {loginRequest("main", json()).dump()}, {}},
        {"an empty login record", {loginRequest("main", json::object()).dump()}, {}},
        {"no JSON text", {json{{"prefix", "main"}}}, {-10024}},
        {"nothing at all", json::array(), {-10024}},
    };
    for (const auto& c : cases) {
        const std::string id = std::string("login-") + c.what;
        post("cloginManager.Login", c.params, id);
        std::vector<int64_t> codes;
        for (const auto& answer : answersAfter(id, 300)) codes.push_back(answer.code);
        EXPECT_EQ(codes, c.codes) << c.what;
        EXPECT_EQ(QANMacLogin::sharedInstance().getCurLoginInfo().openId, "") << c.what;
    }
}

TEST_F(LoginModule, ShowLoginIsAnsweredByTheNextLoginOrFailure) {
    post("cloginManager.AddQanClientLoginListener", json::array(), "events");
    post("cloginManager.ShowLogin", json::array(), "first");
    post("cloginManager.ShowLogin", json::array(), "second");  // replaces the first
    answersAfter("second", 100);
    EXPECT_EQ(loginWindowsShown_, 2);
    QANMacLogin::sharedInstance().sendNotification("refreshTokenFail");
    QANMacLogin::sharedInstance().sendNotification("loginFail");
    const auto answered = answersFor("second");
    ASSERT_EQ(answered.size(), 1u);
    // Other processes on the bus may log in at this moment: theirs answers as well.
    const std::string event = answered.front().json()["eventName"];
    EXPECT_TRUE(event == "loginFail" || event == "login") << event;
    EXPECT_TRUE(answersAfter("first", 300).empty()) << "the replaced call is never answered";
    for (const json& event : events("events", 1))
        EXPECT_NE(event["eventName"], "refreshTokenFail") << "never passed on";
}

TEST_F(LoginModule, TheLogoutDialogAsksFirst) {
    QANMacLogin::sharedInstance().onLoginSuccWithLoginInfo(record("player-2"));
    for (bool confirm : {false, true}) {
        ui_testing::whenModalShown([confirm](QWidget* sheet) {
            auto* dialog = sheet->findChild<LogoutConfirmDialog*>();
            ASSERT_NE(dialog, nullptr);
            ui_testing::click(confirm ? dialog->confirmButton() : dialog->cancelButton());
        });
        const std::string id = confirm ? "confirmed" : "cancelled";
        const json answer = call("cloginManager.ShowLogoutDialog", json::array(), id).json();
        EXPECT_EQ(answer["confirmed"], confirm);
        EXPECT_EQ(openIdOf(answer["userInfo"]), confirm ? "" : "player-2");
    }
}

}  // namespace
