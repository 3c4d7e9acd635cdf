#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EnvTestFixture.h"
#include "KestromEnv/QANHttpParamsManager.h"
#include "KestromEnv/QANVersionInfo.h"
#include "KestromSysInfo/QANPeripheralInfoHelper.h"

namespace {

using env_test::EnvTest;

class OneScreen : public ScreenSource {
  public:
    std::optional<ScreenDescription> mainScreen() override { return screens().front(); }
    std::vector<ScreenDescription> screens() override { return {{2560, 1440, 1, 0, 0}}; }
};

class QANHttpParamsTest : public EnvTest {
  protected:
    QANHttpParamsManager& manager(std::string sentu = "") {
        helper(8ULL << 30, (100ULL << 30) + 12345, 6);
        QANPeripheralInfoHelper::Environment screenEnv;
        screenEnv.screens = std::make_shared<OneScreen>();
        screenEnv.center = &center_;
        screenEnv.schedule = [](auto, auto) {};
        peripherals_ = std::make_unique<QANPeripheralInfoHelper>(std::move(screenEnv));
        QANHttpParamsManager::Environment env;
        env.systemInfoHelper = helper_.get();
        env.peripheralInfoHelper = peripherals_.get();
        env.publicTessel = &store();
        env.login = login_.get();
        env.sentu36 = [sentu] { return sentu; };
        env.getenv = [](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "LANG") return "en_US.UTF-8";
            return std::nullopt;
        };
        manager_ = std::make_unique<QANHttpParamsManager>(std::move(env));
        return *manager_;
    }

    qan::notify::NotificationCenter center_;
    std::unique_ptr<QANPeripheralInfoHelper> peripherals_;
    std::unique_ptr<QANHttpParamsManager> manager_;
};

TEST_F(QANHttpParamsTest, AllParamsWithNobodyLoggedIn) {
    auto params = manager().allParams();
    EXPECT_EQ(params["y_sentu36"], "");
    EXPECT_EQ(params["y_login_type"], "");
    EXPECT_FALSE(params.contains("y_login_openid"));
    EXPECT_FALSE(params.contains("y_platform"));
    EXPECT_FALSE(params.contains("y_screen_resolution"));
    EXPECT_EQ(params["y_engin_version"], "");
    EXPECT_EQ(params["y_market_version"], ".");
    EXPECT_EQ(params["y_system_version"], "12.0");
    EXPECT_EQ(params["y_cpu_model"], "Intel(R) Core(TM) i5");
    EXPECT_EQ(params["y_cpu_core_number"], "6");
    EXPECT_EQ(params["y_physical_memory"], "8192");
    EXPECT_EQ(params["y_free_memory_size"], "2048");
    EXPECT_EQ(params["y_max_disk_size"], "102400");
    EXPECT_EQ(params["y_free_disk_size"], "25600");
    EXPECT_EQ(params["y_package_type"], "1");
    EXPECT_EQ(params["y_local"], "en-US");
    EXPECT_EQ(params["y_is_foreground"], "1");
    EXPECT_EQ(params["y_device_uuid"], "Unknown");
    for (const char* empty :
         {"y_idfa", "y_exp_id", "y_via", "y_caller", "y_vms_version", "y_market_channel",
          "y_build_type", "y_install_source", "y_call_type"}) {
        EXPECT_EQ(params[empty], "") << empty;
    }
}

TEST_F(QANHttpParamsTest, StoreValuesLoginAndScreenAreCurrentAtEachCall) {
    auto& params = manager("0f8fad5b-d9cb-469f-a165-70867728950e");
    store().setString("1.2", "engine_version_name");
    store().setString("3.4", "market_version");
    EXPECT_EQ(params.allParams()["y_engin_version"], "");
    EXPECT_EQ(params.allParams()["y_market_version"], "3.4.");
    store().setString("77", "engine_build_no");
    store().setString("9", "market_buil_no");
    logIn("KC");
    center_.post(QANPeripheralInfoHelper::kWindowDidBecomeKeyNotification);
    auto now = params.allParams();
    EXPECT_EQ(now["y_engin_version"], "1.2.77");
    EXPECT_EQ(now["y_market_version"], "3.4.9");
    EXPECT_EQ(now["y_login_type"], "KX");
    EXPECT_EQ(now["y_login_openid"], "open-1");
    EXPECT_EQ(now["y_sentu36"], "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(now["y_screen_resolution"], "2560x1440");
    ASSERT_TRUE(params.cachedParams());
    EXPECT_EQ(params.cachedParams()->toJSON(), now);
}

TEST_F(QANHttpParamsTest, ForegroundOnlyWhenNotInBackgroundMode) {
    auto& params = manager();
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, "1"}, {"", "1"}, {"0", "1"}, {"true", "1"}, {"1", "0"}};
    for (const auto& [mode, expected] : cases) {
        store().removeValueForKey("is_background_mode");
        if (mode) store().setString(*mode, "is_background_mode");
        EXPECT_EQ(params.isForeground(), expected) << mode.value_or("<missing>");
    }
}

TEST_F(QANHttpParamsTest, NvLoginType) {
    auto& params = manager();
    logIn("NV");
    EXPECT_EQ(params.loginType(), "NV");
}

TEST_F(QANHttpParamsTest, VersionInfoReadsOnceAndJoinsVersions) {
    store().setString("5.1", "exe_engine_version_name");
    store().setString("", "exe_engine_build_no");
    store().setString("7.0", "market_version");
    store().setString("12", "market_buil_no");
    QANVersionInfo info(&store());
    EXPECT_EQ(info.engineVersion(), "5.1");
    EXPECT_EQ(info.fullEngineVersion(), std::nullopt);
    EXPECT_EQ(info.marketVersion(), "7.0.12");
    store().setString("99", "exe_engine_build_no");
    EXPECT_EQ(info.engineVersion(), "5.1");
    EXPECT_EQ(QANVersionInfo(&store()).fullEngineVersion(), "5.1.99");

    const std::vector<std::pair<std::string, std::string>> images = {
        {"1.2.3", "12341"}, {"10.0.7.9", "100741"}, {"1.2", ""}, {"", ""}};
    for (const auto& [version, code] : images) {
        info.imageVersion = version;
        info.imageVersionCode.clear();
        info.initImageVersionCode();
        EXPECT_EQ(info.imageVersionCode, code) << version;
    }
}

}  // namespace
