// The plain-function entries.

#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Corvex/CorvexC.h"
#include "QANLongLink/QANLongLink.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "corvex_fixture.h"
#include "crash/Crell.h"

namespace {

using corvex::testing::CorvexTest;
using corvex::testing::runMainLoopUntil;

struct Reported {
    int calls = 0;
    bool success = false;
    std::string message;
};
Reported reported;

void record(bool success, const char* message) {
    ++reported.calls;
    reported.success = success;
    reported.message = message ? message : "(null)";
}

// What the device identifier, crash reporting and remote configuration need to start.
CorvexCppConfig baseRecord() {
    CorvexCppConfig config;
    config.identifier = "corvexc";
    config.disableCrell = true;
    config.crellAppId = "crash-app";
    config.crellAppKey = "crash-key";
    config.dataReportAppKey = "report-key";
    config.loderoAppId = "config-app";
    return config;
}

class CorvexCTest : public CorvexTest {
  protected:
    void SetUp() override {
        CorvexTest::SetUp();
        reported = {};
    }

    void setupAndWait(const CorvexCppConfig& config) {
        Corvex_SetupWithCppConfig(&config, record);
        ASSERT_TRUE(runMainLoopUntil([] { return reported.calls > 0; }));
    }
};

TEST_F(CorvexCTest, ANullRecordIsReportedAndNothingIsSetUp) {
    Corvex_SetupWithCppConfig(nullptr, record);
    EXPECT_EQ(1, reported.calls);
    EXPECT_FALSE(reported.success);
    EXPECT_EQ("configCpp is null", reported.message);
    EXPECT_FALSE(Corvex::sharedInstance().isInitialized());

    Corvex_SetupWithCppConfig(nullptr, nullptr);
    EXPECT_FALSE(Corvex::sharedInstance().isInitialized());
}

TEST_F(CorvexCTest, ARecordSetsTheBundleUpAndReportsAnEmptyMessage) {
    CorvexCppConfig config = baseRecord();
    config.userId = "user-3";
    config.isReleaseEnvironment = false;
    setupAndWait(config);

    EXPECT_EQ(1, reported.calls);
    EXPECT_TRUE(reported.success);
    EXPECT_EQ("", reported.message);
    EXPECT_EQ("user-3", QANMacLoderoConfig::sharedInstance().userId());
    EXPECT_FALSE(QANMacLoderoConfig::sharedInstance().isRelease());
}

TEST_F(CorvexCTest, ARecordHandsTheLongLinkItsHostsAndOrigins) {
    CorvexCppConfig config = baseRecord();
    config.longLinkSecure = false;
    config.longLinkReleaseHost = "127.0.0.1:4001";
    config.longLinkTestHost = "127.0.0.1:4002";
    config.longLinkReleaseOrigin = "http://release.origin.test";
    config.longLinkDevOrigin = "http://dev.origin.test";
    setupAndWait(config);

    ASSERT_TRUE(reported.success) << reported.message;
    const QANLongLinkSettings settings = QANLongLink::sharedInstance().settings();
    EXPECT_FALSE(settings.secure);
    EXPECT_EQ("127.0.0.1:4001", settings.releaseHost);
    EXPECT_EQ("127.0.0.1:4002", settings.testHost);
    EXPECT_EQ("http://release.origin.test", settings.releaseOrigin);
    EXPECT_EQ("http://dev.origin.test", settings.devOrigin);
}

TEST_F(CorvexCTest, WithoutACompletionTheSetupStillRuns) {
    const CorvexCppConfig config = baseRecord();
    Corvex_SetupWithCppConfig(&config, nullptr);
    EXPECT_TRUE(Corvex::sharedInstance().isInitialized());
    EXPECT_TRUE(runMainLoopUntil([&] { return indexOf("setupCorvex end ---------") >= 0; }));
}

TEST_F(CorvexCTest, ARefusedRecordReportsTheReason) {
    CorvexCppConfig config = baseRecord();
    config.identifier = "bad\xff";  // not UTF-8: the identifier counts as none
    setupAndWait(config);
    EXPECT_FALSE(reported.success);
    EXPECT_EQ("identifier is missing", reported.message);
    EXPECT_FALSE(Corvex::sharedInstance().isInitialized());
}

struct ProfileCase {
    const char* name;
    std::map<std::string, std::string> given;
    std::optional<FerrantProfiles> expected;
};

class CorvexCProfileTest : public CorvexCTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(CorvexCProfileTest, KeepsOnlyProfilesThatReadAsUtf8) {
    CorvexCppConfig config = baseRecord();
    config.profiles = GetParam().given;
    setupAndWait(config);
    ASSERT_TRUE(reported.success) << reported.message;
    EXPECT_EQ(GetParam().expected, QANMacLoderoConfig::sharedInstance().profiles());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorvexCProfileTest,
    ::testing::Values(
        ProfileCase{"Empty", {}, std::nullopt},
        ProfileCase{"Valid",
                    {{"cohort", "b"}, {"地区", "华东"}},
                    FerrantProfiles{{"cohort", "b"}, {"地区", "华东"}}},
        ProfileCase{"BadKeySkipped", {{"k\xc3", "v"}, {"ok", "1"}}, FerrantProfiles{{"ok", "1"}}},
        ProfileCase{"BadValueSkipped", {{"k", "\xfe"}, {"ok", "1"}}, FerrantProfiles{{"ok", "1"}}},
        ProfileCase{"NothingLeft", {{"k", "\xfe"}}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnvironmentCase {
    const char* name;
    int32_t value;
    bool release;
};

class CorvexCEnvironmentTest : public CorvexCTest,
                               public ::testing::WithParamInterface<EnvironmentCase> {};

TEST_P(CorvexCEnvironmentTest, AnyNonZeroValueSelectsTheTestEnvironment) {
    setupAndWait(baseRecord());
    Corvex_SwitchEnvironment(GetParam().value);
    EXPECT_EQ(GetParam().release, QANMacLoderoConfig::sharedInstance().isRelease());
}

INSTANTIATE_TEST_SUITE_P(Values, CorvexCEnvironmentTest,
                         ::testing::Values(EnvironmentCase{"Zero", 0, true},
                                           EnvironmentCase{"One", 1, false},
                                           EnvironmentCase{"Two", 2, false},
                                           EnvironmentCase{"MinusOne", -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CorvexCTest, SwitchUserTakesNullAsTheEmptyUser) {
    setupAndWait(baseRecord());
    Corvex_SwitchUser("user-5");
    EXPECT_EQ("user-5", Crell::sharedInstance().userIdentifier());
    Corvex_SwitchUser(nullptr);
    EXPECT_EQ("", Crell::sharedInstance().userIdentifier());
}

}  // namespace
