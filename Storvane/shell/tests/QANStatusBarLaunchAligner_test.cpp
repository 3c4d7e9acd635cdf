#include "StorvaneShell/QANStatusBarLaunchAligner.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvaneCore/QANAppConfig.h"
#include "qan/notify/distributed_notification_center.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace t = qan::ui::testing;
using namespace std::chrono_literals;
using Aligner = QANStatusBarLaunchAligner;
using Json = nlohmann::json;

struct Launch {
    // Given
    bool migrated = false;
    bool healthItemOn = false;
    bool background = false;
    std::map<std::string, bool> switches;
    int64_t autoOpenMode = 0;
    std::optional<std::string> storedShortcuts;
    bool shortcutToolSupported = true;
    // Expected
    std::vector<bool> settingsSetUps;  // the background flag of each set-up
    bool migrationWritten = false;
    std::optional<std::string> shortcutScene;  // the report of switching the tools on
    const char* logged = "";
};

Launch make(void (*set)(Launch&)) {
    Launch launch;
    set(launch);
    return launch;
}

class AlignerTest : public ::testing::TestWithParam<std::pair<const char*, Launch>> {
  protected:
    AlignerTest() {
        QANAppConfig::Environment config;
        config.publicStore = env.publicStore.get();
        QANAppConfig::setEnvironment(config);
        QANAppConfig::resetProcessValues();
        Aligner::resetProcessValues();
    }
    ~AlignerTest() override {
        Aligner::resetProcessValues();
        Aligner::setEnvironment({});
        QANAppConfig::resetProcessValues();
        QANAppConfig::setEnvironment({});
    }

    void arrange(const Launch& launch) {
        if (launch.migrated) globals[Aligner::kMigratedKey] = true;
        if (launch.healthItemOn) globals[Aligner::kHealthStatusKey] = 1;
        if (launch.storedShortcuts)
            env.publicStore->setString(*launch.storedShortcuts, Aligner::kShortcutsEnabledKey);
        QANAppConfig::setIsBackgroundMode(launch.background);
        Aligner::Environment e;
        e.publicStore = env.publicStore.get();
        e.globalSetting = [this](const std::string& key) -> std::optional<Json> {
            auto it = globals.find(key);
            return it == globals.end() ? std::nullopt : std::optional<Json>(it->second);
        };
        e.setGlobalSetting = [this](const Json& value, const std::string& key) {
            globals[key] = value;
        };
        e.remoteSwitch = [launch](const std::string& key, bool defaultValue) {
            auto it = launch.switches.find(key);
            return it == launch.switches.end() ? defaultValue : it->second;
        };
        e.remoteInt = [launch](const std::string& key, int64_t defaultValue) {
            return key == Aligner::kAutoOpenModeKey ? launch.autoOpenMode : defaultValue;
        };
        e.setupSettingsStatusBar = [this](bool background, bool) {
            setUps.push_back(background);
            // The settings' migration runs when it is asked to set up.
            globals.try_emplace(Aligner::kMigratedKey, true);
        };
        e.setupStatusItem = [this] { ++statusItems; };
        e.shortcutToolSupported = [launch] { return launch.shortcutToolSupported; };
        e.enableShortcutsWithoutStart = [this] {
            env.publicStore->setString("1", Aligner::kShortcutsEnabledKey);
        };
        e.reportToggle = [this](bool on, const std::string& toggle, const std::string& scene) {
            reports.push_back(std::string(on ? "on " : "off ") + toggle + " " + scene);
        };
        e.configWait = 0ms;
        Aligner::setEnvironment(e);
    }

    // Runs the delays of the launch: the default-on rule always comes last and always logs.
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!env.logs.contains(2, "快捷开关默认开") &&
               std::chrono::steady_clock::now() < deadline)
            t::processEvents();
        ASSERT_TRUE(env.logs.contains(2, "快捷开关默认开"))
            << "the launch's rules did not run in 5 s";
    }

    storvane::testing::StoreTestEnvironment env;
    std::map<std::string, Json> globals;
    std::vector<bool> setUps;
    int statusItems = 0;
    std::vector<std::string> reports;
};

TEST_P(AlignerTest, StatusBarRules) {
    const Launch& launch = GetParam().second;
    arrange(launch);
    const bool migratedBefore = globals.count(Aligner::kMigratedKey) > 0;
    Aligner::alignOnLaunch();
    settle();
    EXPECT_TRUE(Aligner::isSettled());
    EXPECT_EQ(setUps, launch.settingsSetUps);
    EXPECT_EQ(statusItems, 1);
    if (launch.migrationWritten) {
        EXPECT_FALSE(migratedBefore);
        EXPECT_TRUE(env.logs.contains(
            2, "[HealthSwitch] 这次不静默打开状态栏，只记下已经处理过，以后不再自动打开"));
    }
    if (launch.shortcutScene) {
        EXPECT_EQ(reports,
                  std::vector<std::string>{"on menubar_quick_tools " + *launch.shortcutScene});
        EXPECT_EQ(env.publicStore->getStringForKey(Aligner::kShortcutsEnabledKey), "1");
    } else {
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(env.publicStore->getStringForKey(Aligner::kShortcutsEnabledKey),
                  launch.storedShortcuts);
    }
    EXPECT_EQ(env.publicStore->getStringForKey(Aligner::kShortcutExpKey).has_value(),
              launch.shortcutScene == std::optional<std::string>("自动"));
    EXPECT_TRUE(env.logs.contains(2, launch.logged)) << env.logs.text();
}

