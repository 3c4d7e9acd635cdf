#include "StorvaneCore/QANAppConfig.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneCore/QANStoreDefaults.h"

namespace {

using storvane::testing::StoreTestEnvironment;

class AppConfigTest : public ::testing::Test {
  protected:
    AppConfigTest() {
        writeInfo({{"CFBundleShortVersionString", std::string("3.2.0")},
                   {"CFBundleVersion", std::string("1042")},
                   {"CFBundleIdentifier", std::string("com.velmora.qanmac")},
                   {"AppVersionCode", std::string("320")},
                   {"MinAssociatedEngineVersionCode", int64_t{77}}});
        install(QANAppConfig::kCompiledChannel);
    }
    ~AppConfigTest() override {
        QANAppConfig::setEnvironment({});
        QANAppConfig::setChannelProfileSync(nullptr);
        QANAppConfig::resetProcessValues();
    }

    void writeInfo(const std::map<std::string, storvane::testing::InfoValue>& info) {
        env.writeBundle("Storvane.app", info);
    }

    void install(const std::string& compiledChannel) {
        QANAppConfig::Environment config;
        config.publicStore = env.publicStore.get();
        config.defaults = &defaults;
        config.bundle = &bundle;
        config.compiledChannel = compiledChannel;
        config.updateCrashReporterChannel = [this](const std::optional<std::string>& channel) {
            crashChannels.push_back(channel.value_or("(none)"));
        };
        config.engineVersions = [this] { return engine; };
        config.monotonicSeconds = [this] { return now; };
        QANAppConfig::setEnvironment(config);
        QANAppConfig::setChannelProfileSync([this](const std::optional<std::string>& channel) {
            profileSyncs.push_back(channel.value_or("(none)"));
        });
        QANAppConfig::resetProcessValues();
    }

    std::optional<std::string> stored(const char* key) {
        return env.publicStore->getStringForKey(std::string(key));
    }

