#include "QANMacLoderoConfig/QANMacLoderoConfig.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <sys/utsname.h>
#include <vector>

#include <gtest/gtest.h>

#include "Ferrant/FRNetworkImpl.h"
#include "QANMacLoderoConfig/testing/ConfigReset.h"
#include "facade_log_fixture.h"
#include "qan/notify/notification_center.h"

namespace {

using qanfacade::testing::FacadeTest;

constexpr const char* kNotInit = "LoderoConfig 未初始化";

QANMacLoderoConfig& config() { return QANMacLoderoConfig::sharedInstance(); }

// Waits until everything the service has queued so far has reached the facade.
void settle() {
    if (auto sdk = config().ferrantSDK()) {
        sdk->waitForPendingEvents();
    }
}

class QANMacLoderoConfigTest : public FacadeTest {
  protected:
    void TearDown() override {
        qanmac_lodero::testing::resetConfig();
        FacadeTest::TearDown();
    }
    void setUp(bool isRelease = true, std::optional<FerrantProfiles> profiles = std::nullopt) {
        server_.install();
        config().setupWithUserId("user-1", "sentu-A", isRelease, "10001", "app-key", profiles);
        settle();
    }
};

TEST_F(QANMacLoderoConfigTest, ReadsBeforeSetupAnswerTheDefaultQuietlyChangesAreRefused) {
    const std::vector<std::function<bool()>> reads = {
        [] { return config().isSwitchOn("k", true) == true; },
        [] { return config().intValueWithKey("key_open_app_request_timeout_sec", 3) == 3; },
        [] { return config().floatValueWithKey("k", 1.5F) == 1.5F; },
        [] { return config().stringValueWithKey("k", "d") == "d"; },
        [] { return config().arrayValueWithKey("k", nlohmann::json{1}) == nlohmann::json{1}; },
        [] {
            return config().mapValueWithKey("k", nlohmann::json{{"a", 1}}) ==
                   nlohmann::json{{"a", 1}};
        },
        [] { return config().allConfigKeys().empty(); },
        [] { return !config().hasConfigInfoWithKey("k"); },
    };
    // A program that never sets remote configuration up (the background service) only reads:
    // its defaults are what it means, so no read is an error and the fact is told once.
    for (size_t i = 0; i < reads.size(); ++i) {
        EXPECT_TRUE(reads[i]()) << "read " << i;
    }
    EXPECT_TRUE(recordsWith(kNotInit).empty());
    const auto told = recordsWith("LoderoConfig 未设置");
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(QANMacLogLevelInfo, told[0].level);

    const std::vector<std::function<void()>> changes = {
        [] { config().switchSentu("x"); },
        [] { config().switchEnvironment(false); },
        [] { config().setProfileValue("v", "k"); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        clearRecords();
        changes[i]();
        const auto errors = recordsWith(kNotInit);
        ASSERT_EQ(1u, errors.size()) << "change " << i;
        EXPECT_EQ(QANMacLogLevelError, errors[0].level);
    }
    EXPECT_FALSE(config().hasInit());
    EXPECT_EQ("", config().sentu());
    EXPECT_EQ(nullptr, config().ferrantSDK());
}

struct SetupCase {
    bool isRelease;
    std::optional<FerrantProfiles> profiles;
    std::string envId;
    FerrantProfiles expectedProfiles;
};

class QANMacLoderoConfigSetupTest : public QANMacLoderoConfigTest,
                                    public ::testing::WithParamInterface<SetupCase> {};

TEST_P(QANMacLoderoConfigSetupTest, BuildsTheServiceSettings) {
    const SetupCase& c = GetParam();
    setUp(c.isRelease, c.profiles);
    auto settings = config().ferrantSDK()->settings();
    EXPECT_EQ("10001", settings.appId());
    EXPECT_EQ("app-key", settings.appKey());
    EXPECT_EQ("sentu-A", settings.sentu());
    EXPECT_EQ("sentu-A", settings.guid());
    EXPECT_EQ(10, settings.platform());
    EXPECT_EQ(!c.isRelease, settings.isDebugPackage());
    EXPECT_EQ(c.envId, settings.envId());
    EXPECT_EQ(15, settings.updateMode());
    EXPECT_EQ(c.expectedProfiles, settings.profiles());
    struct utsname info {};
    ASSERT_EQ(0, uname(&info));
    EXPECT_EQ(info.machine, settings.deviceType());
    EXPECT_EQ(QANMacLoderoConfig::systemVersion(), settings.systemVersion());
    EXPECT_NE("0.0.0", settings.systemVersion());

    // The start-up pull carries the identity and environment.
    const auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ("sentu-A", requests[0]["guid"]);
    EXPECT_EQ(c.envId, requests[0]["envId"]);
    EXPECT_EQ(1u, recordsWith("LoderoConfig 初始化完成，userId:user-1, sentu:sentu-A").size());
}

INSTANTIATE_TEST_SUITE_P(
    Environments, QANMacLoderoConfigSetupTest,
    ::testing::Values(SetupCase{true, std::nullopt, "", {}},
                      SetupCase{false, FerrantProfiles{}, "1", {}},
                      SetupCase{
                          false, FerrantProfiles{{"channel", "beta"}}, "1", {{"channel", "beta"}}}),
    [](const auto& info) {
        return std::string(info.param.isRelease ? "Release" : "Test") +
               (info.param.expectedProfiles.empty() ? "NoProfiles" : "WithProfiles");
    });

TEST_F(QANMacLoderoConfigTest, ASecondSetupIsRefusedAndChangesNothing) {
    setUp();
    auto sdk = config().ferrantSDK();
    config().setupWithUserId("user-2", "sentu-B", false, "other", "other-key", std::nullopt);
    EXPECT_EQ(sdk, config().ferrantSDK());
    EXPECT_EQ("user-1", config().userId());
    EXPECT_EQ("sentu-A", config().sentu());
    EXPECT_TRUE(config().isRelease());
    const auto refused = recordsWith("[致命] LoderoConfig 已初始化，禁止重复初始化");
    ASSERT_EQ(1u, refused.size());
    EXPECT_EQ(QANMacLogLevelError, refused[0].level);
}

TEST_F(QANMacLoderoConfigTest, SetupWithoutAnAppIdLeavesReadsOnTheirDefaults) {
    server_.reply({{{"key", "timeout"}, {"value", "9"}}});
    server_.install();
    config().setupWithUserId("user-1", "sentu-A", true, "", "app-key", std::nullopt);
    EXPECT_TRUE(config().hasInit());
    EXPECT_EQ(nullptr, config().ferrantSDK());
    EXPECT_EQ(3, config().intValueWithKey("timeout", 3));
    EXPECT_TRUE(config().allConfigKeys().empty());
    config().switchSentu("sentu-B");
    config().switchEnvironment(false);
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_EQ(1u, recordsWith("LoderoConfig 底层SDK初始化失败").size());
}

TEST_F(QANMacLoderoConfigTest, TypedReadsAnswerPulledValuesOrTheDefault) {
    server_.reply({
        {{"key", "on"}, {"value", ""}, {"switch", 1}},
        {{"key", "off"}, {"value", ""}, {"switch", 2}},
        {{"key", "odd_switch"}, {"value", ""}, {"switch", 7}},
        {{"key", "timeout"}, {"value", "9"}},
        {{"key", "ratio"}, {"value", "0.25"}},
        {{"key", "name"}, {"value", "qandor"}},
        {{"key", "hosts"}, {"value", "[\"a\",\"b\"]"}},
        {{"key", "limits"}, {"value", "{\"max\":4}"}},
        {{"key", "not_a_number"}, {"value", "abc"}},
    });
    setUp();

    EXPECT_TRUE(config().isSwitchOn("on", false));
    EXPECT_FALSE(config().isSwitchOn("off", true));
    EXPECT_TRUE(config().isSwitchOn("odd_switch", true));
    EXPECT_FALSE(config().isSwitchOn("missing", false));
    EXPECT_EQ(9, config().intValueWithKey("timeout", 3));
    EXPECT_EQ(3, config().intValueWithKey("missing", 3));
    EXPECT_EQ(3, config().intValueWithKey("not_a_number", 3));
    EXPECT_FLOAT_EQ(0.25F, config().floatValueWithKey("ratio", 1.0F));
    EXPECT_EQ("qandor", config().stringValueWithKey("name", "d"));
    EXPECT_EQ(std::nullopt, config().stringValueWithKey("missing", std::nullopt));
    EXPECT_EQ((nlohmann::json{"a", "b"}), config().arrayValueWithKey("hosts", std::nullopt));
    EXPECT_EQ(std::nullopt, config().arrayValueWithKey("limits", std::nullopt));
    EXPECT_EQ((nlohmann::json{{"max", 4}}), config().mapValueWithKey("limits", std::nullopt));
    EXPECT_EQ(nlohmann::json::object(),
              config().mapValueWithKey("hosts", nlohmann::json::object()));
    EXPECT_TRUE(config().hasConfigInfoWithKey("name"));
    EXPECT_FALSE(config().hasConfigInfoWithKey("missing"));
    EXPECT_EQ(9u, config().allConfigKeys().size());

    settle();
    EXPECT_FALSE(recordsWith("onGetConfigInfoInvoked: key=timeout, bool=1, value=9").empty());
    EXPECT_FALSE(recordsWith("onConfigChanged: keys=").empty());
}

TEST_F(QANMacLoderoConfigTest, FailedOrMalformedPullsKeepTheStoredValues) {
    server_.reply({{{"key", "timeout"}, {"value", "9"}}});
    setUp();
    ASSERT_EQ(9, config().intValueWithKey("timeout", 3));

    const std::vector<std::function<void()>> faults = {
        [this] {
            server_.fail({"net", -1009, "offline"});
        },
        [this] { server_.replyText("not json"); },
        [this] {
            server_.replyText(R"({"configs":[{"key":"timeout","value":"1"},{"value":"x"}]})");
        },
        [this] { server_.replyText(R"({"configs":[{"key":"timeout","switch":"on"}]})"); },
    };
    for (size_t i = 0; i < faults.size(); ++i) {
        faults[i]();
        clearRecords();
        config().ferrantSDK()->updateConfigWithCompleteHandler(nullptr);
        settle();
        EXPECT_EQ(9, config().intValueWithKey("timeout", 3)) << "fault " << i;
        EXPECT_FALSE(recordsWith("onConfigPullTypeAllProcessFinished: error=").empty()) << i;
        EXPECT_FALSE(recordsWith("onConfigRequestFinished: error=").empty()) << i;
    }
}

TEST_F(QANMacLoderoConfigTest, PullsWithoutATransportFailWithAClearError) {
    FRNetworkImpl::sharedInstance()->setTransport(nullptr);
    config().setupWithUserId("user-1", "sentu-A", true, "10001", "app-key", std::nullopt);
    settle();
    EXPECT_FALSE(recordsWith("no endpoint configured").empty());
    EXPECT_FALSE(config().hasNotifiedFirstRequestFinished());
}

TEST_F(QANMacLoderoConfigTest, TheFirstSuccessfulFullPullIsAnnouncedOnce) {
    std::mutex mutex;
    int posted = 0;
    auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
        kQANLoderoConfigRequestFinishedNotification, [&](const qan::notify::Notification& n) {
            EXPECT_FALSE(n.object.has_value());
            EXPECT_TRUE(n.userInfo.empty());
            std::lock_guard lock(mutex);
            ++posted;
        });
    server_.fail({"net", -1, "down"});
    setUp();
    EXPECT_FALSE(config().hasNotifiedFirstRequestFinished());

    server_.reply(nlohmann::json::array());
    for (int pull = 0; pull < 2; ++pull) {
        config().ferrantSDK()->updateConfigWithCompleteHandler(nullptr);
        settle();
        std::lock_guard lock(mutex);
        EXPECT_EQ(1, posted) << "after successful pull " << pull;
    }
    EXPECT_TRUE(config().hasNotifiedFirstRequestFinished());
}

TEST_F(QANMacLoderoConfigTest, SwitchingTheSentuRekeysAndPullsOnlyOnChange) {
    server_.reply({{{"key", "timeout"}, {"value", "9"}}});
    setUp();
    ASSERT_EQ(9, config().intValueWithKey("timeout", 3));

    const size_t before = server_.requests().size();
    config().switchSentu("sentu-A");
    settle();
    EXPECT_EQ(before, server_.requests().size());

    config().switchSentu("");
    EXPECT_EQ(1u, recordsWith("切换sentu失败，sentu为空").size());
    EXPECT_EQ("sentu-A", config().sentu());

    server_.reply({{{"key", "timeout"}, {"value", "5"}}});
    config().switchSentu("sentu-B");
    settle();
    EXPECT_EQ("sentu-B", config().sentu());
    EXPECT_EQ("sentu-B", config().ferrantSDK()->settings().sentu());
    EXPECT_EQ("sentu-B", config().ferrantSDK()->settings().guid());
    EXPECT_EQ("sentu-B", server_.requests().back()["guid"]);
    EXPECT_EQ(5, config().intValueWithKey("timeout", 3));
    EXPECT_FALSE(
        recordsWith("切换sentu为:sentu-B, 后，全量拉取了一次config，error (null)").empty());
}

struct EnvCase {
    bool from, to;
    std::string envId;
    const char* logged;
};

class QANMacLoderoConfigEnvTest : public QANMacLoderoConfigTest,
                                  public ::testing::WithParamInterface<EnvCase> {};

TEST_P(QANMacLoderoConfigEnvTest, SwitchesTheServiceEnvironment) {
    const EnvCase& c = GetParam();
    setUp(c.from);
    config().switchEnvironment(c.to);
    settle();
    EXPECT_EQ(c.envId, config().ferrantSDK()->settings().envId());
    EXPECT_EQ(c.envId, server_.requests().back()["envId"]);
    EXPECT_EQ(!c.from, config().ferrantSDK()->settings().isDebugPackage());
    EXPECT_EQ(1u, recordsWith(std::string("切换环境为:") + c.logged).size());
}

INSTANTIATE_TEST_SUITE_P(Directions, QANMacLoderoConfigEnvTest,
                         ::testing::Values(EnvCase{true, false, "1", "测试环境"},
                                           EnvCase{false, true, "", "生产环境"}),
                         [](const auto& info) {
                             return std::string(info.param.to ? "ToRelease" : "ToTest");
                         });

TEST_F(QANMacLoderoConfigTest, ProfileValuesReachThePulls) {
    setUp();
    config().setProfileValue("beta", "channel");
    config().ferrantSDK()->updateConfigWithCompleteHandler(nullptr);
    settle();
    EXPECT_EQ("beta", server_.requests().back()["profiles"]["channel"]);
}

}  // namespace
