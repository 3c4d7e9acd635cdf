#include <filesystem>
#include <string>
#include <vector>

#include "LoginTestFixture.h"
#include "QANMacTessel/QANMacTessel.h"

namespace login_test {
namespace {

using nlohmann::json;
using Events = std::vector<std::string>;

TEST_F(LoginTest, LoginIsStoredEncryptedAndLogoutClearsIt) {
    login_->initQANMacLogin(backend_.proxy());
    login_->onLoginSuccWithLoginInfo(record());
    EXPECT_EQ(drainEvents(), Events{"login"});

    const QANLoginInfo current = login_->getCurLoginInfo();
    EXPECT_EQ(current, *QANLoginInfo::fromJson(record()));
    EXPECT_EQ(login_->getCurLoginInfoDict(), current.toJson());
    EXPECT_EQ(login_->getLastRefreshTime(), now_);
    EXPECT_TRUE(backend_.hasPending("qanmac_get_user_info"));

    const auto raw = rawStored();
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->rfind("qlr1:", 0), 0U);
    EXPECT_EQ(raw->find("AT1"), std::string::npos);
    EXPECT_EQ(raw->find("RT1"), std::string::npos);
    EXPECT_EQ(raw->find("open-1"), std::string::npos);

    store().setInt64(now_ - 5, std::string(QANMacLogin::kCheckSuccTimeKey));
    login_->logout("user");
    EXPECT_EQ(drainEvents(), Events{"logout"});
    EXPECT_EQ(rawStored(), "");
    EXPECT_EQ(login_->getLastRefreshTime(), 0);
    EXPECT_EQ(login_->getLastCheckTime(), now_ - 5);
    EXPECT_EQ(login_->getCurLoginInfo(), QANMacLogin::getEmptyLoginInfo());
    for (const auto& line : logLines()) {
        EXPECT_EQ(line.find("AT1"), std::string::npos) << line;
        EXPECT_EQ(line.find("RT1"), std::string::npos) << line;
    }
}

TEST_F(LoginTest, HandOverThatIsNoRecordFailsAndStoresNothing) {
    const std::optional<json> handOvers[] = {
        std::nullopt, json::array({1, 2}),
        json{{"openId", std::string("\xff\xfe")}},  // not UTF-8: no JSON text can be made
    };
    for (const auto& handOver : handOvers) {
        login_->onLoginSuccWithLoginInfo(handOver);
        EXPECT_EQ(drainEvents(), Events{"loginFail"});
        EXPECT_EQ(rawStored(), std::nullopt);
        EXPECT_EQ(login_->getLastRefreshTime(), 0);
    }
}

TEST_F(LoginTest, StoredRecordsAreReadAsTheyDeserve) {
    const std::string legacyValid = record().dump();
    const std::string legacyNoRefresh = record("KC", "AT1", "").dump();
    struct Case {
        const char* name;
        std::string stored;
        bool loggedIn;
        Events events;
        bool keptAsIs;  // neither cleared nor rewritten
    };
    const Case cases[] = {
        {"plain legacy record", legacyValid, true, {}, false},
        {"plain legacy without refresh token", legacyNoRefresh, false, {"logout"}, false},
        {"damaged sealed record", "qlr1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", false, {}, true},
        {"unknown form", "garbage", false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store().setString(c.stored, std::string(QANMacLogin::kSaveInfoKey)));
        EXPECT_EQ(login_->getCurLoginInfo().checkLoginInfo(), c.loggedIn);
        EXPECT_EQ(drainEvents(), c.events);
        if (c.keptAsIs) {
            EXPECT_EQ(rawStored(), c.stored);
        } else if (c.loggedIn) {
            // Read, and sealed on the way.
            EXPECT_EQ(rawStored()->rfind("qlr1:", 0), 0U);
            EXPECT_EQ(login_->readLoginStr(), c.stored);
        } else {
            EXPECT_EQ(rawStored(), "");
        }
    }
}

TEST_F(LoginTest, ValidRecordOfWrongTypeIsLoggedOutWithTheReason) {
    storeLogin(record("KC", "AT1", ""), now_, now_);
    EXPECT_EQ(login_->getCurLoginInfo(), QANMacLogin::getEmptyLoginInfo());
    EXPECT_EQ(drainEvents(), Events{"logout"});
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "logout from: checkLoginInfo error"),
              lines.end());
}

TEST_F(LoginTest, TokenExpiryFollowsTheLoginType) {
    constexpr int64_t kDay = 86400;
    struct Case {
        const char* type;
        int64_t refreshedAgo;  // negative: in the future
        bool expired;
    };
    const Case cases[] = {
        {"KC", 29 * kDay, false},  {"KC", 31 * kDay, true}, {"KC", -31 * kDay, true},
        {"NV", 7200, false},       {"NV", 7201, true},      {"NV", -7201, true},
        {"XX", 400 * kDay, false},
    };
    for (const auto& c : cases) {
        QANLoginInfo info;
        info.loginType = c.type;
        login_->updateLastRefrshTime(now_ - c.refreshedAgo);
        EXPECT_EQ(login_->isAccessTokenExpired(info, false), c.expired)
            << c.type << " " << c.refreshedAgo;
    }
    login_->updateLastRefrshTime(0);
    EXPECT_TRUE(login_->isAccessTokenExpired(QANLoginInfo{}, false));
}

TEST_F(LoginTest, BackendCheckIsDueAfterTheLaunchOrRegularInterval) {
    struct Case {
        int64_t checkedAgo;
        bool isLaunch;
        bool due;
    };
    const Case cases[] = {
        {61, true, true},    {60, true, false},   {601, false, true},
        {600, false, false}, {-601, false, true},
    };
    for (const auto& c : cases) {
        store().setInt64(now_ - c.checkedAgo, std::string(QANMacLogin::kCheckSuccTimeKey));
        EXPECT_EQ(login_->isNeedSvrCheck(QANLoginInfo{}, c.isLaunch), c.due)
            << c.checkedAgo << " launch " << c.isLaunch;
    }
    store().setInt64(0, std::string(QANMacLogin::kCheckSuccTimeKey));
    EXPECT_TRUE(login_->isNeedSvrCheck(QANLoginInfo{}, false));
}

TEST_F(LoginTest, RecordThatCannotBeSealedIsNotStored) {
    // A folder where the key file should be: no key can be kept.
    std::filesystem::create_directories(root_.path() / "blocked.key");
    QANMacLogin login(environment(makeFileLoginKeyStore(root_.path() / "blocked.key")));
    login.onLoginSuccWithLoginInfo(record());
    EXPECT_EQ(drainEvents(), Events{"loginFail"});
    EXPECT_EQ(rawStored(), std::nullopt);
}

}  // namespace
}  // namespace login_test
