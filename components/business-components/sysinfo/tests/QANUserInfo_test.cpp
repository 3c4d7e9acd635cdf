#include "KestromSysInfo/QANUserInfo.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "LoginTestSupport.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/testsupport/test_root.h"

namespace {

class QANUserInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QANMacLog::setupIsRelease(false, "userinfotest", "", QANMacLogLevelInfo, true);
        store_ = kestrom_test::makeTestStore(root_.path());
        login_ = kestrom_test::makeTestLogin(root_.path(), *store_);
    }

    static nlohmann::json record() {
        return {{"appId", "app-1"},
                {"openId", "open-1"},
                {"accessToken", "AT"},
                {"refreshToken", "RT"},
                {"loginType", "NV"},
                {"nickName", "Lan"},
                {"headImg", "https://x/h.png"}};
    }

    qan::testsupport::TestRoot root_;
    std::unique_ptr<QANMacTessel> store_;
    std::unique_ptr<QANMacLogin> login_;
};

TEST_F(QANUserInfoTest, NothingStoredMeansLoggedOut) {
    EXPECT_FALSE(QANUserInfo::isLogin(*login_));
    EXPECT_FALSE(QANUserInfo::getCurLoginInfo(*login_));
    EXPECT_EQ(QANUserInfo::openId(*login_), std::nullopt);
    EXPECT_EQ(QANUserInfo::nickName(*login_), std::nullopt);
}

TEST_F(QANUserInfoTest, IncompleteRecordsCountAsLoggedOut) {
    const std::vector<std::pair<const char*, const char*>> blanks = {
        {"refreshToken", ""}, {"accessToken", ""}, {"openId", ""}, {"loginType", "XX"}};
    for (const auto& [key, value] : blanks) {
        SCOPED_TRACE(key);
        auto broken = record();
        broken[key] = value;
        ASSERT_TRUE(login_->saveLoginStr(broken.dump()));
        EXPECT_FALSE(QANUserInfo::isLogin(*login_));
        EXPECT_EQ(QANUserInfo::nickName(*login_), std::nullopt);
    }
}

TEST_F(QANUserInfoTest, ValidRecordGivesEveryField) {
    ASSERT_TRUE(login_->saveLoginStr(record().dump()));
    EXPECT_TRUE(QANUserInfo::isLogin(*login_));
    EXPECT_EQ(QANUserInfo::appId(*login_), "app-1");
    EXPECT_EQ(QANUserInfo::loginType(*login_), "NV");
    EXPECT_EQ(QANUserInfo::openId(*login_), "open-1");
    EXPECT_EQ(QANUserInfo::nickName(*login_), "Lan");
    EXPECT_EQ(QANUserInfo::headImg(*login_), "https://x/h.png");

    // A logout elsewhere shows at the next call.
    ASSERT_TRUE(login_->saveLoginStr(""));
    EXPECT_FALSE(QANUserInfo::isLogin(*login_));
}

}  // namespace
