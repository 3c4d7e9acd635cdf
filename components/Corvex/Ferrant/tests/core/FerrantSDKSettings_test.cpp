#include "Ferrant/core/FerrantSDKSettings.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Ferrant/core/FRMediatorCenter.h"

namespace {

using nlohmann::json;
using namespace ferrant;

struct RecordingLogger final : TalonLogProtocol {
    std::vector<std::string> lines;
    void log(int64_t, const std::string& tag, const char*, const char*, int32_t,
             const std::string& message) override {
        lines.push_back(tag + "|" + message);
    }
    void log(int64_t level, const std::vector<std::string>& tags, const char* file,
             const char* func, int32_t line, const std::string& message) override {
        log(level, tags.empty() ? "" : tags[0], file, func, line, message);
    }
    void setLogLevel(int64_t) override {}
    void flushLog() override {}
};

std::shared_ptr<FerrantDepends> depends() { return std::make_shared<FerrantDepends>(); }

TEST(FerrantSDKSettings, ShortFactoryDefaults) {
    auto settings = FerrantSDKSettings::settingWithAppId("a1", "key", std::nullopt, depends());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->systemId(), "10001");
    EXPECT_EQ(settings->guid.get(), "Unknown");
    EXPECT_EQ(settings->envId.get(), "");
    EXPECT_EQ(settings->timeout(), 15);
    EXPECT_EQ(settings->updateDuration(), 14400);
    EXPECT_EQ(settings->autoUpdateLimit(), 0);
    EXPECT_EQ(settings->deviceType.get(), "Unknown");
    EXPECT_TRUE(settings->enableSyncReadFromDisk.get());
    EXPECT_FALSE(settings->tabBizSettings());
    EXPECT_EQ(settings->sdkIdentifier(), "a1_10001_release_0");

    EXPECT_FALSE(FerrantSDKSettings::settingWithAppId("", "key", std::nullopt, depends()));
    EXPECT_FALSE(FerrantSDKSettings::settingWithAppId("a1", "key", std::nullopt, nullptr));
}

TEST(FerrantSDKSettings, IdentifiersFollowEnvironmentTargetAndScene) {
    struct Case {
        std::string systemId;
        uint64_t environment;
        uint64_t target;
        std::optional<std::string> scene;
        uint64_t pullConfigType;
        std::string identifier;
    };
    const std::vector<Case> cases = {
        {"10001", 1, 0, std::nullopt, 1, "a1_10001_develop_0"},
        {"10001", 2, 5, std::nullopt, 1, "a1_10001_pre_5"},
        {"10001", 3, 0, std::nullopt, 1, "a1_10001_release_0"},
        {"10001", 9, 0, std::nullopt, 1, "a1_10001_release_0"},
        {"10013", 0, 0, "7", 3, "a1_10013_release_0_[sceneId7]_[pullConfig]"},
        {"10013", 0, 0, "7", 2, "a1_10013_release_0_[sceneId7]_[pullSwitch]"},
        {"10013", 0, 0, "7", 1, "a1_10013_release_0_[sceneId7]"},
        {"10013", 0, 0, " \n", 3, "a1_10013_release_0"},
        {" ", 0, 0, std::nullopt, 1, "a1_unknownSystemId_release_0"},
    };
    for (const auto& c : cases) {
        auto settings =
            FerrantSDKSettings::settingWithAppId("a1", c.systemId, "key", "g", depends());
        ASSERT_TRUE(settings);
        settings->environment.set(c.environment);
        settings->pullTarget.set(c.target);
        settings->modifyTabBizSettings([&](FerrantVarixBizSettings& tab) {
            tab.sceneId = c.scene;
            tab.pullConfigType = c.pullConfigType;
        });
        EXPECT_EQ(settings->sdkIdentifier(), c.identifier);
    }
}

