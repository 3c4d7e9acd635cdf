#include "StorvanePackages/QANApkStateManager.h"

#include <string>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"

namespace {

QANApkInfoModel record(const std::string& pkg, const char* state, const std::string& appId = "") {
    QANApkInfoModel model(pkg, state);
    model.name = pkg;
    model.appId = appId;
    return model;
}

TEST(QANApkStateManager, QueriesAnswerFromCopies) {
    storvane::testing::StoreTestEnvironment env;
    QANApkStateManager store;
    QANApkInfoModel game = record("com.game", QANApkStateActive);
    store.insertOrUpdateApkState(game);
    game.apkState = QANApkStatePaused;  // the caller's record is not the store's
    EXPECT_EQ(store.apkInfoForPkgName("com.game")->apkState, QANApkStateActive);

    store.insertOrUpdateApkState(record("com.velmora.macexe.tool", QANApkStateInstalling));
    store.insertOrUpdateApkState(
        record("com.velmora.macexe.com.steampowered.steam.570", QANApkStateInstalled, "570"));
    store.insertOrUpdateApkState(record("com.done", QANApkStateInstalled, "42"));
    store.insertOrUpdateApkState(record("com.launched", QANApkStateCompleteLaunch, "43"));
    store.insertOrUpdateApkState(record("com.gone", QANApkStateRemoved));

    EXPECT_TRUE(store.hasActiveOrInstallingApk());
    EXPECT_TRUE(store.hasActiveOrInstallingApkForEngineType(0));
    EXPECT_TRUE(store.hasActiveOrInstallingApkForEngineType(2)) << "any type but 1 is Android";
    EXPECT_TRUE(store.hasInstallingAppForEngineType(1));
    EXPECT_FALSE(store.hasInstallingAppForEngineType(1, std::string("com.velmora.macexe.tool")));
    EXPECT_FALSE(store.hasInstallingAppForEngineType(0));
    EXPECT_TRUE(store.hasActiveTaskForEngineType(0));

    EXPECT_EQ(store.fetchAllApkDownloadingOrInstallingTasks().size(), 2u);
    EXPECT_EQ(store.fetchAllApkTasks().size(), 5u);
    EXPECT_EQ(store.getInstalledPkgNamesForRequest(),
              (std::vector<std::string>{"com.done", "com.velmora.steam.570"}));
    EXPECT_EQ(store.getInstalledAppIdsForRequest(), (std::vector<int64_t>{42, 570}));
    EXPECT_EQ(store.apkInfosForPkgNames({"com.done", "com.none"}).size(), 1u);

    store.deleteApkStateByPkgname("com.game");
    EXPECT_EQ(store.apkInfoForPkgName("com.game"), std::nullopt);
    EXPECT_FALSE(store.hasActiveOrInstallingApkForEngineType(0));
    EXPECT_TRUE(env.logs.contains(2, "[deleteApkStateByPkgname] pkgname=com.game"));
}

TEST(QANApkStateManager, NewRecordsGetACreationTime) {
    storvane::testing::StoreTestEnvironment env;
    QANApkStateManager store;
    QANApkInfoModel model;
    model.pkgName = "com.x";
    store.insertOrUpdateApkState(model);
    EXPECT_TRUE(store.apkInfoForPkgName("com.x")->createTime.has_value());
    store.insertOrUpdateApkState(QANApkInfoModel{});
    EXPECT_EQ(store.allApkStates().size(), 1u);
}

}  // namespace