INSTANTIATE_TEST_SUITE_P(
    Launches, AlignerTest,
    ::testing::Values(
        std::pair{"first_launch_without_remote_values", make([](Launch& l) {
                      l.settingsSetUps = {false};
                      l.logged = "[HealthSwitch] 不自动打开快捷开关。档位0：不自动打开快捷开关";
                  })},
        std::pair{"skip_silent_on_writes_the_migration_first", make([](Launch& l) {
                      l.switches = {{Aligner::kSkipSilentOnSwitch, true}};
                      l.settingsSetUps = {false};
                      l.migrationWritten = true;
                      l.logged = "配置要求不静默打开";
                  })},
        std::pair{"background_migration_stays_hidden", make([](Launch& l) {
                      l.background = true;
                      l.settingsSetUps = {true};
                      l.logged = "先不上屏";
                  })},
        std::pair{"background_migration_shown_when_suspend_is_off", make([](Launch& l) {
                      l.background = true;
                      l.switches = {{Aligner::kSuspendSwitch, false}};
                      l.settingsSetUps = {false};
                      l.logged = "这次会上屏";
                  })},
        std::pair{"already_migrated_sets_up_at_once", make([](Launch& l) {
                      l.migrated = true;
                      l.background = true;
                      l.settingsSetUps = {true};
                      l.logged = "[HealthSwitch] 快捷开关默认开：配置没有打开";
                  })},
        std::pair{"auto_open_mode_1", make([](Launch& l) {
                      l.healthItemOn = true;
                      l.autoOpenMode = 1;
                      l.settingsSetUps = {false};
                      l.shortcutScene = "自动";
                      l.logged = "已把快捷开关写成开";
                  })},
        std::pair{"auto_open_mode_2_needs_the_suspend_switch_off", make([](Launch& l) {
                      l.healthItemOn = true;
                      l.autoOpenMode = 2;
                      l.settingsSetUps = {false};
                      l.logged = "这个人没有被放进「静默启动也上屏」的灰度";
                  })},
        std::pair{"auto_open_mode_2_with_suspend_off", make([](Launch& l) {
                      l.healthItemOn = true;
                      l.switches = {{Aligner::kSuspendSwitch, false}};
                      l.autoOpenMode = 2;
                      l.settingsSetUps = {false};
                      l.shortcutScene = "自动";
                      l.logged = "档位2";
                  })},
        std::pair{"auto_open_needs_the_health_item", make([](Launch& l) {
                      l.migrated = true;
                      l.autoOpenMode = 1;
                      l.settingsSetUps = {false};
                      l.logged = "这次状态栏开关没有打开";
                  })},
        std::pair{"a_stored_value_is_never_overwritten", make([](Launch& l) {
                      l.healthItemOn = true;
                      l.switches = {{Aligner::kDefaultOnSwitch, true}};
                      l.autoOpenMode = 1;
                      l.storedShortcuts = "0";
                      l.settingsSetUps = {false};
                      l.logged = "快捷开关默认开：已有值 0，不覆盖";
                  })},
        std::pair{"default_on", make([](Launch& l) {
                      l.migrated = true;
                      l.switches = {{Aligner::kDefaultOnSwitch, true}};
                      l.settingsSetUps = {false};
                      l.shortcutScene = "默认开";
                      l.logged = "快捷开关默认开：已写成开";
                  })},
        std::pair{"default_on_needs_the_tools", make([](Launch& l) {
                      l.migrated = true;
                      l.switches = {{Aligner::kDefaultOnSwitch, true}};
                      l.shortcutToolSupported = false;
                      l.settingsSetUps = {false};
                      l.logged = "不写";
                  })}),
    [](const auto& info) { return std::string(info.param.first); });

class RelaunchTest : public AlignerTest {};

TEST_F(RelaunchTest, EachRequestIsNotedOnceWhateverTheWatches) {
    arrange(Launch{});
    Aligner::watchHealthUpgradeRelaunch();
    Aligner::watchHealthUpgradeRelaunch();
    auto& center = qan::notify::DistributedNotificationCenter::defaultCenter();
    ASSERT_TRUE(center.post(Aligner::kRelaunchNotification, R"({"reason":"upgrade"})"));
    ASSERT_TRUE(center.post(Aligner::kRelaunchNotification, R"({"reason":"upgrade"})"));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    auto noted = [&] {
        int count = 0;
        for (const auto& line : env.logs.lines())
            count += line.message.find("状态栏旧进程通知升级后要重新拉起") != std::string::npos;
        return count;
    };
    while (noted() < 2 && std::chrono::steady_clock::now() < deadline) t::processEvents();
    ASSERT_EQ(noted(), 2) << "the two requests were not noted within 5 s";
    t::processEvents();
    EXPECT_EQ(noted(), 2);
    EXPECT_TRUE(env.publicStore->getBoolForKey(Aligner::kRelaunchPendingKey, false));
}

}  // namespace