TEST(FerrantSDKSettings, StoreNamesAndAddresses) {
    auto settings = FerrantSDKSettings::settingWithAppId("a1", "key", "g", depends());
    EXPECT_EQ(settings->storeIdentifier("", "1"),
              "data_a1_10001_release_0_FerrantSDKSettingsEmptyGuid_1");
    EXPECT_EQ(settings->storeIdentifier("u", ""), "data_a1_10001_release_0_u_");
    EXPECT_EQ(settings->pullTimeStoreIdentifier(std::nullopt, "1"),
              "pull_time_a1_10001_release_0_FerrantSDKSettingsEmptyGuid_1");
    EXPECT_EQ(settings->statisticReportStoreIdentifier(), "statistic_report_a1_10001_release_0");

    // No built-in server: without a deployment address there is none.
    EXPECT_EQ(settings->serverName(), "");
    settings->serverHosts.set(
        {.release = "http://r", .test = "http://t", .pre = "http://p", .iotRelease = "http://i"});
    const std::vector<std::pair<uint64_t, std::string>> hosts = {
        {0, "http://r"}, {1, "http://t"}, {2, "http://p"}, {3, "http://i"}, {4, "http://p"}};
    for (const auto& [environment, host] : hosts) {
        settings->environment.set(environment);
        EXPECT_EQ(settings->hostUrl(), host) << environment;
    }
    settings->businessSetName.set("set");
    EXPECT_EQ(settings->serverName(), "http://p/set");
    settings->customServerUrl.set("http://c");
    EXPECT_EQ(settings->serverName(), "http://c/set");
}

TEST(FerrantSDKSettings, CorrectedValuesAndParameters) {
    auto settings = FerrantSDKSettings::settingWithAppId("a1", "10013", "key", "g", depends());
    settings->setTimeout(0);
    settings->setTimeout(-3);
    EXPECT_EQ(settings->timeout(), 15);
    settings->setTimeout(2.5);
    EXPECT_EQ(settings->timeout(), 2.5);
    settings->setUpdateDuration(30);
    EXPECT_EQ(settings->updateDuration(), 600);
    settings->setAutoUpdateLimit(-1);
    EXPECT_EQ(settings->autoUpdateLimit(), 0);
    settings->setAutoUpdateLimit(60);
    EXPECT_EQ(settings->autoUpdateLimit(), 60);

    settings->setProfileValue(json("v"), "k");
    settings->setProfileValue(json(1), "");
    EXPECT_EQ(settings->profiles.get(), (json{{"k", "v"}}));
    settings->setProfileValue(std::nullopt, "k");
    EXPECT_EQ(settings->profiles.get(), json::object());

    settings->setModelParamValue(json(1), "m");
    settings->setExtraParamValue(json("x"), "e");
    EXPECT_EQ(settings->tabBizSettings()->modelParams, (json{{"m", 1}}));
    EXPECT_EQ(settings->tabBizSettings()->extraParams, (json{{"e", "x"}}));
    EXPECT_EQ(settings->tabBizSettings()->pullConfigType, 1u);

    auto plain = FerrantSDKSettings::settingWithAppId("a1", "key", "g", depends());
    plain->setModelParamValue(json(1), "m");
    EXPECT_FALSE(plain->tabBizSettings());
}

TEST(FRLogMediator, PrefixesTheInstanceIdentity) {
    auto logger = std::make_shared<RecordingLogger>();
    auto deps = depends();
    deps->logImpl = logger;
    auto plain = FerrantSDKSettings::settingWithAppId("a1", "10001", "key", "g", "1", deps);
    auto varix = FerrantSDKSettings::settingWithAppId("a1", "10013", "key", "g", deps);
    varix->modifyTabBizSettings([](FerrantVarixBizSettings& tab) { tab.sceneId = "7"; });

    plain->mediatorCenter().logMediator().log(2, "[Ferrant]", "f.cpp", 1, "fn", "内容");
    plain->mediatorCenter().logMediator().log(2, "[Ferrant]", "f.cpp", 1, "fn", std::nullopt);
    varix->mediatorCenter().logMediator().log(2, "[Ferrant]", "f.cpp", 1, "fn", "c");
    EXPECT_EQ(logger->lines, (std::vector<std::string>{"[Ferrant]|[10001][1]  内容",
                                                       "[Ferrant]|[10013][] [7][1]  c"}));
    EXPECT_EQ(plain->mediatorCenter().settings(), plain);
}

}  // namespace