    StoreTestEnvironment env;
    QANStoreDefaults defaults{QANStoreDefaults::kDomain};
    QANMainBundle bundle{env.root.path() / "Storvane.app"};
    QANAppConfig::EngineVersions engine;
    double now = 1000;
    std::vector<std::string> crashChannels;
    std::vector<std::string> profileSyncs;
};

TEST_F(AppConfigTest, ChannelDecision) {
    const struct {
        const char* name;
        std::optional<std::string> storedChannel;
        bool installFlag;
        std::string compiled;
        std::string expected;
        bool userVisibleInstall;
        const char* reason;
    } cases[] = {
        {"first install", std::nullopt, false, "2100200129", "2100200129", true,
         "首次安装，写入编译期渠道号: 2100200129"},
        {"reinstall over another channel", "555", true, "2100200129", "2100200129", true,
         "手动覆盖安装，写入编译期渠道号: 2100200129"},
        {"install flag without a channel", std::nullopt, true, "2100200129", "2100200129", true,
         "首次安装，写入编译期渠道号: 2100200129"},
        {"update keeps the channel", "555", false, "2100200129", "555", false,
         "更新或普通启动，保留原有渠道号: 555"},
        {"wildcard keeps the channel", "555", true, "-1", "555", true,
         "通配符包，保留原有渠道号: 555"},
        {"wildcard without a channel", std::nullopt, false, "-1", "", true,
         "通配符包，保留原有渠道号: (空)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.publicStore->removeValueForKey(std::string("channel"));
        if (c.storedChannel) env.publicStore->setString(*c.storedChannel, std::string("channel"));
        defaults.removeObjectForKey("QANChannelApplyFromInstall");
        if (c.installFlag) defaults.setBool(true, "QANChannelApplyFromInstall");
        install(c.compiled);
        env.logs.reset();

        QANAppConfig::loadConfig();

        EXPECT_EQ(QANAppConfig::channel(), c.expected);
        EXPECT_EQ(stored("channel").value_or(""), c.expected);
        EXPECT_EQ(QANAppConfig::isUserVisibleInstallLaunch(), c.userVisibleInstall);
        EXPECT_TRUE(env.logs.contains(2, c.reason)) << env.logs.text();
        EXPECT_FALSE(defaults.objectForKey("QANChannelApplyFromInstall").has_value());
        EXPECT_TRUE(profileSyncs.empty()) << "the first channel of a process syncs nothing";
    }
}

TEST_F(AppConfigTest, InstallSourceCalibratesTheChannelOnce) {
    env.publicStore->setString("2100200129", std::string("channel"));
    QANAppConfig::setInstallSource(R"({"channel_id":123,"pkg_name":"x"})");

    QANAppConfig::loadConfig();
    EXPECT_EQ(QANAppConfig::channel(), "123");
    EXPECT_EQ(stored("channel"), "123");
    EXPECT_TRUE(env.publicStore->getBoolForKey(
        std::string("qan_channel_calibrated_from_install_source_v2")));
    EXPECT_EQ(profileSyncs, std::vector<std::string>{"123"});
    EXPECT_TRUE(env.logs.contains(2, "存量渠道号校准: 2100200129 -> 123"));
    EXPECT_EQ(crashChannels, (std::vector<std::string>{"2100200129", "123"}));

    // The next launch keeps "123" and calibrates no more, even with another source.
    QANAppConfig::resetProcessValues();
    profileSyncs.clear();
    QANAppConfig::setInstallSource(R"({"channel_id":"777"})");
    QANAppConfig::loadConfig();
    EXPECT_EQ(QANAppConfig::channel(), "123");
    EXPECT_TRUE(profileSyncs.empty());
}

TEST_F(AppConfigTest, ReinstallSkipsTheCalibration) {
    env.publicStore->setString("555", std::string("channel"));
    defaults.setBool(true, "QANChannelApplyFromInstall");
    QANAppConfig::setInstallSource(R"({"channel_id":123})");
    QANAppConfig::loadConfig();
    EXPECT_EQ(QANAppConfig::channel(), "2100200129");
    EXPECT_FALSE(env.publicStore->getBoolForKey(
        std::string("qan_channel_calibrated_from_install_source_v2")));
}

TEST_F(AppConfigTest, ChannelIdFromInstallSource) {
    const struct {
        std::string source;
        std::optional<std::string> channelId;
    } cases[] = {
        {R"({"channel_id":"abc"})", "abc"},
        {R"({"channel_id":123})", "123"},
        {R"({"channel_id":""})", std::nullopt},
        {R"({"channel_id":true})", std::nullopt},
        {R"({"other":1})", std::nullopt},
        {R"(["channel_id"])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        QANAppConfig::setInstallSource(c.source);
        EXPECT_EQ(QANAppConfig::channelIdFromInstallSource(), c.channelId) << c.source;
        EXPECT_EQ(QANAppConfig::installSource(), c.source);
    }
}

TEST_F(AppConfigTest, ChannelChangesSyncTheProfilesAfterTheFirst) {
    QANAppConfig::setChannel("a");
    QANAppConfig::setChannel("a");
    QANAppConfig::setChannel("b");
    QANAppConfig::setChannel(std::nullopt);
    EXPECT_EQ(profileSyncs, (std::vector<std::string>{"b", "(none)"}));
    EXPECT_TRUE(env.logs.contains(2, "setChannel: a -> b，已同步 Lodero Channel profile"));
    EXPECT_TRUE(env.logs.contains(2, "setChannel: b -> (空)"));

    QANAppConfig::setChannelProfileSync(nullptr);
    QANAppConfig::setChannel("c");  // after none: nothing to sync
    EXPECT_FALSE(env.logs.contains(2, "syncChannelProfile skipped"));
    QANAppConfig::setChannel("d");
    EXPECT_TRUE(env.logs.contains(2, "syncChannelProfile skipped, Corvex not ready"));
}

TEST_F(AppConfigTest, ClientTypes) {
    const struct {
        int64_t value;
        int64_t type;
    } cases[] = {{1000, 1000}, {4, 4}, {0, 0}, {-1, -1}, {5, -1}, {999, -1}, {-2, -1}};
    for (const auto& c : cases) EXPECT_EQ(QANAppConfig::toClientType(c.value), c.type) << c.value;
    QANAppConfig::setClientType(3);
    EXPECT_EQ(QANAppConfig::clientType(), 3);
}

TEST_F(AppConfigTest, StartTypesPickTheirSubtype) {
    const struct {
        int64_t type;
        int64_t subtype;
        const char* label;
    } cases[] = {{1, 3, "1/直接打开市场"}, {2, 5, "2/外call"},      {3, 8, "3/Tips"},
                 {4, 7, "4/清理工具"},     {5, 4, "5/APK入口唤起"}, {7, 0, "7/unknown"}};
    for (const auto& c : cases) {
        QANAppConfig::resetProcessValues();
        QANAppConfig::setStartType(c.type);
        EXPECT_EQ(QANAppConfig::startType(), c.type);
        EXPECT_EQ(QANAppConfig::callSubtype(), c.subtype);
        EXPECT_EQ(QANAppConfig::startTypeLabel(c.type), c.label);
        EXPECT_EQ(stored("market_start_type"), std::to_string(c.type));
        EXPECT_EQ(stored("market_call_subtype"), std::to_string(c.subtype));
        EXPECT_EQ(stored("market_call_entry_pending"), "1");
    }
    EXPECT_EQ(QANAppConfig::callSubtypeLabel(9), "9/系统通知");
    EXPECT_EQ(QANAppConfig::callSubtypeLabel(10), "10/unknown");
}

TEST_F(AppConfigTest, TipsProtection) {
    // Each step: the time, the requested start type and subtype, and what is in force after.
    const struct {
        double at;
        int64_t type;
        int64_t subtype;
        int64_t typeAfter;
        int64_t subtypeAfter;
        bool protectedAfter;
    } steps[] = {
        {1000.0, 3, 8, 3, 8, true},   // a tip arms the protection
        {1001.0, 2, 5, 3, 8, true},   // an external call right after it is ignored
        {1001.2, 3, 9, 3, 9, true},   // another tip is taken and re-arms until 1002.7
        {1002.5, 2, 5, 3, 9, true},   // still protected
        {1002.8, 2, 5, 2, 5, false},  // the window has passed
    };
    for (const auto& s : steps) {
        now = s.at;
        QANAppConfig::setStartType(s.type, s.subtype);
        EXPECT_EQ(QANAppConfig::startType(), s.typeAfter) << s.at;
        EXPECT_EQ(QANAppConfig::callSubtype(), s.subtypeAfter) << s.at;
        EXPECT_EQ(QANAppConfig::isTipsStartTypeProtected(), s.protectedAfter) << s.at;
    }
    EXPECT_TRUE(env.logs.contains(
        2,
        "setStartType conflict: 3/Tips/8/强Tips -> 2/外call/5/外call ignored, tips protect "
        "remain=0.500s"));
    EXPECT_TRUE(env.logs.contains(2, "arm tips protect 1.5s"));

    QANAppConfig::setStartType(3, 8);
    QANAppConfig::endTipsStartTypeProtection();
    EXPECT_TRUE(
        env.logs.contains(2, "endTipsStartTypeProtection startType=3/Tips subtype=8/强Tips"));
    QANAppConfig::setStartType(2, 5);
    EXPECT_EQ(QANAppConfig::startType(), 2);
}

TEST_F(AppConfigTest, ResolutionString) {
    const struct {
        double width;
        double height;
        const char* text;
    } cases[] = {{0, 600, ""}, {800, -1, ""}, {1279.6, 800.2, "1280x800"}, {1440, 900, "1440x900"}};
    for (const auto& c : cases) {
        QANAppConfig::setResolution(c.width, c.height);
        EXPECT_EQ(QANAppConfig::resolutionString(), c.text);
    }
}

TEST_F(AppConfigTest, LeavingBackgroundModeIsRemembered) {
    QANAppConfig::setIsBackgroundMode(false);
    EXPECT_FALSE(QANAppConfig::hasSwitchedFromBackground());
    QANAppConfig::setIsBackgroundMode(true);
    EXPECT_TRUE(env.publicStore->getBoolForKey(std::string("is_background_mode")));
    EXPECT_FALSE(QANAppConfig::isBackgroundModeLaunch());
    QANAppConfig::setIsBackgroundMode(false);
    EXPECT_TRUE(QANAppConfig::hasSwitchedFromBackground());
    EXPECT_TRUE(QANAppConfig::isBackgroundModeLaunch());
    EXPECT_FALSE(env.publicStore->getBoolForKey(std::string("is_background_mode"), true));
    QANAppConfig::setHasSwitchedFromBackground(false);
    EXPECT_FALSE(QANAppConfig::isBackgroundModeLaunch());
}

TEST_F(AppConfigTest, FirstLaunchOfEachVersion) {
    EXPECT_TRUE(QANAppConfig::loadAndSetIsFirstLaunch());
    EXPECT_FALSE(QANAppConfig::loadAndSetIsFirstLaunch());
    EXPECT_TRUE(QANAppConfig::loadAndSetIsFirstLaunchOfCurrentVersion());
    EXPECT_EQ(defaults.stringForKey("LastVersionBuild"), "3.2.0.1042");
    EXPECT_FALSE(QANAppConfig::loadAndSetIsFirstLaunchOfCurrentVersion());
    writeInfo({{"CFBundleShortVersionString", std::string("3.2.0")},
               {"CFBundleVersion", std::string("1043")}});
    EXPECT_TRUE(QANAppConfig::loadAndSetIsFirstLaunchOfCurrentVersion());
    EXPECT_FALSE(QANAppConfig::loadAndSetIsFirstLaunchOfCurrentVersion());
}

TEST_F(AppConfigTest, InfoPlistValuesAreReadAfresh) {
    EXPECT_EQ(QANAppConfig::appVersion(), "3.2.0");
    EXPECT_EQ(QANAppConfig::bundleVersionNumber(), 1042);
    EXPECT_EQ(QANAppConfig::appVersionCode(), 320);
    EXPECT_EQ(QANAppConfig::minAssociatedEngineVersionCode(), 77);
    EXPECT_EQ(QANAppConfig::minAssociatedExeEngineVersionCode(), 0);
    EXPECT_EQ(QANAppConfig::bundleID(), "com.velmora.qanmac");
    EXPECT_EQ(QANAppConfig::buildType(), "release");
    EXPECT_EQ(QANAppConfig::appVersionWithBuildType(), "3.2.0.1042-release");
    writeInfo(
        {{"CFBundleShortVersionString", std::string("3.3.0")}, {"BuildType", std::string("beta")}});
    EXPECT_EQ(QANAppConfig::appVersion(), "3.3.0");
    EXPECT_EQ(QANAppConfig::buildType(), "beta");
    EXPECT_EQ(QANAppConfig::bundleVersion(), std::nullopt);
    EXPECT_EQ(QANAppConfig::buildConfig(), "RELEASE");
    EXPECT_TRUE(QANAppConfig::isRelease());
}

TEST_F(AppConfigTest, LoadConfigMirrorsTheLaunchIntoThePublicStore) {
    env.publicStore->setBool(true, std::string("is_promotion_mode"));
    env.publicStore->setString("x", std::string("promotion_pkg_name"));
    EXPECT_FALSE(QANAppConfig::hasLoaded());

    QANAppConfig::loadConfig();

    EXPECT_TRUE(QANAppConfig::hasLoaded());
    EXPECT_TRUE(QANAppConfig::isFirstLaunch());
    EXPECT_TRUE(QANAppConfig::isFirstLaunchOfCurrentVersion());
    EXPECT_EQ(stored("market_version"), "3.2.0");
    EXPECT_EQ(stored("market_version_code"), "320");
    EXPECT_EQ(stored("market_build_type"), "release");
    EXPECT_EQ(stored("market_build_config"), "RELEASE");
    EXPECT_EQ(stored("market_buil_no"), "1042");
    EXPECT_FALSE(env.publicStore->getBoolForKey(std::string("is_promotion_mode"), true));
    EXPECT_EQ(stored("promotion_pkg_name"), std::nullopt);
    EXPECT_EQ(stored("market_start_type"), "1");
    EXPECT_EQ(stored("market_call_subtype"), "3");
}

TEST_F(AppConfigTest, LoadConfigKeepsAStartTypeSetBeforeIt) {
    QANAppConfig::setStartType(2);
    env.publicStore->setString("9", std::string("market_start_type"));
    QANAppConfig::loadConfig();
    EXPECT_EQ(stored("market_start_type"), "9") << "no second persist once a type was set";
}

TEST_F(AppConfigTest, EngineVersionsReachThePublicStore) {
    engine.versionName = "5.1";
    engine.buildNo = "88";
    engine.versionCode = 5100;
    engine.vmsFullVersion = "2.0.7";
    engine.gray = 1;
    engine.exeVersionName = "1.4";
    engine.exeVersionCode = 140;
    QANAppConfig::syncEngineInfoToTessel();
    EXPECT_EQ(stored("engine_version_name"), "5.1");
    EXPECT_EQ(stored("engine_build_no"), "88");
    EXPECT_EQ(stored("engine_version_code"), "5100");
    EXPECT_EQ(stored("image_version"), "2.0.7");
    EXPECT_EQ(stored("min_associated_engine_version_code"), "77");
    EXPECT_EQ(stored("engine_env"), "1");
    EXPECT_EQ(stored("exe_engine_version_name"), "1.4");
    EXPECT_EQ(stored("exe_engine_version_code"), "140");
    EXPECT_EQ(stored("exe_min_associated_engine_version_code"), "0");

    // Missing values keep what was written, except the engine environment.
    engine = {};
    engine.gray = "grey";
    QANAppConfig::syncEngineInfoToTessel();
    EXPECT_EQ(stored("engine_version_name"), "5.1");
    EXPECT_EQ(stored("engine_env"), "grey");
    engine.gray = nlohmann::json::array();
    QANAppConfig::syncEngineInfoToTessel();
    EXPECT_EQ(stored("engine_env"), std::nullopt);
    EXPECT_EQ(stored("exe_engine_version_code"), "140");
}

TEST(QANMainBundle, BundleOfTheExecutable) {
    EXPECT_EQ(QANMainBundle::bundleOfExecutable("/opt/Storvane.app/Contents/MacOS/Storvane"),
              "/opt/Storvane.app");
    EXPECT_EQ(QANMainBundle::bundleOfExecutable("/usr/bin/Storvane"), "");
    EXPECT_EQ(QANMainBundle::bundleOfExecutable("/opt/Storvane/Contents/MacOS/Storvane"), "");
    QANMainBundle none{""};
    EXPECT_EQ(none.infoDictionary(), std::nullopt);
    EXPECT_EQ(none.resourcesPath(), "");
}

}  // namespace
