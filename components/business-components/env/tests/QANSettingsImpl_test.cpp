#include "KestromEnv/QANSettingsImpl.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "EnvTestFixture.h"

namespace {

using env_test::EnvTest;
using json = nlohmann::json;

class QANSettingsImplTest : public EnvTest {};

TEST_F(QANSettingsImplTest, ValuesPerPackageAndGlobal) {
    EXPECT_FALSE(settings_->valueForKey("rotation", "com.a"));
    settings_->setValue(json{{"rotation", 3}}, "appconfigjson", "com.a");
    settings_->setValue(true, "use_local_app_config", "global");
    settings_->setValue(2, "rotation", "com.b");
    EXPECT_EQ(settings_->valueForKey("appconfigjson", "com.a"), (json{{"rotation", 3}}));
    EXPECT_EQ(settings_->globalValueForKey("use_local_app_config"), json(true));
    EXPECT_FALSE(settings_->valueForKey("rotation", "com.a"));
    EXPECT_EQ(settings_->valueForKey("rotation", "com.b"), json(2));

    // Every program sees the dictionary in the shared store.
    auto stored = json::parse(store().getStringForKey("packageSettings").value_or("null"));
    EXPECT_EQ(stored["global"]["use_local_app_config"], true);
    EXPECT_EQ(stored["com.a"]["appconfigjson"]["rotation"], 3);
}

TEST_F(QANSettingsImplTest, TheStoresGlobalSettings) {
    EXPECT_EQ(settings_->globalCloseButtonAction(), 0);
    EXPECT_FALSE(settings_->showComputerHealthStatus());
    settings_->setGlobalValue(1, "closeStoreButtonAction");
    EXPECT_EQ(settings_->globalCloseButtonAction(), 1);
    settings_->setGlobalValue("1", "closeStoreButtonAction");
    EXPECT_EQ(settings_->globalCloseButtonAction(), 0) << "text is not a setting value";
    for (const json& value : {json(true), json(1), json(0.5)}) {
        settings_->setGlobalValue(value, "showComputerHealthStatusKey");
        EXPECT_TRUE(settings_->showComputerHealthStatus()) << value;
    }
    for (const json& value : {json(false), json(0), json("1"), json::array()}) {
        settings_->setGlobalValue(value, "showComputerHealthStatusKey");
        EXPECT_FALSE(settings_->showComputerHealthStatus()) << value;
    }
}

TEST_F(QANSettingsImplTest, UnreadableDictionaryReadsAsEmpty) {
    store().setString("{broken", "packageSettings");
    EXPECT_FALSE(settings_->globalValueForKey("use_local_app_config"));
    settings_->setValue(false, "autoDownloadReservedGamesKey", "global");
    EXPECT_EQ(settings_->globalValueForKey("autoDownloadReservedGamesKey"), json(false));
}

TEST(QANSettingsDefineTest, FixedLabels) {
    EXPECT_EQ(QANSettingsDefine::defaultResolutionLabels(),
              (std::vector<std::string>{"自动", "超清（4K）", "准超清（2K）", "高清（1080P）",
                                        "标清（900P）", "准标清（720P）"}));
    EXPECT_EQ(QANSettingsDefine::defaultAspectRatioLabels(),
              (std::vector<std::string>{"21:9", "16:9", "16:10", "3:2", "4:3", "2:1"}));
}

}  // namespace
