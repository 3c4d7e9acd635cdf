#include "StorvanePackages/QANApkStatusChangedNotificationStrategy.h"

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"

namespace {

using Strategy = QANApkStatusChangedNotificationStrategy;

TEST(ApkStatusChanged, AGameOrAnyOtherAppInFront) {
    EXPECT_EQ(Strategy::identifySceneWithPackageName("com.example.game", "1"),
              Strategy::kGameScene);
    EXPECT_EQ(Strategy::identifySceneWithPackageName("com.example.notes", "0"),
              Strategy::kGeneralScene);
    EXPECT_EQ(Strategy::identifySceneWithPackageName("com.example.notes", ""),
              Strategy::kGeneralScene);
}

TEST(ApkStatusChanged, EnteringAndLeavingTheFrontAreLoggedWithTheirScene) {
    storvane::testing::StoreTestEnvironment env;
    Strategy strategy;
    strategy.handleNotificationWithUserInfo(
        {{"packageName", "com.example.game"}, {"isKey", "1"}, {"isGame", "1"}});
    strategy.handleNotificationWithUserInfo({{"packageName", "com.example.game"}, {"isKey", "0"}});
    strategy.handleNotificationWithUserInfo({{"isKey", "1"}});
    EXPECT_TRUE(env.logs.contains(
        2, "子应用进入前台识别: packageName=com.example.game, isGame=1, 场景=子应用前台-游戏类"));
    EXPECT_TRUE(env.logs.contains(
        2, "子应用退出前台: packageName=com.example.game, 场景=子应用前台-通用应用类"));
}

}  // namespace
