#include "StorvanePackages/QANApkSchemeManager.h"

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"

namespace {

using nlohmann::json;

TEST(QANApkSchemeManager, ValidatesRequests) {
    storvane::testing::StoreTestEnvironment env;
    struct Case {
        json parameters;
        std::optional<std::string> store;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {json(), "参数为空或类型错误", "参数为空或类型错误"},
        {json::array(), "参数为空或类型错误", "参数为空或类型错误"},
        {json::object(), "包名为空或无效", "包名为空或无效"},
        {{{"package_name", ""}}, "包名为空或无效", "包名为空或无效"},
        {{{"package_name", json::array({"a", "b"})}}, "包名为空或无效", "包名为空或无效"},
        {{{"package_name", "com.a"}}, std::nullopt, "文件路径为空或无效"},
        {{{"package_name", "com.a"}, {"file_path", "/x.apk"}}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QANApkSchemeManager::validateStoreInstallParameters(c.parameters), c.store)
            << c.parameters.dump();
        EXPECT_EQ(QANApkSchemeManager::validateFileInstallParameters(c.parameters), c.file)
            << c.parameters.dump();
    }
    auto& manager = QANApkSchemeManager::sharedManager();
    EXPECT_FALSE(manager.installApkWithStore(json::object()));
    EXPECT_TRUE(env.logs.contains(4, "[installApkWithStore] validation failed: 包名为空或无效"));
    EXPECT_TRUE(manager.installApkWithStore({{"package_name", "com.a"}}));
    EXPECT_FALSE(
        manager.installApkWithFile({{"package_name", "com.a"}, {"file_path", "/none.apk"}}))
        << "a missing file is refused";
    EXPECT_TRUE(manager.installApkWithFile({{"package_name", "com.a"},
                                            {"file_path", "/none.apk"},
                                            {"install_from", "from_inside_app"}}));
    EXPECT_FALSE(manager.uninstallApk(json::object()));
    EXPECT_TRUE(manager.uninstallApk({{"package_name", ""}}));
    EXPECT_FALSE(manager.launchApplet({{"package_name", ""}}));
}

}  // namespace
