#include "KestromEnv/QANEnvInfo.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EnvTestFixture.h"
#include "KestromEnv/QANEnvInfoCollector.h"

namespace {

using env_test::EnvTest;

class QANEnvInfoTest : public EnvTest {
  protected:
    QANEnvInfoCollector collector(
        std::map<std::string, std::string> environment = {{"LANG", "zh_CN.UTF-8"}},
        std::string sentu = "sentu-36") {
        QANEnvInfoCollector::Environment env;
        env.systemInfo = helper_.get();
        env.publicStore = &store();
        env.settings = settings_.get();
        env.login = login_.get();
        env.sentu36 = [sentu] { return sentu; };
        env.getenv = [environment](const char* name) -> std::optional<std::string> {
            auto found = environment.find(name);
            if (found == environment.end()) return std::nullopt;
            return found->second;
        };
        return QANEnvInfoCollector(std::move(env));
    }
};

TEST_F(QANEnvInfoTest, DefaultInfoCarriesFactsVersionsAndFixedValues) {
    helper(17179869184ULL, 500107862016ULL, 8);
    store().setString("1.2", "engine_version_name");
    store().setString("345", "engine_build_no");
    store().setString("3.4", "market_version");
    store().setString("img-7", "image_version");
    store().setString("official", "channel");
    store().setString("Office PC", "device_name");
    auto info = collector().getDefaultInfo();
    EXPECT_EQ(info["pavlow_version"], "1.2.345");
    EXPECT_EQ(info["main_version"], "3.4.");
    EXPECT_EQ(info["image_version"], "img-7");
    EXPECT_EQ(info["media_channel"], "official");
    EXPECT_EQ(info["architecture"], "x86_64");
    EXPECT_EQ(info["architecture_machine"], info["architecture"]);
    EXPECT_EQ(info["cpu_model"], "Intel(R) Core(TM) i5 8 Core");
    EXPECT_EQ(info["cpu_vendor"], "Intel");
    EXPECT_EQ(info["cpu_core_number"], 8);
    EXPECT_EQ(info["physical_cpu_core_number"], 8);
    EXPECT_EQ(info["physical_memory"], 16);
    EXPECT_EQ(info["max_disk_size"], 500107862016LL);
    EXPECT_EQ(info["system_version"], "12.0");
    EXPECT_EQ(info["guid"], "sentu-36");
    EXPECT_EQ(info["sentu"], "sentu-36");
    EXPECT_EQ(info["device_name"], "Office PC");
    EXPECT_EQ(info["platform"], 3);
    EXPECT_EQ(info["os_type"], 1);
    for (const char* zero : {"client_type", "hyperv_state", "is_open_market", "is_support_hyperv",
                             "oem_type", "vt_state", "qan_install_time", "qan_open_time"}) {
        EXPECT_EQ(info[zero], 0) << zero;
    }
    for (const char* absent : {"abox_version", "graphics_model", "graphics_vendor"}) {
        EXPECT_FALSE(info.contains(absent)) << absent;
    }
}

TEST_F(QANEnvInfoTest, PhysicalMemoryIsWholeGibibytes) {
    helper(17179869183ULL);
    EXPECT_EQ(collector().getDefaultInfo()["physical_memory"], 15);
}

TEST_F(QANEnvInfoTest, LocaleRegionAndLogin) {
    helper();
    auto none = collector({}).getDefaultInfo();
    EXPECT_EQ(none["locale"], "en");
    EXPECT_EQ(none["region"], "CN");
    EXPECT_EQ(none["login_openid"], "");
    EXPECT_FALSE(none.contains("login_type"));

    logIn("NV");
    auto chinese = collector({{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "zh_TW:en"}}).getDefaultInfo();
    EXPECT_EQ(chinese["locale"], "zh-TW");
    EXPECT_EQ(chinese["region"], "zh_CN");
    EXPECT_EQ(chinese["login_openid"], "open-1");
    EXPECT_EQ(chinese["login_type"], "NV");
}

TEST_F(QANEnvInfoTest, AutoPreDownloadFollowsTheGlobalSetting) {
    helper();
    auto envInfo = collector();
    EXPECT_EQ(envInfo.getDefaultInfo()["is_auto_pre_download"], 1);
    settings_->setValue(true, "otherKey", "global");
    EXPECT_TRUE(envInfo.autoPreDownloadEnabled());
    settings_->setValue(false, "autoDownloadReservedGamesKey", "com.example.app");
    EXPECT_TRUE(envInfo.autoPreDownloadEnabled());
    settings_->setValue(false, "autoDownloadReservedGamesKey", "global");
    EXPECT_EQ(envInfo.getDefaultInfo()["is_auto_pre_download"], 0);
}

TEST_F(QANEnvInfoTest, DeviceNameFromStoreOrMarketingName) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::string marketing;
        std::string expected;
        std::optional<std::string> storedAfter;
    };
    const std::vector<Case> cases = {
        {"stored name wins", "Studio", "ThinkPad", "Studio", "Studio"},
        {"placeholder replaced", "Mac", "ThinkPad X1", "ThinkPad X1", "ThinkPad X1"},
        {"missing name", std::nullopt, "ThinkPad X1", "ThinkPad X1", "ThinkPad X1"},
        {"empty marketing name not stored", "", "", "", ""},
        {"placeholder marketing name not stored", std::nullopt, "Mac", "Mac", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store().removeValueForKey("device_name");
        if (c.stored) store().setString(*c.stored, "device_name");
        helper(8ULL << 30, 1ULL << 40, 4, c.marketing);
        auto info = collector().getDefaultInfo();
        EXPECT_EQ(info.value("device_name", "<absent>"), c.expected);
        EXPECT_EQ(store().getStringForKey("device_name"), c.storedAfter);
    }
}

TEST_F(QANEnvInfoTest, FactsAreGatheredOncePerCollector) {
    helper();
    auto envInfo = collector({}, "first");
    store().setString("1.0", "market_version");
    EXPECT_EQ(envInfo.getDefaultInfo()["main_version"], "1.0.");
    store().setString("2.0", "market_version");
    auto later = envInfo.getDefaultInfo();
    EXPECT_EQ(later["main_version"], "1.0.");
    EXPECT_EQ(marketingLookups_, 1);
}

}  // namespace
