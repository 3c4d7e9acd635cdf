#include "StorvaneEngine/FetchAppConfigTask.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvanePackages/QANApkPackage.h"

namespace {

InstallApkInfo app(const std::string& pkg, double lastOpen, bool inEngine) {
    InstallApkInfo info;
    info.pkgName = pkg;
    info.lastOpenTimestamp = lastOpen;
    info.isInstallInEngine = inEngine;
    return info;
}

TEST(FetchAppConfigTask, AsksForTheRecentlyUsedEngineAppsAndPassesTheAnswerOn) {
    storvane::testing::StoreTestEnvironment env;
    QANApkPackage package;
    package.updateApkInfo(app("com.a", 10, true));
    package.updateApkInfo(app("com.b", 30, true));
    package.updateApkInfo(app("com.c", 20, false));
    package.updateApkInfo(app("com.d", 20, true));

    for (bool answer : {true, false}) {
        std::vector<std::string> asked;
        FetchAppConfigTask::Environment taskEnv;
        taskEnv.package = &package;
        taskEnv.fetchConfig = [&](const std::vector<std::string>& names,
                                  std::function<void(bool)> complete) {
            asked = names;
            complete(answer);
        };
        FetchAppConfigTask task(FetchAppConfigTask::generateId(), taskEnv);
        EXPECT_EQ(task.getTaskType(), 9);
        EXPECT_EQ(task.taskIdentifier().size(), 36u);
        int calls = 0;
        std::optional<bool> result;
        task.executeTaskWithCompletion([&](bool ok, const std::optional<std::string>& error) {
            ++calls;
            result = ok;
            EXPECT_EQ(error, std::nullopt);
        });
        EXPECT_EQ(asked, (std::vector<std::string>{"com.b", "com.d", "com.a"}));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(result, answer);
    }
    EXPECT_TRUE(env.logs.contains(2, "fetch app config packageNames: (com.b, com.d, com.a)"));
    EXPECT_TRUE(env.logs.contains(2, "fetch app config end"));
}

TEST(FetchAppConfigTask, NoInstalledAppsStillAsks) {
    storvane::testing::StoreTestEnvironment env;
    QANApkPackage package;
    bool asked = false;
    FetchAppConfigTask::Environment taskEnv;
    taskEnv.package = &package;
    taskEnv.fetchConfig = [&](const std::vector<std::string>& names,
                              std::function<void(bool)> complete) {
        asked = names.empty();
        complete(false);
    };
    FetchAppConfigTask task("id", taskEnv);
    std::optional<bool> result;
    task.executeTaskWithCompletion(
        [&](bool ok, const std::optional<std::string>&) { result = ok; });
    EXPECT_TRUE(asked);
    EXPECT_EQ(result, false);
}

}  // namespace
