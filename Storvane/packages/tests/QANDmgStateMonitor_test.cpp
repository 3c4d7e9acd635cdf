#include "StorvanePackages/QANDmgStateMonitor.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"

namespace {

TEST(QANDmgStateMonitor, ScansTheFolderAndOneLevelBelow) {
    storvane::testing::StoreTestEnvironment env;
    const std::filesystem::path apps = env.root.path() / "Applications";
    env.writeBundle("Tool.app",
                    {{"CFBundleIdentifier", std::string("com.example.tool")},
                     {"CFBundleName", std::string("Tool")},
                     {"CFBundleShortVersionString", std::string("1.2")},
                     {"QANGameType", int64_t{21}}},
                    apps);
    env.writeBundle("Nested.app",
                    {{"CFBundleIdentifier", std::string("com.example.nested")},
                     {"CFBundleDisplayName", std::string("Nested")}},
                    apps / "Utilities");
    env.writeBundle("Deep.app", {{"CFBundleIdentifier", std::string("com.example.deep")}},
                    apps / "a" / "b");
    env.writeBundle("NoId.app", {{"CFBundleName", std::string("NoId")}}, apps);

    QANDmgStateMonitor monitor(apps);
    EXPECT_FALSE(monitor.isLoadCompleted());
    monitor.loadInstalledApps();
    EXPECT_TRUE(monitor.isLoadCompleted());
    EXPECT_EQ(monitor.getInstalledApps().size(), 2u);
    auto tool = monitor.getAppInfoWithBundleId("com.example.tool");
    ASSERT_TRUE(tool.has_value());
    EXPECT_EQ(tool->appName, "Tool");
    EXPECT_EQ(tool->version, "1.2");
    EXPECT_EQ(tool->gameType, 21);
    auto nested = monitor.getAppInfoWithBundleId("com.example.nested");
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->appName, "Nested");
    EXPECT_EQ(nested->version, "Unknown");
    EXPECT_TRUE(env.logs.contains(2, "[QANDmgStateMonitor] 已加载 2 个应用"));

    QANDmgStateMonitor missing(env.root.path() / "nowhere");
    missing.loadInstalledApps();
    EXPECT_TRUE(missing.isLoadCompleted());
    EXPECT_TRUE(env.logs.contains(4, "[AppInstallMonitor] 扫描目录失败"));
}

}  // namespace
